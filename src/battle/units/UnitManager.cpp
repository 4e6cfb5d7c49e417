/*
 * Creates, updates, looks up and destroys the units of a battle. A unit is a record in store_
 * plus, except for the hero, a wrapper in the arena of its kind, and the two name one another by
 * handle and index. Creation fills both, enters the lists and tables, then places a pooled object
 * at once or asks for one that ObjectArrived joins to the unit later. Destruction takes two steps:
 * the Destroy functions unlink a unit and queue it in pending_, and ReleasePending later pools or
 * frees it. ReleasePending may therefore run only where no pass still holds a reference to a unit.
 */
#include "battle/units/UnitManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/BattleManager.h"
#include "battle/CellGridManager.h"
#include "battle/units/BattleUtils.h"
#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::battle {

using engine::GameObject;
using engine::Vector2;
using GameFramework::Log;

namespace {

// The enum value doubles as the index into unitTypeDic. A type read from a config row may lie
// outside the table, so Register, Unregister and GetUnitByType compare it with the size first.
size_t TypeIndex(UnitType type) { return static_cast<size_t>(type); }

}  // namespace

// Null is accepted, and an object that belongs to no world is left alone.
void DestroyGameObject(engine::GameObject* object) {
    if (!object) return;
    if (engine::World* world = object->world()) world->Destroy(object);
}

// --- small tables -------------------------------------------------------------------------------------------

template <typename T>
T& UnitManager::Arena<T>::New(uint32_t& index) {
    // A freed slot is used before the arena grows, the last freed first. The vector holds
    // pointers, so growing it moves no wrapper that a caller still points at.
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
        *all[index] = T{};
    } else {
        index = static_cast<uint32_t>(all.size());
        all.push_back(std::make_unique<T>());
    }
    // Written after the reset above, which wipes it; the pools, the free lists and pending_ all
    // find the wrapper by this number.
    all[index]->w.arenaIndex = index;
    return *all[index];
}

// Keeps the allocated wrappers for the next battle: each is reset to its default state and its
// slot offered again.
template <typename T>
void UnitManager::Arena<T>::Clear() {
    free.clear();
    for (uint32_t i = 0; i < all.size(); ++i) {
        *all[i] = T{};
        // Pushed from the highest index down because New takes from the back: three wrappers are
        // pushed as 2, 1, 0 and handed out as 0, 1, 2.
        free.push_back(static_cast<uint32_t>(all.size() - 1 - i));
    }
}

// Returns the key's list and makes an empty one on first use. The index stores a position in
// lists, not a pointer, so it stays right when lists grows.
UnitManager::HandleList& UnitManager::ListTable::Get(int32_t key) {
    if (const uint32_t* at = index.Find(key)) return lists[*at];
    index.Set(key, static_cast<uint32_t>(lists.size()));
    lists.emplace_back();
    return lists.back();
}

// Unlike Get, adds nothing for an unknown key and returns null. A key whose units have all gone
// still has its list, which is then empty.
const UnitManager::HandleList* UnitManager::ListTable::Find(int32_t key) const {
    const uint32_t* at = index.Find(key);
    return at ? &lists[*at] : nullptr;
}

// Both go together: a position left in the index would point into lists that no longer exist.
void UnitManager::ListTable::Clear() {
    index.Clear();
    lists.clear();
}

// A stack of arena indices for a template id: the release functions push the wrappers they park,
// and TakePooled pops the latest.
std::vector<uint32_t>& UnitManager::PoolTable::Get(int32_t key) {
    if (const uint32_t* at = index.Find(key)) return stacks[*at];
    index.Set(key, static_cast<uint32_t>(stacks.size()));
    stacks.emplace_back();
    return stacks.back();
}

// For questions only: asking the size of a pool that was never used adds no stack for it.
const std::vector<uint32_t>* UnitManager::PoolTable::Find(int32_t key) const {
    const uint32_t* at = index.Find(key);
    return at ? &stacks[*at] : nullptr;
}

void UnitManager::PoolTable::Clear() {
    index.Clear();
    stacks.clear();
}

// --- lifecycle ----------------------------------------------------------------------------------------------

UnitManager::UnitManager(UnitHost& host) : host_(&host) {}

// Callbacks of loads still under way hold only a weak_ptr to alive_. It expires with this object,
// and they test it before they touch anything else.
UnitManager::~UnitManager() {
    UnInit();
    *alive_ = false;
}

// The host's generator comes first, so that the battle's rolls share one sequence; the manager's
// own serves when the host has none.
engine::Random& UnitManager::Rng() {
    if (engine::Random* r = host_->Random()) return *r;
    return ownRandom_;
}

// Pays the reward in a unit's row through the host; a row whose item type is 0 or less pays
// nothing.
void UnitManager::PayReward(const UnitConfigInfo& row) {
    if (row.itemType <= 0) return;
    double n = row.itemNum;
    // For this item the row's count is multiplied by a roll within the level's limits: a count of
    // 2 with limits 3 and 5 and a roll of 4 pays 8. When the maximum is not above the minimum, the
    // minimum is taken without a draw; without a level both are 0 and so is the amount.
    if (row.itemId == 1002) {
        ConfigRef<LevelBaseConfigInfo> level = host_->LevelConfig();
        const int32_t lo = level ? level->dropCoinMin : 0, hi = level ? level->dropCoinMax : 0;
        n *= hi > lo ? Rng().Range(lo, hi) : lo;
    }
    // Fractions are dropped, so 2.7 pays 2. The two steps after it matter for the cast: converting
    // a NaN or a value outside the int32_t range is undefined, so the first becomes 0 and the
    // second is clamped.
    n = std::floor(n);
    if (!std::isfinite(n)) n = 0;
    n = std::fmax(-2147483648.0, std::fmin(2147483647.0, n));
    host_->AddReward(row.itemType, row.itemId, static_cast<int32_t>(n));
}

// UnInit does not set the counter back, so ids go on rising through the battles of one manager. At
// the top the same id is returned again and again, which Unregister allows for.
int32_t UnitManager::GenerateGuid() {
    // Two thousand million units in one battle is not a battle; stop at the top rather than wrap
    // into ids already handed out.
    if (guid < std::numeric_limits<int32_t>::max()) ++guid;
    return guid;
}

