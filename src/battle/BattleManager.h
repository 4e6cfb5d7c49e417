#pragma once
// The controller of one battle: a component on the battle scene's root object. It owns the
// sub-managers and the battle's crowd simulator, drives them every frame through the battle state
// machine, sizes and moves the camera, turns input into the hero's heading, keeps the battle-wide
// counters and answers the scripts' questions about the battle.
//
//   BattleManager* battle = BattleManager::Instance();   // the live battle, or null
//   if (battle && battle->IsInScreen(x, y)) ...
//
// Lifecycle: Instance is set when the component wakes on the freshly created scene object and is
// cleared only by that same battle's destruction. The battle module calls Init(args, tables), the
// unit manager calls InitFinish when the hero is ready, the battle module calls UnInit before it
// destroys the scene object. UnInit is idempotent; the object's destruction runs it if nobody did.
// Every asynchronous answer the battle asks for (assets) carries the battle's epoch and is dropped
// when the battle has ended or restarted meanwhile. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "battle/TableManager.h"
#include "battle/states/BattleStateMachine.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/crowd/CrowdSimulator.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaTypes.h"
#include "engine/render/Camera.h"

namespace horde::battle {

class UnitManager;
class SkillManager;
class LevelManager;
class JumpNumberManager;
class CellGridManager;
class FragmentManager;

class BattleManager final : public engine::Cloneable<BattleManager> {
public:
    using AssetCallback = std::function<void(std::shared_ptr<engine::TemplateAsset>)>;

    static constexpr float kBaseCameraSize = 8.0f;        // the scene camera's size at start
    static constexpr float kCameraSizeCheckInterval = 0.9f;  // seconds between time-based checks
    static constexpr float kTimeCameraWindow = 0.3f;      // a threshold applies this long after it
    static constexpr const char* kBossWarningAddress = "Assets/GameAsset/Prefabs/Scene/Other/Boss_Appear_Warning.prefab";

    BattleManager();
    // A template's copy: settings only; a copy is a battle of its own that has not started.
    BattleManager(const BattleManager& other);
    ~BattleManager() override;

    // The live battle, or null.
    static BattleManager* Instance();

    // --- lifecycle (battle module) ------------------------------------------------------------------
    void Init(const lua::LuaTable& luaTable, std::shared_ptr<TableManager> tabMgr);
    void UnInit();
    bool IsInitialised() const { return initialised_; }
    // Bumped by Init and UnInit: an answer stamped with an older epoch belongs to a battle that is
    // gone. Units that load asynchronously stamp their requests with it too.
    uint64_t Epoch() const { return epoch_; }
    // The hero is ready (unit manager): checks the transition (or handles a hero saved dead), saves
    // a fresh battle and calls the battle module's ready callback.
    void InitFinish();

    // --- states -------------------------------------------------------------------------------------
    void CheckTransition();
    void ChangeToBossState();
    void ChangeToPauseState();
    // A battle already Over stays as it ended: neither the state nor IsPass change.
    void ChangeToOverState(bool pass);
    bool IsPauseState() const;
    bool IsGameOver() const;
    bool GetIsBossTime() const;
    BattleStateMachine::StateType CurrentState() const;
    BattleStateMachine* StateMachine() { return stateMachine_.get(); }
    // The hero has died (player): a revival is offered when one is left and the guide stage is
    // passed; otherwise the battle is lost.
    void OnHeroDeath();
    // One revival of that kind: refused (logged) while none of that kind is left or the hero is not
    // dead, so the count is never spent for nothing.
    void HeroRebirth(bool isAdRebirth);
    // The hero's death test at start: true when it is dead (its death flow has then run).
    bool CheckPlayerDeath();

