#pragma once
// Owns every unit of one battle: the hero, enemies, bullets, dropped items and the obstacles of a
// boss arena. Creates units from a creation record and numbers them (ids from 1000001, never
// reused within a battle), keeps them in per-kind lists (creation order) and lookup tables,
// recycles enemies and bullets into per-template pools, drives their per-frame update in a fixed
// order and tears everything down at battle end.
//
//   UnitHandle h = units.CreateInstance({.templateId = 2001001, .group = 2, .appearPos = {3, 4, 0}});
//   for (size_t i = 0; i < units.GetEnemyInstanceList().size(); ++i) ...   // re-read the length
//
// Lifetimes. A unit that is destroyed leaves its lists and tables at once (the unit behind it in
// a list moves into its slot), and its handles read null from then on; its record, wrapper and
// scene object are released at the safe point after the frame's passes (ReleasePending, run by
// Tick and UnInit), so no pass ever holds a freed unit. Destroying twice is a no-op. Every asset
// load carries the unit's handle and the battle's epoch: an answer for a unit that is gone, a
// battle that ended or a manager that no longer exists instantiates nothing.
//
// Per frame nothing is allocated once the battle's unit counts have been reached: storage, lists,
// tables and pools only grow. Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/BattleTypes.h"
#include "battle/units/CollisionPasses.h"
#include "battle/units/IdTable.h"
#include "battle/units/UnitHost.h"
#include "battle/units/UnitInstance.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/UnitKinds.h"
#include "battle/units/UnitStore.h"
#include "battle/units/UnitTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace horde::battle {

// Destroys a scene object through its own world; nothing for null or an object outside any world.
void DestroyGameObject(engine::GameObject* object);

class BattleManager;

class UnitManager {
public:
    using HandleList = std::vector<UnitHandle>;

    static constexpr int32_t kFirstGuid = 1000000;  // the first id handed out is one more
    static constexpr int32_t kDefaultHeroId = 1001;
    static constexpr int32_t kObstacleTemplateId = 5001001;
    static constexpr const char* bulletPath = "Assets/GameAsset/Prefabs/Scene/Bullet/{0}.prefab";
    static constexpr const char* weaponPath = "Assets/GameAsset/Prefabs/Scene/Weapon/{0}.prefab";
    static constexpr const char* heroPath = "Assets/GameAsset/Prefabs/Scene/Hero/{0}.prefab";
    static constexpr const char* obstaclePath = "Assets/GameAsset/Prefabs/Scene/Obstacle/{0}.prefab";
    static constexpr const char* itemPath = "Assets/GameAsset/Prefabs/Scene/Item/{0}.prefab";
    static constexpr const char* otherPath = "Assets/GameAsset/Prefabs/Scene/Other/{0}.prefab";

    // The battle's units, answered through BattleUnitHost.
    explicit UnitManager(BattleManager& battle);
    // Units over any host (tests, tools). The host must outlive the manager.
    explicit UnitManager(UnitHost& host);
    ~UnitManager();
    UnitManager(const UnitManager&) = delete;
    UnitManager& operator=(const UnitManager&) = delete;

    // --- lifecycle ------------------------------------------------------------------------------------
    // Creates the hero (template of the Hero row, 1001 when the battle names none) and starts
    // loading its object; the hero is registered once it has arrived, then the battle hears
    // InitFinish.
    void Init();
    // Releases every unit, empties every list, table and pool and forgets the hero. Ids keep
    // counting. Idempotent.
    void UnInit();

    // --- per frame ------------------------------------------------------------------------------------
    // Hero, enemies, bullets, items (each list walked by index, re-reading its length), the
    // collision passes, then the safe point.
    void Tick(float deltaTime);
    void TickPlayer(float deltaTime);
    void TickEnemy(float deltaTime);
    void TickBullet(float deltaTime);
    void TickAllItem(float deltaTime);
    void FixedTick(float fixedStep);
    // The collision passes and the contact table (CollisionPasses).
    void DealCollisionAllEntity() { collisions_.DealCollisionAllEntity(); }
    CollisionPasses& Collisions() { return collisions_; }
    // Releases what was destroyed since the last safe point: records, wrappers to their pools,
    // objects destroyed or parked. Run by Tick (before and after its passes), by TickPlayer (the
    // first of the passes the end state runs alone) and by UnInit.
    void ReleasePending();