void UnitManager::Reserve(size_t enemies, size_t bullets, size_t items) {
    // The extra one is the hero. Obstacles are not counted in, so creating them may still make the
    // containers grow.
    size_t total = enemies + bullets + items + 1;
    store_.Reserve(total);
    enemyInstanceList.reserve(enemies);
    bulletInstanceList.reserve(bullets);
    itemInstanceList.reserve(items);
    unitTypeDic[TypeIndex(UnitType::Enemy)].reserve(enemies);
    unitTypeDic[TypeIndex(UnitType::Bullet)].reserve(bullets);
    unitTypeDic[TypeIndex(UnitType::Item)].reserve(items);
    unitGuidDic.Reserve(total);
    enemyInstanceDic.Reserve(enemies);
    pending_.reserve(total);
    enemies_.all.reserve(enemies);
    enemies_.free.reserve(enemies);
    bullets_.all.reserve(bullets);
    bullets_.free.reserve(bullets);
    items_.all.reserve(items);
    items_.free.reserve(items);
    if (CellGridManager* grid = host_->Grid()) grid->Reserve(total, 64);
}

// Makes the hero's record and requests its object. The hero counts as present only after
// InitPlayerData has run; until then PlayerUnitInstance returns null and TickPlayer does not
// update it.
void UnitManager::Init() {
    int32_t heroId = host_->HeroId();
    if (heroId <= 0) heroId = kDefaultHeroId;
    ConfigRef<HeroConfigInfo> hero = host_->GetHeroConfigInfo(heroId);
    UnitInstanceParam param;
    param.templateId = hero ? hero->entity : 0;
    param.skillGuid = -1;
    param.group = static_cast<int32_t>(UnitGroup::My);
    int32_t id = GenerateGuid();

    player_ = PlayerInstance{};
    UnitHandle h = store_.Acquire();
    UnitInstance& unit = store_.At(h.index);
    unit.ResetData();
    // A record reused from an earlier battle of this manager must not bring that hero's object.
    unit.UnitSceneObject.Reset();
    unit.sid = engine::crowd::kNoAgent;
    unit.Bind(this, h);
    unit.goPosition = {};
    // A resumed battle's hero comes back with the hit points it was saved with.
    const HeroSave* save = host_->HasArchives() && heroHost_ ? heroHost_->SavedHero() : nullptr;
    // Must be set before InitInstance, which sets up the hit points and so uses the saved value;
    // -1 means there is none.
    unit.archivedHp = save ? save->curHp : -1;
    bool hasRow = unit.InitInstance(param, id);
    // Needed before any load: ObjectArrived finds the hero's record through this handle, and the
    // answer might come within the call.
    player_.w.unit = h;
    player_.w.templateId = param.templateId;
    playerLoading_ = true;

    if (hasRow && !unit.unitConfigInfo->resPath.empty()) {
        LoadObject(UnitType::Player, 0, h);
        return;
    }
    // A hero without a template still has to stand somewhere for the battle to start.
    if (!hasRow) unit.initSize = 1;
    GameObject* object = GameObject::Create("Hero", host_->MainRoot());
    // The bare object enters by the same door as a loaded one. The arena index means nothing for
    // the hero, which has no arena.
    ObjectArrived(UnitType::Player, 0, object);
}

// Opens the hero to the rest of the battle by entering it in the type, template and id tables. The
// lists are assigned rather than appended to, so a second call still leaves one entry.
void UnitManager::InitPlayerData() {
    UnitInstance* unit = store_.Get(player_.w.unit);
    if (!unit) return;
    playerRegistered_ = true;
    playerLoading_ = false;
    unitTypeDic[TypeIndex(UnitType::Player)].assign(1, unit->Handle());
    templateIdDic.Get(player_.w.templateId).assign(1, unit->Handle());
    unitGuidDic.Set(unit->Guid, unit->Handle().index);
}

void UnitManager::PlayerHurt() {
    if (playerRegistered_) player_.PlayerHurt(*this);
}

void UnitManager::UpdatePlayerUiHp() {
    if (playerRegistered_) player_.UpdatePlayerUiHp(*this);
}

bool UnitManager::CheckPlayerDeath() { return playerRegistered_ && player_.CheckPlayerDeath(*this); }

// Null before InitPlayerData and after UnInit, so callers have to test it even in a running
// battle.
UnitInstance* UnitManager::PlayerUnitInstance() { return playerRegistered_ ? store_.Get(player_.w.unit) : nullptr; }

int32_t UnitManager::GetPlayerUnitGuid() const {
    const UnitInstance* u = playerRegistered_ ? store_.Get(player_.w.unit) : nullptr;
    return u ? u->Guid : 0;
}

// Without a registered hero the answer is the point (1, 1), not an error, and CreateAllObstacle
// would then centre its ring there.
Vector2 UnitManager::GetPlayerPosition() const {
    const UnitInstance* u = playerRegistered_ ? store_.Get(player_.w.unit) : nullptr;
    return u ? u->goPosition : Vector2{1, 1};
}