    // --- frame work the states call, in the orders the states give ---------------------------------
    void StepCrowd();
    void ReadInputAxes();
    void TickSaveTimer(float deltaTime);
    void TickUnits(float deltaTime);
    void TickOverUnits(float deltaTime);  // hero, enemies and items only
    void TickSkills(float deltaTime);
    void TickLevel(float deltaTime);
    void TickSoundTimers(float deltaTime);
    void ChangeCameraSize();                    // level-based size
    void ChangeTimeCameraSize(float deltaTime);  // time-based size
    void CameraMove();                           // the late-frame follow clamps
    // The boss fight opens: non-bosses die uncounted, the fence rises unless the level is of type
    // 3, the boss music starts.
    void OpenBossFight();
    // Where the first boss of curBossList appears: its row's appear rule around the view (a random
    // draw for the random rules); the view centre when there is no boss or no row.
    engine::Vector3 FirstBossAppearPosition() const;
    void ClearForVictory();  // bullets and all items but boss drops
    void ClearEnemies();
    void ReportGameOver(bool won);

    // --- view (units) -------------------------------------------------------------------------------
    float GetWorldViewWidthHalf() const { return WorldViewWidthHalf * screenRate; }
    float GetWorldViewHeightHalf() const { return WorldViewHeightHalf * screenRate; }
    bool IsInScreen(float x, float y) const;
    engine::Camera* BattleCamera() const;
    engine::Transform* CameraParentTransform() const;
    engine::Transform* MainRoot() const;
    engine::Transform* ItemRoot() const;
    engine::Transform* BulletRoot() const;
    engine::Transform* JumpNumberRoot() const;
    engine::Transform* RecyclePoolRoot() const;
    engine::Transform* BgRoot() const;

    // --- assets ---------------------------------------------------------------------------------------
    // The cached asset, else a synchronous load (memory type Normal) that is cached; null on failure.
    std::shared_ptr<engine::TemplateAsset> GetAsset(std::string_view address);
    // Calls back at once with a cached asset; otherwise loads it and calls back (null on failure)
    // unless the battle has ended or restarted meanwhile. The first load to arrive is cached.
    void GetAsset(std::string_view address, AssetCallback callback);

    // --- services for the units -------------------------------------------------------------------
    void PlayMonsterHitSound();
    void AddKillMonsterCount();
    engine::Vector2 HeroForwardNormalized() const { return heroForwardNormalized; }
    const std::string& HandEquip() const { return handEquip; }
    bool IsHandRight() const { return isHandRight; }
    int32_t GetHeroBaseHp() const { return baseHp; }
    int32_t GetHeroBaseAttack() const { return baseAttack; }
    const std::vector<int32_t>& GetDefaultSkillList() const { return skillIdList; }
    engine::crowd::CrowdSimulator& Crowd() { return crowd_; }
    ConfigRef<LevelBaseConfigInfo> CurLevelConfig() const;

    // --- scripts ------------------------------------------------------------------------------------
    // Joystick axes; a non-finite axis reads as 0.
    void SetHV(float h, float v);
    int32_t GetRebirthCount() const { return RebirthCount; }
    int32_t GetAdRebirthCount() const { return AdRebirthCount; }
    int32_t GetKillMonsterCount() const { return killMonsterCount; }
    int32_t GetKillBossCount() const;
    int32_t GetEnemyCount() const;
    int32_t GetCurGameLevel() const { return curGameLevelId; }
    int32_t GameLevelId() const { return curGameLevelId; }
    void SetGameLevelId(int32_t id) { curGameLevelId = id; }
    std::string GetCurTime() const;
    int32_t GetCurTimeInt() const;
    int64_t GetBossMaxHpSum() const;
    int64_t GetBossCurHpSum() const;
    double GetBossHpRate() const;
    // Viewport coordinates of `worldPos` through BattleCamera scaled by the rectangle's size, z 0.
    engine::Vector3 GetRectPos(engine::Vector2 rectSize, engine::Vector3 worldPos) const;
    engine::Vector3 GetPlayerBloodPos(engine::Vector2 rectSize) const;
    engine::Vector3 GetUnitUiPos(engine::Vector2 rectSize, int32_t templateId) const;
    void CreateUnit(int32_t unitConfigId);
    void AddSkillToPlayer(int32_t skillConfigId);
    int32_t GetCurLevel() const { return curLevel; }