    // --- creation -------------------------------------------------------------------------------------
    // Creates an enemy, bullet or item. The id is taken first and spent even when nothing is
    // created: a template without a row or of another type logs "实体创建失败 实体Id为{0}" and
    // leaves nothing behind. Null handle then.
    UnitHandle CreateInstance(const UnitInstanceParam& param);
    // The boss arena: a ring of obstacles every 0.5 units along a width x height rectangle (half
    // sizes by integer division) around the hero; sets the hero's movement limits.
    void CreateAllObstacle(int32_t width, int32_t height);
    void DestroyAllObstacle();
    int32_t GenerateGuid();
    int32_t CurrentGuid() const { return guid; }

    // --- destruction (idempotent; a wrapper already destroyed is left alone) ---------------------------
    void DestroyEnemyInstance(EnemyInstance& enemy);
    void DestroyBulletInstance(BulletInstance& bullet);
    void DestroyItemInstance(ItemInstance& item);
    // By handle; false when the handle is stale or names another kind.
    bool DestroyUnit(UnitHandle unit);
    // Marks every non-boss enemy dead; `countsAsKill` is what its death will report.
    void KillAllEnemy(bool countsAsKill);
    // Battle end: release scene objects only (bullets to their pools, items that are not boss
    // drops destroyed, enemies released); the units stay listed until UnInit.
    void ClearAllEnemy();
    void ClearAllBullet();
    void ClearAllItem();

    // --- lookups (null / empty when absent; the lists are live: do not keep references) ----------------
    const HandleList* GetUnitByType(UnitType type) const;
    UnitInstance* GetUnitByGuid(int32_t guid);
    const HandleList* GetUnitByTemplateId(int32_t templateId) const;
    // All units of those templates, concatenated in the order of the ids, into `out` (cleared first).
    void GetUnitByTemplateId(const std::vector<int32_t>& templateIds, HandleList& out) const;
    // Every registered unit made by that skill instance, in table order, into `out` (cleared first).
    void GetUnitBySkillGuid(int32_t skillGuid, HandleList& out) const;
    EnemyInstance* GetEnemyInstance(int32_t guid);
    const HandleList& GetEnemyInstanceList() const { return enemyInstanceList; }
    const HandleList& GetBulletInstanceList() const { return bulletInstanceList; }
    const HandleList& GetItemInstanceList() const { return itemInstanceList; }
    const HandleList& GetObstacleInstanceList() const { return obstacleInstanceList; }
    int32_t GetPlayerUnitGuid() const;
    // The hero's position; (1, 1) while there is no hero.
    engine::Vector2 GetPlayerPosition() const;
    PlayerInstance* Player() { return playerRegistered_ ? &player_ : nullptr; }
    UnitInstance* PlayerUnitInstance();

    // Handles to records and wrappers (null once the unit is gone).
    UnitInstance* Get(UnitHandle h) { return store_.Get(h); }
    const UnitInstance* Get(UnitHandle h) const { return store_.Get(h); }
    EnemyInstance* EnemyOf(UnitHandle h);
    BulletInstance* BulletOf(UnitHandle h);
    ItemInstance* ItemOf(UnitHandle h);
    ObstacleInstance* ObstacleOf(UnitHandle h);

    // --- assets ---------------------------------------------------------------------------------------
    // The address of an asset of that unit type: Enemy and Bullet share the bullet folder; any other
    // type gives the empty text.
    static std::string GetResourcePath(std::string_view resPath, UnitType type);
    // Loads and instantiates a template's object; the callback never runs when the asset is
    // missing ("EntityBase config id = {0}  resPath = {1} is not find") or the battle has moved on.
    void InitSceneObjectAsync(int32_t templateId, std::function<void(engine::GameObject*)> callback);

    // --- pools ----------------------------------------------------------------------------------------
    size_t EnemyPoolSize(int32_t templateId) const;
    size_t BulletPoolSize(int32_t templateId) const;
    void GetPickItemEffect(std::string_view name, std::function<void(engine::GameObject*)> callback);
    void RecyclePickItemEffect(std::string_view name, engine::GameObject* object);

    // --- the boss arena -------------------------------------------------------------------------------
    engine::Vector2 bossObstacleCenter{};
    float bossObstacleSizeX = 0;
    float bossObstacleSizeY = 0;
    float heroMoveLimitX = 0;
    float heroMoveLimitY = 0;

    // --- services -------------------------------------------------------------------------------------
    UnitHost& Host() const { return *host_; }
    UnitStore& Store() { return store_; }
    // The battle's random source, or the manager's own (seeded 1) when the host offers none.
    engine::Random& Rng();
    // The reward a unit's row pays when it dies (monsters, items, bullets): `itemNum` of
    // (`itemType`, `itemId`), coins (id 1002) times a draw from the level's coin range; nothing
    // when the row names no type. A bad row's count is clamped to the int range, never wrapped.
    void PayReward(const UnitConfigInfo& row);
    // Room for a battle of this size, so that no frame grows the storage.
    void Reserve(size_t enemies, size_t bullets, size_t items);