// Ends the battle. Queued units are released first, while their records and wrappers are whole;
// then the objects go, then the lists, the arenas and last the store that the earlier steps read.
void UnitManager::UnInit() {
    ReleasePending();
    // Objects still held go with the units (deferred to the end of the frame, so a pass of this
    // frame never sees them vanish). The hero's object stays: it carries the camera rig, and the
    // battle scene takes it down with everything else.
    auto dropObjects = [&](auto& arena) {
        // Walks the arenas and not the live lists, so that it also reaches pooled wrappers, whose
        // records still hold their parked objects.
        for (auto& w : arena.all) {
            // Generation 0 marks a wrapper that is bound to no record, as after a reset. The
            // others are read by slot index, because a pooled unit's record has already been
            // retired.
            if (w->w.unit.generation == 0 || w->w.unit.index >= store_.SlotCount()) continue;
            UnitInstance& unit = store_.At(w->w.unit.index);
            DestroyGameObject(unit.UnitSceneObject.Get());
            unit.UnitSceneObject.Reset();
        }
    };
    if (store_.SlotCount() > 0) {
        dropObjects(enemies_);
        dropObjects(bullets_);
        dropObjects(items_);
        dropObjects(obstacles_);
    }
    // An item's arrow stands beside it under the item root; its pick-up effect joins the pool
    // destroyed next.
    for (auto& item : items_.all)
        if (item->w.unit.generation != 0) item->DestroyInstance(*this);
    for (auto& [name, objects] : itemPickEffectDic)
        for (auto& h : objects) DestroyGameObject(h.Get());
    itemPickEffectDic.clear();

    itemInstanceList.clear();
    enemyInstanceList.clear();
    bulletInstanceList.clear();
    obstacleInstanceList.clear();
    enemyInstanceDic.Clear();
    for (HandleList& list : unitTypeDic) list.clear();
    templateIdDic.Clear();
    unitGuidDic.Clear();
    enemyRecyclePoolDic.Clear();
    bulletRecyclePoolDic.Clear();
    enemies_.Clear();
    bullets_.Clear();
    items_.Clear();
    obstacles_.Clear();
    pending_.clear();
    collisions_.Clear();
    store_.Clear();  // every handle handed out reads null from here on
    player_ = PlayerInstance{};
    playerRegistered_ = false;
    playerLoading_ = false;
}

// --- per frame ----------------------------------------------------------------------------------------------

void UnitManager::Tick(float deltaTime) {
    // No pass is running yet, so units destroyed since the last frame can be pooled or freed
    // without pulling a record from under a caller.
    ReleasePending();
    if (CellGridManager* grid = host_->Grid()) grid->SetRigPosition(host_->CameraRigPosition());
    TickPlayer(deltaTime);
    // The rig follows the hero; the others' cells are relative to where it is now.
    if (CellGridManager* grid = host_->Grid()) grid->SetRigPosition(host_->CameraRigPosition());
    TickEnemy(deltaTime);
    TickBullet(deltaTime);
    TickAllItem(deltaTime);
    BattleManager::Trace("collisions");  // a step of its own in the battle's frame trace
    // Runs after all the passes, so contacts are judged on the positions this frame has produced.
    DealCollisionAllEntity();
    // Releases what the passes and the collisions destroyed, so that its slots and pooled objects
    // are ready for the next frame.
    ReleasePending();
}

void UnitManager::TickPlayer(float deltaTime) {
    // The end state's wait runs the single passes without Tick: its first pass is a safe point too.
    ReleasePending();
    if (playerRegistered_) player_.Tick(*this, deltaTime);
}

// Each pass re-reads the list and its length at every step: a unit created during the pass is
// updated in it, and when a unit removes itself the one behind moves into its place and waits for
// the next frame.
void UnitManager::TickEnemy(float deltaTime) {
    for (size_t i = 0; i < enemyInstanceList.size(); ++i)
        if (EnemyInstance* e = EnemyOf(enemyInstanceList[i])) e->Tick(*this, deltaTime);
}

// Runs after the hero and the monsters, so a bullet created in their passes is already in the list
// and gets its first update in the same frame.
void UnitManager::TickBullet(float deltaTime) {
    for (size_t i = 0; i < bulletInstanceList.size(); ++i)
        if (BulletInstance* b = BulletOf(bulletInstanceList[i])) b->Tick(*this, deltaTime);
}

void UnitManager::TickAllItem(float deltaTime) {
    for (size_t i = 0; i < itemInstanceList.size(); ++i)
        if (ItemInstance* it = ItemOf(itemInstanceList[i])) it->Tick(*this, deltaTime);
}

void UnitManager::FixedTick(float fixedStep) {
    (void)fixedStep;
    // The hero is the one unit that receives the fixed step.
    if (UnitInstance* hero = PlayerUnitInstance()) hero->FixedTick();
}

// --- wrappers by handle -----------------------------------------------------------------------------------------

// The wrapper of kind T that the unit record names, checked against the handle: a stale handle,
// another kind's record or a slot since reused reads as none.
template <typename T>
T* UnitManager::WrapperOf(Arena<T>& arena, UnitType kind, UnitHandle h) {
    UnitInstance* u = store_.Get(h);
    if (!u || u->Type() != kind) return nullptr;
    uint32_t at = u->wrapperIndex;
    // Record and wrapper must name each other. The index alone is not enough, since the arena slot
    // may by now serve another unit; comparing the wrapper's handle with h settles it.
    return at < arena.all.size() && arena.all[at]->w.unit == h ? arena.all[at].get() : nullptr;
}

EnemyInstance* UnitManager::EnemyOf(UnitHandle h) { return WrapperOf(enemies_, UnitType::Enemy, h); }
BulletInstance* UnitManager::BulletOf(UnitHandle h) { return WrapperOf(bullets_, UnitType::Bullet, h); }
ItemInstance* UnitManager::ItemOf(UnitHandle h) { return WrapperOf(items_, UnitType::Item, h); }
ObstacleInstance* UnitManager::ObstacleOf(UnitHandle h) { return WrapperOf(obstacles_, UnitType::Obstacle, h); }

// --- creation ------------------------------------------------------------------------------------------------

UnitHandle UnitManager::CreateInstance(const UnitInstanceParam& param) {
    int32_t id = GenerateGuid();  // spent even when nothing is created
    ConfigRef<UnitConfigInfo> row = host_->GetUnitConfigInfo(param.templateId);
    // Everything that can refuse the unit is decided here, before any list, table, pool or the
    // grid sees it.
    UnitType type = row ? static_cast<UnitType>(row->type) : UnitType::None;
    // Only these three kinds can be made from a template here. The hero comes from Init and
    // obstacles from CreateObstacle, so their types end in the default branch with an empty
    // handle.
    switch (type) {
        case UnitType::Item: return CreateItem(param, id);
        case UnitType::Bullet: return CreateBullet(param, id);
        case UnitType::Enemy: return CreateEnemy(param, id);
        default:
            Log::Error("实体创建失败 实体Id为{0}", param.templateId);
            return {};
    }
}

namespace {
// The appear position; a non-finite one is refused and the unit starts at the origin.
Vector2 AppearPosition(const UnitInstanceParam& param) {
    Vector2 p{param.appearPos.x, param.appearPos.y};
    return BattleUtils::IsFinite(p) ? p : Vector2{};
}
}  // namespace