    // --- sub-managers (null when no battle runs) --------------------------------------------------
    TableManager* TableMgr() const { return tableMgr_.get(); }
    const std::shared_ptr<TableManager>& TableMgrShared() const { return tableMgr_; }
    UnitManager* UnitMgr() const { return unitMgr_.get(); }
    SkillManager* SkillMgr() const { return skillMgr_.get(); }
    LevelManager* LevelMgr() const { return levelMgr_.get(); }
    JumpNumberManager* JumpNumberMgr() const { return jumpNumberMgr_.get(); }
    CellGridManager* CellGridMgr() const { return cellGridMgr_.get(); }
    FragmentManager* FragmentMgr() const { return fragmentMgr_.get(); }

    // --- observation (tests, logs) -------------------------------------------------------------------
    // Called with the name of each step of the frame work and each state entered, when set.
    using TraceHook = std::function<void(const char* step)>;
    static void SetTraceHook(TraceHook hook);
    static void Trace(const char* step);

    // --- component hooks ------------------------------------------------------------------------------
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    const char* TypeName() const override { return "BattleManager"; }

    // --- battle-wide state ------------------------------------------------------------------------
    float WorldViewWidthHalf = 0;
    float WorldViewHeightHalf = 0;
    float screenRate = 1;
    int32_t HeroId = 0;
    int32_t RebirthCount = 0;
    int32_t AdRebirthCount = 0;
    int32_t baseHp = 0;
    int32_t baseAttack = 0;
    std::string handEquip;
    bool isHandRight = false;
    std::vector<int32_t> skillIdList;
    int32_t curGameLevelId = 0;
    bool IsPass = false;
    bool hasArchives = false;  // this battle resumes a saved one
    float changeCameraSizeInterval = kCameraSizeCheckInterval;
    float curMonsterHitTime = 0;
    float curAddCoinSoundTime = 0;
    float curArchivesTime = 0;  // the save timer
    bool IsJoysticks = false;
    float H = 0;
    float V = 0;
    engine::Vector2 heroForwardNormalized{1, 0};
    int32_t killMonsterCount = 0;
    int32_t curLevel = 0;
    int32_t curExp = 0;
    std::vector<int32_t> ChooseDropList;

private:
    // The unit and grid managers are destroyed where they are created (BattleManagerUnits.cpp), so
    // this file and its readers need not see their definitions.
    template <typename T>
    using Owned = std::unique_ptr<T, void (*)(T*)>;

    void ReadArguments(const lua::LuaTable& luaTable);
    void FindCamera();
    void FindRoots();
    void SetHeading(float h, float v);
    void ApplyCameraSize(float size);
    void CreateSubManagers();
    void InitUnits();
    void UnInitUnits();
    void InitGrid();
    void UnInitGrid();
    void RetireSubManagers();
    void DropRetired();
    bool HeroAlive() const;
    engine::Vector3 HeroPosition() const;
    int32_t HeroHp() const;

    // Sub-managers dropped while one of them may still be on the stack (a script ending the battle
    // from inside a tick) wait here for the end of the frame work.
    struct Retired;
    std::unique_ptr<Retired> retired_;
    int frameDepth_ = 0;

    bool initialised_ = false;
    uint64_t epoch_ = 0;
    std::shared_ptr<TableManager> tableMgr_;
    std::unique_ptr<BattleStateMachine> stateMachine_;
    engine::crowd::CrowdSimulator crowd_;
    std::unique_ptr<FragmentManager> fragmentMgr_;
    std::unique_ptr<JumpNumberManager> jumpNumberMgr_;
    Owned<CellGridManager> cellGridMgr_{nullptr, nullptr};
    std::unique_ptr<LevelManager> levelMgr_;
    Owned<UnitManager> unitMgr_{nullptr, nullptr};
    std::unique_ptr<SkillManager> skillMgr_;
    engine::Handle<engine::Camera> battleCamera_;
    engine::Handle<engine::Camera> sceneCamera_;  // "CameraMain", whose stack holds battleCamera_
    engine::Handle<engine::Transform> cameraParent_;
    engine::Handle<engine::Transform> mainRoot_, itemRoot_, bulletRoot_, jumpNumberRoot_, recyclePoolRoot_, bgRoot_;
    std::unordered_map<std::string, std::shared_ptr<engine::TemplateAsset>> resourceDic_;
};

}  // namespace horde::battle