    // What the hero asks of its battle; a do-nothing host until one is set. The host must
    // outlive the manager.
    HeroHost& Hero() const { return *heroHost_; }
    void SetHeroHost(HeroHost& host) { heroHost_ = &host; }
    // Registers the hero once its object has arrived and it is placed (PlayerInstance).
    void InitPlayerData();
    // The hero's reactions, for the hit model and the battle; nothing while there is no hero.
    void PlayerHurt();
    void UpdatePlayerUiHp();
    // False while there is no hero or it lives; otherwise its death is processed.
    bool CheckPlayerDeath();
    // Expires when the manager goes: asynchronous answers hold it to know they are late.
    std::weak_ptr<bool> AliveToken() const { return alive_; }

private:
    template <typename T>
    struct Arena {
        std::vector<std::unique_ptr<T>> all;
        std::vector<uint32_t> free;
        T& New(uint32_t& index);
        void Clear();
    };
    template <typename T>
    T* WrapperOf(Arena<T>& arena, UnitType kind, UnitHandle h);
    // A wrapper of a pooled kind (reused from its template's pool, else new) with its unit record
    // reset, bound and placed at the record's appear position, then initialised from the record.
    template <typename T>
    std::pair<T*, UnitHandle> TakePooled(Arena<T>& arena, std::vector<uint32_t>& pool, const UnitInstanceParam& param,
                                         int32_t id);
    struct Pending {
        UnitType kind;
        uint32_t arenaIndex;
    };
    // Template id -> one list of handles, created on first use (lists keep their storage).
    struct ListTable {
        IdTable index;
        std::vector<HandleList> lists;
        HandleList& Get(int32_t key);
        const HandleList* Find(int32_t key) const;
        void Clear();
    };
    // Template id -> stack of idle wrapper arena indices.
    struct PoolTable {
        IdTable index;
        std::vector<std::vector<uint32_t>> stacks;
        std::vector<uint32_t>& Get(int32_t key);
        const std::vector<uint32_t>* Find(int32_t key) const;
        void Clear();
    };

    UnitHandle CreateEnemy(const UnitInstanceParam& param, int32_t id);
    UnitHandle CreateBullet(const UnitInstanceParam& param, int32_t id);
    UnitHandle CreateItem(const UnitInstanceParam& param, int32_t id);
    void CreateObstacle(engine::Vector2 position);
    void Register(UnitInstance& unit);
    void Unregister(UnitInstance& unit);
    void LoadObject(UnitType kind, uint32_t arenaIndex, UnitHandle unit);
    void ObjectArrived(UnitType kind, uint32_t arenaIndex, engine::GameObject* object);
    void PlaceObject(UnitInstance& unit, engine::GameObject& object, engine::Transform* parent);
    void ReleaseEnemy(EnemyInstance& enemy);
    void ReleaseBullet(BulletInstance& bullet);
    void ReleaseItem(ItemInstance& item);
    void DestroyObject(UnitInstance& unit);
    void ParkObject(UnitInstance& unit);
    void DestroyPlayer();
    static void EraseHandle(HandleList& list, UnitHandle h);

    std::unique_ptr<UnitHost> ownedHost_;
    UnitHost* host_;
    HeroHost noHeroHost_;
    HeroHost* heroHost_ = &noHeroHost_;
    // Shared with every pending load: cleared when the manager goes, so a late answer sees it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    UnitStore store_;
    engine::Random ownRandom_{1};

    int32_t guid = kFirstGuid;
    HandleList itemInstanceList, enemyInstanceList, bulletInstanceList, obstacleInstanceList;
    IdTable enemyInstanceDic;  // id -> enemy arena index
    std::array<HandleList, 6> unitTypeDic;
    ListTable templateIdDic;
    IdTable unitGuidDic;  // id -> store slot
    PoolTable enemyRecyclePoolDic, bulletRecyclePoolDic;
    std::vector<std::pair<std::string, std::vector<engine::Handle<engine::GameObject>>>> itemPickEffectDic;

    Arena<EnemyInstance> enemies_;
    Arena<BulletInstance> bullets_;
    Arena<ItemInstance> items_;
    Arena<ObstacleInstance> obstacles_;
    std::vector<Pending> pending_;

    CollisionPasses collisions_{*this};

    PlayerInstance player_;
    bool playerRegistered_ = false;
    bool playerLoading_ = false;
};

}  // namespace horde::battle