// Gives a wrapper and a record ready for a new life, from the template's pool if it has one
// parked, else from the arena and the store. The caller still has to write the handle into the
// wrapper and register the unit.
template <typename T>
std::pair<T*, UnitHandle> UnitManager::TakePooled(Arena<T>& arena, std::vector<uint32_t>& pool,
                                                  const UnitInstanceParam& param, int32_t id) {
    T* wrapper;
    UnitHandle h;
    if (!pool.empty()) {
        wrapper = arena.all[pool.back()].get();
        pool.pop_back();
        // A pooled wrapper has kept its record, and with it the scene object and its collision
        // shapes. Reviving the same slot is what spares the new unit a load.
        h = store_.Revive(wrapper->w.unit.index);
    } else {
        uint32_t index;
        wrapper = &arena.New(index);
        h = store_.Acquire();
    }
    UnitInstance& unit = store_.At(h.index);
    unit.ResetData();
    unit.Bind(this, h);
    unit.wrapperIndex = wrapper->w.arenaIndex;
    unit.goPosition = AppearPosition(param);
    // The result can be ignored: false means that the template has no row, and CreateInstance has
    // already ruled that out.
    unit.InitInstance(param, id);
    return {wrapper, h};
}

UnitHandle UnitManager::CreateEnemy(const UnitInstanceParam& param, int32_t id) {
    auto [enemy, h] = TakePooled(enemies_, enemyRecyclePoolDic.Get(param.templateId), param, id);
    UnitInstance& unit = store_.At(h.index);
    // The level's spawns name no position: the row's appear rule places them. A record that names
    // one (a boss at the warning marker, a script or tool placing a unit) keeps it.
    const bool positioned = param.appearPos.x != 0 || param.appearPos.y != 0;
    // Exactly (0, 0) counts as no position: a monster given (0, 3) stays there, one given (0, 0)
    // is placed by its row's rule. A boss is exempt and may stand at the origin.
    if (!positioned && param.monsterType != static_cast<int32_t>(MonsterType::Boss) && unit.unitConfigInfo)
        unit.goPosition = EnemyInstance::AppearPosition(*this, param, *unit.unitConfigInfo);
    enemy->ResetData(unit);
    enemy->w.unit = h;
    enemy->w.templateId = param.templateId;
    enemy->w.destroyed = false;
    enemy->w.objectReleased = false;

    enemyInstanceList.push_back(h);
    enemyInstanceDic.Set(id, enemy->w.arenaIndex);
    // Has to follow the final position, from which the cell is computed; the grid is given the
    // unit only after that.
    unit.InitCellGridIndex();
    if (CellGridManager* grid = host_->Grid()) grid->SetCellGridEnemy(unit);
    Register(unit);
    // A pooled monster brings its object and is placed at once. A new one is already in the lists
    // and the grid while its object loads, so code that walks them must expect units without an
    // object.
    if (GameObject* object = unit.UnitSceneObject.Get()) PlaceObject(unit, *object, host_->MainRoot());
    else LoadObject(UnitType::Enemy, enemy->w.arenaIndex, h);
    enemy->StartSkill(*this);
    return h;
}

UnitHandle UnitManager::CreateBullet(const UnitInstanceParam& param, int32_t id) {
    auto [bullet, h] = TakePooled(bullets_, bulletRecyclePoolDic.Get(param.templateId), param, id);
    UnitInstance& unit = store_.At(h.index);
    bullet->w.unit = h;
    bullet->w.templateId = param.templateId;
    // A pooled wrapper still has this set from DestroyBulletInstance; left that way, the new
    // bullet could not be destroyed. The flag below may likewise remain from ClearAllBullet.
    bullet->w.destroyed = false;
    bullet->w.objectReleased = false;

    bulletInstanceList.push_back(h);
    unit.InitCellGridIndex();
    if (CellGridManager* grid = host_->Grid()) grid->SetCellGridBullet(unit);
    Register(unit);
    // InitCallback follows PlaceObject on both routes: here for a pooled object, in ObjectArrived
    // for a loaded one.
    if (GameObject* object = unit.UnitSceneObject.Get()) {
        PlaceObject(unit, *object, host_->MainRoot());
        bullet->InitCallback(*this);
    } else {
        LoadObject(UnitType::Bullet, bullet->w.arenaIndex, h);
    }
    host_->StartSkill(unit);
    return h;
}

UnitHandle UnitManager::CreateItem(const UnitInstanceParam& param, int32_t id) {
    uint32_t index;
    // Items are not pooled: each takes a fresh wrapper and record and loads its own object. They
    // are not entered in the grid either.
    ItemInstance& item = items_.New(index);
    UnitHandle h = store_.Acquire();
    UnitInstance& unit = store_.At(h.index);
    unit.ResetData();
    // The record may have served another unit; an object handle left in it would make
    // ObjectArrived take the new object for a surplus one and destroy it.
    unit.UnitSceneObject.Reset();
    unit.Bind(this, h);
    unit.wrapperIndex = index;
    unit.goPosition = AppearPosition(param);
    unit.InitInstance(param, id);
    item.w.unit = h;
    item.w.templateId = param.templateId;

    itemInstanceList.push_back(h);
    Register(unit);
    // Comes after the wrapper and the record are bound, because an answer given within the call
    // goes straight to ObjectArrived, which looks the unit up through both.
    LoadObject(UnitType::Item, index, h);
    host_->StartSkill(unit);
    return h;
}

// Makes one post of the boss ring. It joins obstacleInstanceList but is not registered, so the
// lookups by type, id and template do not find it.
void UnitManager::CreateObstacle(Vector2 position) {
    UnitInstanceParam param;
    param.templateId = kObstacleTemplateId;
    param.group = static_cast<int32_t>(UnitGroup::Other);
    param.skillGuid = -1;
    param.appearPos = {position.x, position.y, 0};
    int32_t id = GenerateGuid();
    ConfigRef<UnitConfigInfo> row = host_->GetUnitConfigInfo(kObstacleTemplateId);
    if (!row) {
        // Without its row the post could not be placed or hit: it is not made at all.
        Log::Error("Entity表未找到 id = {0} 的配置", kObstacleTemplateId);
        return;
    }
    uint32_t index;
    ObstacleInstance& obstacle = obstacles_.New(index);
    UnitHandle h = store_.Acquire();
    UnitInstance& unit = store_.At(h.index);
    unit.ResetData();
    unit.UnitSceneObject.Reset();
    unit.Bind(this, h);
    unit.wrapperIndex = index;
    unit.goPosition = AppearPosition(param);
    unit.InitInstance(param, id);
    obstacle.w.unit = h;
    obstacle.w.templateId = kObstacleTemplateId;
    obstacleInstanceList.push_back(h);
    LoadObject(UnitType::Obstacle, index, h);
    host_->StartSkill(unit);
}

