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
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "battle/BattleArchives.h"
#include "battle/TableManager.h"
#include "battle/units/HeroHost.h"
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

    // --- saving and resuming ---------------------------------------------------------------------------
    // Saves the battle: GameLevelUtils.recordArchivesData(json), then StorageUtils.setString(
    // "BattleArchives", json). Nothing in skill-editor mode, before start-up or once the battle is
    // over (a finished battle is never resumed).
    void ArchivesProgress();
    // The battle was started from a saved one (never in skill-editor mode).
    bool HasArchives() const;
    // The saved battle in use; null when the battle is fresh or in skill-editor mode.
    const BattleArchives* GetBattleArchives() const;
    // The hero's part of it; null as GetBattleArchives.
    const HeroSave* SavedHero() const;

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
    // Where the first boss of curBossList appears (the origin when there is none).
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

    // --- progression: experience, skill draws, chests, rewards, damage (BattleProgress.cpp) ------------
    static constexpr int32_t coinType = 2;   // reward type of coins
    static constexpr int32_t coinId = 1002;  // reward id of coins
    // One reward as the scripts receive it (GetReward).
    struct RewardEntry {
        int32_t type = 0;
        int32_t id = 0;
        int32_t num = 0;
        bool operator==(const RewardEntry&) const = default;
    };
    // Ignored once the battle is over; otherwise adds, runs one level-up check and tells the scripts
    // the new fraction of the level.
    void AddExp(int32_t exp);
    // At most one level per call: a surplus that covers the next level waits for the next AddExp.
    void CheckLevelUp();
    // The experience the next level needs (the last entry repeats); 0 when the list is empty.
    int32_t GetLevelUpExpLimit() const;
    // Fills the super and ordinary candidates of a level-up draw, walking the DropSkill table.
    void CaculateDropList(std::vector<int32_t>& superList, std::vector<int32_t>& ordinaryList);
    // Every (group, least level) of the row's precondition is held; an empty one always is.
    bool IsFillPrecondition(const DropSkillConfigInfo& row) const;
    // The three-round draw into ChooseDropList, with the level's fallback items when nothing is left.
    void RandomSkill();
    void FreeRandomSkill();
    // Applies choice `index` (1-based) of ChooseDropList; an index outside it changes nothing.
    void ChooseSkill(int32_t index);
    void ReRandomSkill();
    bool IsReRandom();
    void AddReRandomCount();
    void CaculateBoxDropList(std::vector<int32_t>& superList, std::vector<int32_t>& ordinaryList);
    // The super weapon an active skill may evolve into; 0 when there is none.
    int32_t GetCombineSuperSkillGroupId(const SkillConfigInfo& skillConfigInfo) const;
    void BoxDropSkill(int32_t skillCount, float coinRate);
    void AddReward(int32_t itemType, int32_t itemId, int32_t itemNum);
    // The rewards in map order; in state Over the coins carry the hero's coin bonus.
    std::vector<RewardEntry> GetReward() const;
    void SetDamageDic(int32_t groupId, int32_t addDamage);
    // Percent shares of damageDic (the last group gets the remainder), then the hero's active skills
    // that dealt nothing at 0.
    std::map<int32_t, int32_t> GetDamageRateDic() const;
    // Replace the maps from script tables keyed by whole numbers (or their decimal texts); any other
    // key or value is skipped with a log.
    void RestoreRewardDic(const lua::LuaTable& table);
    void RestoreDamageDic(const lua::LuaTable& table);
    float GetSpurtSkillCd() const;
    void UseSpurtSkill();
    const std::vector<int32_t>& GetSkillDropList() const { return ChooseDropList; }
    const std::vector<int32_t>& GetBoxDropList() const { return boxDropList; }
    int32_t GetChestDropCoin() const { return chestDropCoin; }
    int32_t GetCoinNum() const;
    bool HasSkill(int32_t groupId) const;
    int32_t GetSkillId(int32_t groupId) const;
    std::vector<int32_t> GetPlayerActiveSkill() const;
    std::vector<int32_t> GetPlayerPassiveSkill() const;
    std::vector<int32_t> GetPlayerCanLevelUpSkill() const;
    // The draws of the level-up and chest rules: a whole number in [low, high) (low when high <= low).
    // By default the world's random source; tests install their own.
    using DrawSource = std::function<int32_t(int32_t low, int32_t high)>;
    void SetDrawSource(DrawSource source) { drawSource_ = std::move(source); }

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
    std::vector<int32_t> existList;  // the level-up draw's owned, upgradeable groups
    std::vector<int32_t> dropList;   // the level-up draw's result; ChooseDropList takes it
    std::vector<int32_t> boxDropList;
    int32_t chestDropCoin = 0;
    std::map<int32_t, std::map<int32_t, int32_t>> rewardDic;  // type -> id -> amount
    std::map<int32_t, int32_t> damageDic;                     // skill group -> damage dealt

private:
    // The unit and grid managers are destroyed where they are created (BattleManagerUnits.cpp), so
    // this file and its readers need not see their definitions.
    template <typename T>
    using Owned = std::unique_ptr<T, void (*)(T*)>;

    // False when the battle cannot start (a saved battle that cannot be used).
    bool ReadArguments(const lua::LuaTable& luaTable);
    bool ReadArchives(const lua::LuaTable& luaTable);
    void ApplyArchives(const BattleArchives& archive);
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
    // Progression (BattleProgress.cpp).
    void ResetProgress();
    int32_t Draw(int32_t low, int32_t high);
    int32_t MoveRandomElement(std::vector<int32_t>& from, std::vector<int32_t>& to);
    void CreateFallbackItem(int32_t templateId);
    DrawSource drawSource_;
    std::vector<int32_t> superScratch_, ordinaryScratch_;

    // Sub-managers dropped while one of them may still be on the stack (a script ending the battle
    // from inside a tick) wait here for the end of the frame work.
    struct Retired;
    std::unique_ptr<Retired> retired_;
    int frameDepth_ = 0;

    bool initialised_ = false;
    uint64_t epoch_ = 0;
    std::unique_ptr<BattleArchives> archives_;  // the saved battle this one resumes
    HeroSave savedHero_;
    bool warnedNoInterval_ = false;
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