// Sets a rectangle of posts around the hero and limits the hero's movement to its inside.
void UnitManager::CreateAllObstacle(int32_t width, int32_t height) {
    Vector2 center = GetPlayerPosition();
    bossObstacleCenter = center;
    // The division is on integers, so an odd size loses its half: a width of 7 gives 3, and the
    // ring is 6 wide.
    bossObstacleSizeX = static_cast<float>(width / 2);
    bossObstacleSizeY = static_cast<float>(height / 2);
    float sx = bossObstacleSizeX, sy = bossObstacleSizeY;
    // Lays the top and bottom rows from the middle outwards, half a unit apart: with sx 3, d runs
    // from 0 to 6 and o from 0 to 3, on both sides of the centre.
    for (int32_t d = 0; static_cast<float>(d) <= 2 * sx; ++d) {
        float o = 0.5f * static_cast<float>(d);
        CreateObstacle(center + Vector2{o, sy});
        CreateObstacle(center + Vector2{o, -sy});
        CreateObstacle(center + Vector2{-o, sy});
        CreateObstacle(center + Vector2{-o, -sy});
    }
    // The left and right columns in the same way, from the middle up and down to the corners.
    for (int32_t d = 0; static_cast<float>(d) <= 2 * sy; ++d) {
        float o = 0.5f * static_cast<float>(d);
        CreateObstacle(center + Vector2{sx, o});
        CreateObstacle(center + Vector2{sx, -o});
        CreateObstacle(center + Vector2{-sx, o});
        CreateObstacle(center + Vector2{-sx, -o});
    }
    // Keeps the hero's centre a little inside the posts: a half width of 3 allows 2.7 either way.
    heroMoveLimitX = sx - 0.3f;
    heroMoveLimitY = sy - 0.3f;
}

// Posts were never registered, so there are no tables to leave. The list is cleared after the walk
// instead of being changed during it, and the objects go with the next ReleasePending.
void UnitManager::DestroyAllObstacle() {
    for (UnitHandle h : obstacleInstanceList) {
        ObstacleInstance* o = ObstacleOf(h);
        if (!o || o->w.destroyed) continue;
        o->w.destroyed = true;
        store_.Retire(h.index);
        pending_.push_back({UnitType::Obstacle, o->w.arenaIndex});
    }
    obstacleInstanceList.clear();
}

// Call it after InitInstance: the type is read from the unit's row, and the id and template must
// already be those of the new life.
void UnitManager::Register(UnitInstance& unit) {
    UnitType type = unit.Type();
    if (TypeIndex(type) < unitTypeDic.size()) unitTypeDic[TypeIndex(type)].push_back(unit.Handle());
    unitGuidDic.Set(unit.Guid, unit.Handle().index);
    templateIdDic.Get(unit.unitInstanceParam.templateId).push_back(unit.Handle());
}

// A handle that is not in the list is ignored.
void UnitManager::EraseHandle(HandleList& list, UnitHandle h) {
    auto it = std::find(list.begin(), list.end(), h);
    if (it != list.end()) list.erase(it);  // shifts: the order of the rest is kept
}

// Undoes Register and drops the unit from the collision data. It must run before the record is
// retired, while the handle is still the one the lists hold.
void UnitManager::Unregister(UnitInstance& unit) {
    UnitType type = unit.Type();
    if (TypeIndex(type) < unitTypeDic.size()) EraseHandle(unitTypeDic[TypeIndex(type)], unit.Handle());
    if (HandleList* list = const_cast<HandleList*>(templateIdDic.Find(unit.unitInstanceParam.templateId)))
        EraseHandle(*list, unit.Handle());
    // Erased only if the id still leads to this slot. Once GenerateGuid has reached its top, a
    // later unit can hold the same id, and its entry must stay.
    if (const uint32_t* slot = unitGuidDic.Find(unit.Guid); slot && *slot == unit.Handle().index) unitGuidDic.Erase(unit.Guid);
    collisions_.Drop(unit);
}

// --- destruction ------------------------------------------------------------------------------------------------

void UnitManager::DestroyEnemyInstance(EnemyInstance& enemy) {
    UnitInstance* unit = store_.Get(enemy.w.unit);
    // A second call for the same unit does nothing, so it is queued, and later released, only
    // once.
    if (enemy.w.destroyed || !unit) return;
    Unregister(*unit);
    EraseHandle(enemyInstanceList, unit->Handle());
    enemyInstanceDic.Erase(unit->Guid);
    if (CellGridManager* grid = host_->Grid()) grid->RemoveCellGridEnemy(*unit);
    enemy.w.destroyed = true;
    // Only retired here, not freed: the caller may be the unit's own Tick, which still holds a
    // reference to this record. ReleasePending finishes the work.
    store_.Retire(unit->Handle().index);
    pending_.push_back({UnitType::Enemy, enemy.w.arenaIndex});
}

// The same two steps as for a monster; the object stays in the scene until ReleaseBullet parks it.
void UnitManager::DestroyBulletInstance(BulletInstance& bullet) {
    UnitInstance* unit = store_.Get(bullet.w.unit);
    if (bullet.w.destroyed || !unit) return;
    Unregister(*unit);
    EraseHandle(bulletInstanceList, unit->Handle());
    if (CellGridManager* grid = host_->Grid()) grid->RemoveCellGridBullet(*unit);
    bullet.w.destroyed = true;
    store_.Retire(unit->Handle().index);
    pending_.push_back({UnitType::Bullet, bullet.w.arenaIndex});
}

// As for the other kinds, but with no grid to leave, since CreateItem enters none.
void UnitManager::DestroyItemInstance(ItemInstance& item) {
    UnitInstance* unit = store_.Get(item.w.unit);
    if (item.w.destroyed || !unit) return;
    Unregister(*unit);
    EraseHandle(itemInstanceList, unit->Handle());
    item.w.destroyed = true;
    store_.Retire(unit->Handle().index);
    pending_.push_back({UnitType::Item, item.w.arenaIndex});
}

// WrapperOf checks the record's kind, so at most one of the three tests succeeds. The hero,
// obstacles and stale handles give false and are left untouched.
bool UnitManager::DestroyUnit(UnitHandle h) {
    if (EnemyInstance* e = EnemyOf(h)) return DestroyEnemyInstance(*e), true;
    if (BulletInstance* b = BulletOf(h)) return DestroyBulletInstance(*b), true;
    if (ItemInstance* i = ItemOf(h)) return DestroyItemInstance(*i), true;
    return false;
}

void UnitManager::DestroyObject(UnitInstance& unit) {
    DestroyGameObject(unit.UnitSceneObject.Get());
    // With the handle cleared, HasObject is false, and the release functions then free the unit
    // instead of pooling it.
    unit.UnitSceneObject.Reset();
}

// Takes the object out of play but leaves its handle in the record, which is how the next life
// gets it back. PlaceObject undoes both variants: it sets the parent again and reactivates the
// object.
void UnitManager::ParkObject(UnitInstance& unit) {
    GameObject* object = unit.UnitSceneObject.Get();
    if (!object) return;
    if (engine::Transform* root = host_->RecyclePoolRoot()) object->transform()->SetParent(root, true);
    else object->SetActive(false);
}

// The second step for a monster. The record is reached by slot index, since it has been retired by
// now.
void UnitManager::ReleaseEnemy(EnemyInstance& enemy) {
    uint32_t slot = enemy.w.unit.index;
    UnitInstance& unit = store_.At(slot);
    // Must come first, while the object is still there to have its effects undone.
    enemy.DropPresentation(unit);
    if (engine::crowd::CrowdSimulator* crowd = host_->Crowd(); crowd && unit.sid != engine::crowd::kNoAgent)
        crowd->DeleteAgent(unit.sid);
    // Cleared even without a crowd, so that the record's next life does not begin with an agent
    // number of this one.
    unit.sid = engine::crowd::kNoAgent;
    if (unit.unitInstanceParam.monsterType == static_cast<int32_t>(MonsterType::Boss) || !unit.HasObject()) {
        // A boss's object is its own; a unit that never got one has nothing worth pooling either.
        DestroyObject(unit);
        store_.Free(slot);
        // Has to precede the reset on the next line, which wipes the arena index.
        enemies_.free.push_back(enemy.w.arenaIndex);
        enemy = EnemyInstance{};
        return;
    }
    ParkObject(unit);
    // The store slot is not freed: the pooled wrapper goes on owning its record until TakePooled
    // revives it.
    enemyRecyclePoolDic.Get(enemy.w.templateId).push_back(enemy.w.arenaIndex);
}

void UnitManager::ReleaseBullet(BulletInstance& bullet) {
    uint32_t slot = bullet.w.unit.index;
    UnitInstance& unit = store_.At(slot);
    // A bullet whose object never arrived has nothing to reuse, so its record and wrapper go back
    // to the store and the arena.
    if (!unit.HasObject()) {
        store_.Free(slot);
        bullets_.free.push_back(bullet.w.arenaIndex);
        bullet = BulletInstance{};
        return;
    }
    bullet.DropPresentation();
    ParkObject(unit);
    bulletRecyclePoolDic.Get(bullet.w.templateId).push_back(bullet.w.arenaIndex);
}

void UnitManager::ReleaseItem(ItemInstance& item) {
    uint32_t slot = item.w.unit.index;
    // Runs while the wrapper is still bound to its record. It has to bear a second call, because
    // ClearAllItem may already have made one for the same item.
    item.DestroyInstance(*this);
    DestroyObject(store_.At(slot));
    store_.Free(slot);
    items_.free.push_back(item.w.arenaIndex);
    item = ItemInstance{};
}

// Carries out the queued second steps. It is called around the passes and at the start of UnInit,
// not from within a unit's update.
void UnitManager::ReleasePending() {
    // By index: releasing never queues more, but stay safe if it ever does.
    for (size_t i = 0; i < pending_.size(); ++i) {
        // A copy, so that it stays valid if the queue should grow during the call.
        Pending p = pending_[i];
        switch (p.kind) {
            case UnitType::Enemy: ReleaseEnemy(*enemies_.all[p.arenaIndex]); break;
            case UnitType::Bullet: ReleaseBullet(*bullets_.all[p.arenaIndex]); break;
            case UnitType::Item: ReleaseItem(*items_.all[p.arenaIndex]); break;
            case UnitType::Obstacle: {
                ObstacleInstance& o = *obstacles_.all[p.arenaIndex];
                // Posts are not pooled: the object is destroyed, and the record and the wrapper
                // are free at once.
                DestroyObject(store_.At(o.w.unit.index));
                store_.Free(o.w.unit.index);
                obstacles_.free.push_back(p.arenaIndex);
                o = ObstacleInstance{};
                break;
            }
            default: break;
        }
    }
    pending_.clear();
}

// Sets flags only and spares bosses. The list is not changed while it is walked; removing the
// units is left to their own updates.
void UnitManager::KillAllEnemy(bool countsAsKill) {
    for (UnitHandle h : enemyInstanceList) {
        UnitInstance* unit = store_.Get(h);
        if (!unit || unit->unitInstanceParam.monsterType == static_cast<int32_t>(MonsterType::Boss)) continue;
        unit->isDeath = true;
        unit->isDeathCount = countsAsKill;
    }
}

// Takes the objects away but not the units: records, lists and tables stay as they are. The
// objectReleased flag makes a second call skip those already done.
void UnitManager::ClearAllEnemy() {
    for (UnitHandle h : enemyInstanceList) {
        EnemyInstance* e = EnemyOf(h);
        UnitInstance* unit = store_.Get(h);
        if (!e || !unit || e->w.objectReleased) continue;
        e->w.objectReleased = true;
        // A boss's object is not shared through the pool, here as in ReleaseEnemy.
        if (unit->unitInstanceParam.monsterType == static_cast<int32_t>(MonsterType::Boss)) DestroyObject(*unit);
        else ParkObject(*unit);
    }
}

void UnitManager::ClearAllBullet() {
    for (UnitHandle h : bulletInstanceList) {
        BulletInstance* b = BulletOf(h);
        UnitInstance* unit = store_.Get(h);
        if (!b || !unit || b->w.objectReleased) continue;
        b->w.objectReleased = true;
        // Done before parking, so that the object enters the pool without this life's
        // presentation.
        b->DropPresentation();
        ParkObject(*unit);
    }
}

void UnitManager::ClearAllItem() {
    for (UnitHandle h : itemInstanceList) {
        ItemInstance* it = ItemOf(h);
        UnitInstance* unit = store_.Get(h);
        // What a boss dropped stays in the scene and can still be picked up.
        if (!it || !unit || it->w.objectReleased || unit->unitInstanceParam.isBossDrop) continue;
        it->w.objectReleased = true;
        it->DestroyInstance(*this);
        DestroyObject(*unit);
    }
}

// --- lookups ------------------------------------------------------------------------------------------------------

const UnitManager::HandleList* UnitManager::GetUnitByType(UnitType type) const {
    // A type outside the table gives null; a known type without units gives an empty list.
    size_t i = TypeIndex(type);
    return i < unitTypeDic.size() ? &unitTypeDic[i] : nullptr;
}

UnitInstance* UnitManager::GetUnitByGuid(int32_t id) {
    const uint32_t* slot = unitGuidDic.Find(id);
    if (!slot) return nullptr;
    UnitInstance& unit = store_.At(*slot);
    // The table stores only a slot, and a slot can change hands, so the record must be live and
    // carry the id that was asked for.
    return store_.IsLive(unit.Handle()) && unit.Guid == id ? &unit : nullptr;
}

// Null means that no unit of the template was ever registered in this battle. The list belongs to
// the manager and changes as units come and go.
const UnitManager::HandleList* UnitManager::GetUnitByTemplateId(int32_t templateId) const {
    return templateIdDic.Find(templateId);
}

// Replaces the contents of out. A template id given twice adds its units twice.
void UnitManager::GetUnitByTemplateId(const std::vector<int32_t>& templateIds, HandleList& out) const {
    out.clear();
    for (int32_t id : templateIds)
        if (const HandleList* list = templateIdDic.Find(id)) out.insert(out.end(), list->begin(), list->end());
}

// Tests every registered unit, since there is no index by skill, and returns them grouped by type.
// The value -1 can match the hero, whose creation record carries it.
void UnitManager::GetUnitBySkillGuid(int32_t skillGuid, HandleList& out) const {
    out.clear();
    for (const HandleList& list : unitTypeDic)
        for (UnitHandle h : list)
            if (const UnitInstance* u = store_.Get(h); u && u->unitInstanceParam.skillGuid == skillGuid) out.push_back(h);
}

// Takes the id, not a handle. The entry is erased when the monster is destroyed, so one waiting in
// pending_ is no longer found.
EnemyInstance* UnitManager::GetEnemyInstance(int32_t id) {
    const uint32_t* at = enemyInstanceDic.Find(id);
    return at && *at < enemies_.all.size() ? enemies_.all[*at].get() : nullptr;
}

size_t UnitManager::EnemyPoolSize(int32_t templateId) const {
    const std::vector<uint32_t>* s = enemyRecyclePoolDic.Find(templateId);
    return s ? s->size() : 0;
}

size_t UnitManager::BulletPoolSize(int32_t templateId) const {
    const std::vector<uint32_t>* s = bulletRecyclePoolDic.Find(templateId);
    return s ? s->size() : 0;
}

// --- assets -------------------------------------------------------------------------------------------------------

std::string UnitManager::GetResourcePath(std::string_view resPath, UnitType type) {
    std::string_view format;
    switch (type) {
        case UnitType::Enemy:
        case UnitType::Bullet: format = bulletPath; break;
        case UnitType::Player: format = heroPath; break;
        case UnitType::Item: format = itemPath; break;
        case UnitType::Obstacle: format = obstaclePath; break;
        default: return {};
    }
    std::string out;
    // The format must contain the mark {0}, three characters long: "a/{0}/b" with the path "x"
    // becomes "a/x/b".
    size_t at = format.find("{0}");
    out.reserve(format.size() + resPath.size());
    out.append(format.substr(0, at)).append(resPath).append(format.substr(at + 3));
    return out;
}

// Loads an object that belongs to no unit; the receiver has to place it and later destroy it. The
// callback is not called when the row or the asset is missing, or when the battle has changed
// meanwhile.
void UnitManager::InitSceneObjectAsync(int32_t templateId, std::function<void(GameObject*)> callback) {
    ConfigRef<UnitConfigInfo> row = host_->GetUnitConfigInfo(templateId);
    if (!row) return;
    std::string address = GetResourcePath(row->resPath, static_cast<UnitType>(row->type));
    std::weak_ptr<bool> alive = alive_;
    uint64_t epoch = host_->Epoch();
    UnitHost* host = host_;
    host_->GetAsset(address, [alive, epoch, host, row, cb = std::move(callback)](std::shared_ptr<engine::TemplateAsset> asset) {
        // The order matters: the host is touched only once the manager is known to exist.
        if (alive.expired() || host->Epoch() != epoch) return;
        if (!asset) {
            Log::Error("EntityBase config id = {0}  resPath = {1} is not find", row->entityBase, row->resPath);
            return;
        }
        if (GameObject* object = asset->Instantiate(nullptr)) cb(object);
    });
}

void UnitManager::LoadObject(UnitType kind, uint32_t arenaIndex, UnitHandle h) {
    UnitInstance* unit = store_.Get(h);
    if (!unit || !unit->unitConfigInfo) return;
    ConfigRef<UnitConfigInfo> row = unit->unitConfigInfo;
    std::string address = GetResourcePath(row->resPath, static_cast<UnitType>(row->type));
    // The answer may come frames later: for a unit that is gone by then (the handle's generation
    // has moved on), a battle that ended or restarted (the epoch), or a manager that no longer
    // exists, nothing is instantiated.
    std::weak_ptr<bool> alive = alive_;
    uint64_t epoch = host_->Epoch();
    int32_t id = unit->Guid;
    host_->GetAsset(address, [this, alive, epoch, kind, arenaIndex, h, id, row](std::shared_ptr<engine::TemplateAsset> asset) {
        // Both later checks read through this, so the test for a living manager must stand first.
        if (alive.expired() || host_->Epoch() != epoch) return;
        const UnitInstance* target = store_.Get(h);
        // A second check beside the handle: the record must still carry the id the load was
        // started for.
        if (!target || target->Guid != id) return;
        if (!asset) {
            Log::Error("EntityBase config id = {0}  resPath = {1} is not find", row->entityBase, row->resPath);
            return;
        }
        GameObject* object = asset->Instantiate(nullptr);
        if (object) ObjectArrived(kind, arenaIndex, object);
    });
}

// Joins a new object to its unit and takes charge of it: from here on it is either attached or
// destroyed.
void UnitManager::ObjectArrived(UnitType kind, uint32_t arenaIndex, GameObject* object) {
    if (!object) return;
    UnitHandle h{};
    switch (kind) {
        case UnitType::Player: h = player_.w.unit; break;
        case UnitType::Enemy: h = arenaIndex < enemies_.all.size() ? enemies_.all[arenaIndex]->w.unit : UnitHandle{}; break;
        case UnitType::Bullet: h = arenaIndex < bullets_.all.size() ? bullets_.all[arenaIndex]->w.unit : UnitHandle{}; break;
        case UnitType::Item: h = arenaIndex < items_.all.size() ? items_.all[arenaIndex]->w.unit : UnitHandle{}; break;
        case UnitType::Obstacle: h = arenaIndex < obstacles_.all.size() ? obstacles_.all[arenaIndex]->w.unit : UnitHandle{}; break;
        default: break;
    }
    UnitInstance* unit = store_.Get(h);
    // The unit may have gone, or may already have an object; the newcomer would then have no
    // owner, so it is destroyed.
    if (!unit || unit->HasObject()) {
        DestroyGameObject(object);
        return;
    }
    if (kind == UnitType::Player) {
        player_.OnObjectArrived(*this, *object);
        return;
    }
    unit->UnitSceneObject = object;
    // The shapes are read once per object: a pooled object keeps the values and has no shapes left.
    unit->InitCollider();
    if (kind == UnitType::Item) {
        // An item places itself (its appear rules, the item root) and only then counts as placed.
        if (ItemInstance* item = ItemOf(h)) item->InitCallback(*this);
        return;
    }
    PlaceObject(*unit, *object, host_->MainRoot());
    // The callback comes after PlaceObject, so it finds the object under its parent with the
    // transform written.
    if (kind == UnitType::Bullet)
        if (BulletInstance* bullet = BulletOf(h)) bullet->InitCallback(*this);
    if (kind == UnitType::Obstacle)
        if (ObstacleInstance* obstacle = ObstacleOf(h)) obstacle->InitCallback(*this);
}

// Brings an object into play, whether new or from the pool, and marks the unit as initialised.
void UnitManager::PlaceObject(UnitInstance& unit, GameObject& object, engine::Transform* parent) {
    engine::Transform* t = object.transform();
    if (t->parent() != parent) t->SetParent(parent, false);
    if (!object.activeSelf()) object.SetActive(true);
    // A size that is not finite becomes 0, so no NaN gets into the scale.
    float s = std::isfinite(unit.initSize) ? unit.initSize : 0.0f;
    unit.goScale = {s, s, s};
    // Only the tilt is cleared; z keeps the heading the unit already has.
    unit.goEulerAngles.x = unit.goEulerAngles.y = 0;
    unit.isInitFinish = true;
    // A monster gets a crowd agent at its final position, and only if it has no valid one, so
    // placing it again does not add a second.
    if (unit.Type() == UnitType::Enemy)
        if (engine::crowd::CrowdSimulator* crowd = host_->Crowd(); crowd && !crowd->IsValid(unit.sid))
            unit.sid = crowd->AddAgent(unit.goPosition);
    // Last, so that the object shows the unit's own position, scale and rotation from the start.
    unit.SetTransform();
}

// --- pick-up effects ------------------------------------------------------------------------------------------------

void UnitManager::GetPickItemEffect(std::string_view name, std::function<void(GameObject*)> callback) {
    for (auto& [key, objects] : itemPickEffectDic) {
        if (key != name) continue;
        // Handles that died in the pool are dropped on the way. The object leaves the list before
        // the callback runs, and the function returns right after, so the callback may itself
        // recycle effects.
        while (!objects.empty()) {
            GameObject* object = objects.back().Get();
            objects.pop_back();
            // An object queued for destruction can still be reached until the frame ends, so a
            // non-null handle is not enough.
            if (object && !object->IsDestroyQueued()) {
                callback(object);
                return;
            }
        }
        break;
    }
    std::string address = std::string(otherPath).replace(std::string_view(otherPath).find("{0}"), 3, name);
    std::weak_ptr<bool> alive = alive_;
    uint64_t epoch = host_->Epoch();
    host_->GetAsset(address, [this, alive, epoch, cb = std::move(callback)](std::shared_ptr<engine::TemplateAsset> asset) {
        // A missing asset ends here without a message, and the callback is not called.
        if (alive.expired() || host_->Epoch() != epoch || !asset) return;
        if (GameObject* object = asset->Instantiate(host_->MainRoot())) cb(object);
    });
}

// Stores the effect under its name for GetPickItemEffect, which hands it out still inactive, so
// the receiver has to activate it.
void UnitManager::RecyclePickItemEffect(std::string_view name, GameObject* object) {
    if (!object) return;
    object->SetActive(false);
    for (auto& [key, objects] : itemPickEffectDic)
        if (key == name) {
            objects.emplace_back(object);
            return;
        }
    // Reached for the first effect of a name; later ones join its list above.
    itemPickEffectDic.emplace_back(std::string(name), std::vector<engine::Handle<GameObject>>{object});
}

}  // namespace horde::battle
