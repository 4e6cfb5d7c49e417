/*
 * Carries one battle from its script arguments to its teardown. Init reads either plain arguments
 * or a saved battle, finds the camera and the roots, then builds and initialises the sub-managers;
 * from then on Update drives the state machine, whose states call back into the frame steps here.
 * The flag initialised_ gates that work, and epoch_ marks which run an asynchronous answer belongs
 * to. Scripts may end the battle from inside a tick, so UnInit parks the sub-managers in retired_
 * and they are freed once frameDepth_ is back at 0. Progress is saved as one JSON text to two
 * places, and a resume picks between those two copies.
 */
#include "battle/BattleManager.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleModule.h"
#include "battle/FragmentManager.h"
#include "battle/GameLevelCall.h"
#include "battle/JumpNumberManager.h"
#include "battle/LevelManager.h"
#include "battle/units/SkillManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

using GameFramework::Log;
using script::LuaManager;
namespace GL = script::GameLevelUtils;

namespace {

// Set by Awake and cleared only by the object it points to, so the late destruction of an older
// battle does not wipe out a newer one.
BattleManager* gInstance = nullptr;
// The hook lives in a function so that it is constructed on first use, whatever the order in which
// static objects start up.
BattleManager::TraceHook& TraceHookSlot() {
    static BattleManager::TraceHook hook;
    return hook;
}

// Keeps NaN and infinity out of the axes and view sizes, where they would spoil later comparisons
// and products.
float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

constexpr int32_t kDefaultHeroId = 1001;  // a hero id of 0 or less


// Reads of the argument table: an absent or mistyped value keeps the default.
lua::LuaValue ReadValue(const lua::LuaTable& table, const char* key) {
    // The empty value returned here holds no type, so the typed reads below fall through to their
    // defaults: false, 0 or an empty text.
    if (table.IsNil() || !table.State()) return {};
    try {
        // The read can throw; the error is logged and the argument counts as absent, so one bad
        // entry does not stop the start of the battle.
        return table.Get<lua::LuaValue>(key);
    } catch (const std::exception& e) {
        Log::Error("BattleManager: argument {0} unreadable: {1}", key, e.what());
        return {};
    }
}

bool ReadBool(const lua::LuaTable& table, const char* key) {
    const lua::LuaValue v = ReadValue(table, key);
    const bool* b = v.TryGet<bool>();
    // Only a real boolean true counts; a value of another type, such as the number 1, reads as
    // false.
    return b && *b;
}

int32_t ReadInt(const lua::LuaTable& table, const char* key) {
    const lua::LuaValue v = ReadValue(table, key);
    // Lua keeps whole numbers and floats apart, so both are tried. A whole number beyond 32 bits
    // reads as 0 instead of wrapping: 4294967297 would otherwise become 1.
    if (const lua_Integer* i = v.TryGet<lua_Integer>()) {
        if (*i < INT32_MIN || *i > INT32_MAX) return 0;
        return static_cast<int32_t>(*i);
    }
    if (const double* d = v.TryGet<double>()) {
        // A NaN or an out-of-range number must not be converted (undefined): it reads as 0.
        if (!(*d >= INT32_MIN && *d <= INT32_MAX)) return 0;
        // The fraction is cut toward zero: 3.9 gives 3 and -3.9 gives -3.
        return static_cast<int32_t>(*d);
    }
    return 0;
}

std::string ReadText(const lua::LuaTable& table, const char* key) {
    const lua::LuaValue v = ReadValue(table, key);
    const std::string* s = v.TryGet<std::string>();
    return s ? *s : std::string();
}

// Tests the direct children before descending, so a near match wins over a deeper one of the same
// name. Below that, the first child's whole subtree is searched before the second child's. The
// root's own name is not tested.
engine::Transform* FindDeep(engine::Transform* root, std::string_view name) {
    if (!root) return nullptr;
    for (engine::Transform* child : root->children()) {
        if (child->gameObject()->GetName() == name) return child;
    }
    for (engine::Transform* child : root->children()) {
        if (engine::Transform* found = FindDeep(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

// Holds the sub-managers between their UnInit and their destruction. The two Owned members start
// with a null deleter, which is harmless while they are empty; the move in RetireSubManagers
// brings the real deleter along.
struct BattleManager::Retired {
    std::unique_ptr<LevelManager> level;
    std::unique_ptr<SkillManager> skill;
    Owned<UnitManager> unit{nullptr, nullptr};
    std::unique_ptr<JumpNumberManager> jumpNumber;
    Owned<CellGridManager> cellGrid{nullptr, nullptr};
    std::unique_ptr<FragmentManager> fragment;
};

// A frame's work on the stack: sub-managers retired meanwhile are freed when the outermost ends.
class FrameScope {
public:
    // Only counts the nesting. Freeing is left to a DropRetired call made after the scope has
    // closed, because at a depth above 0 that call does nothing.
    explicit FrameScope(int& depth) : depth_(depth) { ++depth_; }
    ~FrameScope() { --depth_; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    int& depth_;
};

BattleManager::BattleManager() = default;

// Only the base is copied. The members take their declared defaults, so the copy has no
// sub-managers, epoch 0 and initialised_ false until its own Init.
BattleManager::BattleManager(const BattleManager& other) : engine::Cloneable<BattleManager>(other) {}

BattleManager::~BattleManager() {
    // Repeats the test of OnDestroy for an object that is deleted without that hook having run;
    // otherwise Instance would return a dangling pointer.
    if (gInstance == this) gInstance = nullptr;
}

BattleManager* BattleManager::Instance() { return gInstance; }

void BattleManager::SetTraceHook(TraceHook hook) { TraceHookSlot() = std::move(hook); }

void BattleManager::Trace(const char* step) {
    // Calling an empty std::function throws, so an unset hook is tested for first; setting an
    // empty hook turns tracing off.
    if (const TraceHook& hook = TraceHookSlot()) hook(step);
}

// ---------------------------------------------------------------------------------------------
void BattleManager::Awake() {
    // The newest battle is the live one; an older one still waiting for its destruction (a reset)
    // no longer answers as Instance.
    gInstance = this;
}

void BattleManager::OnDestroy() {
    UnInit();
    // UnInit returns early when the battle has already ended, so whatever an earlier end left in
    // retired_ has to be dropped separately.
    DropRetired();
    if (gInstance == this) gInstance = nullptr;
}

void BattleManager::Update() {
    if (frameDepth_ == 0) DropRetired();  // what a late frame or a callback retired since
    // After a refused Init the state machine exists but initialised_ is false, so this test is
    // what keeps such a battle from ticking.
    if (!initialised_ || !stateMachine_) return;
    {
        // The inner block closes the scope before the last DropRetired. When a script ends the
        // battle inside this tick, depth is 1 and UnInit only parks the managers; depth then falls
        // to 0 and they are freed below, with none of their code left on the stack.
        FrameScope scope(frameDepth_);
        stateMachine_->Update(world()->time().deltaTime);
    }
    if (frameDepth_ == 0) DropRetired();
}

void BattleManager::LateUpdate() {
    if (!initialised_) return;
    // Nothing is dropped at the end of this method: what the camera work retires waits for the
    // start of the next Update.
    FrameScope scope(frameDepth_);
    if (HeroAlive()) CameraMove();
}

// ---------------------------------------------------------------------------------------------
void BattleManager::Init(const lua::LuaTable& luaTable, std::shared_ptr<TableManager> tabMgr) {
    if (initialised_) UnInit();
    DropRetired();
    // Raised here even if UnInit has just raised it, so a first Init gives epoch 1 and a restart
    // gives 3. Requests made before either step no longer match.
    ++epoch_;
    Log::Info("BattleManager:Init");
    // A new machine for each start, so a result such as Over from the previous run does not carry
    // over.
    stateMachine_ = std::make_unique<BattleStateMachine>(*this);
    stateMachine_->ChangeState(BattleStateMachine::StateType::Init, true);
    tableMgr_ = std::move(tabMgr);
    // ReadArchives dereferences tableMgr_ without a test, so the pointer must be set before the
    // arguments are read.
    if (!tableMgr_) {
        Log::Error("BattleManager: no battle tables; the battle runs on empty ones");
        tableMgr_ = std::make_shared<TableManager>();
    }

    crowd_.Clear();
    // The simulator's step is fixed here; StepCrowd passes it no frame time.
    crowd_.SetTimeStep(0.25f);
    crowd_.SetAgentDefaults({.neighborDist = 1.0f,
                             .maxNeighbors = 5,
                             .timeHorizon = 1.0f,
                             .timeHorizonObst = 1.0f,
                             .radius = 0.3f,
                             .maxSpeed = 1.0f,
                             .velocity = {0, 0}});

    ResetProgress();  // a fresh battle owes nothing; a resumed one restores its progress below
    if (!ReadArguments(luaTable)) {
        // No sub-manager exists and nothing ticks; the ready callback is never called.
        hasArchives = false;
        return;
    }
    // The camera and roots are looked up before the sub-managers are created, so their getters can
    // already answer during the managers' Init.
    FindCamera();
    FindRoots();
    heroForwardNormalized = {1, 0};
    // Must be set before the managers are initialised: while it is false, GetAsset does not cache
    // what it loads and drops asynchronous answers.
    initialised_ = true;

    // Has to fill the manager pointers, because the Init calls below use them without a test.
    CreateSubManagers();
    Trace("init fragments");
    fragmentMgr_->Init();
    Trace("init jump numbers");
    jumpNumberMgr_->Init();
    Trace("init cell grid");
    InitGrid();
    Trace("init level");
    levelMgr_->Init();
    Trace("init units");
    InitUnits();
    // UnInit has moved the managers out by then, so skillMgr_ would be null on the next step.
    if (!initialised_) return;  // the hero's load answered at once and a script ended the battle
    Trace("init skills");
    skillMgr_->Init();

    // Needs the level manager and the level number, which for a resumed battle is the saved one,
    // so the view opens at the size for that level.
    ChangeCameraSize();
    if (ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig()) CallScript(GL::playSound, level->soundBgm);
    crowd_.ProcessObstacles();
}

bool BattleManager::ReadArguments(const lua::LuaTable& luaTable) {
    // Read first because HasArchives combines this flag with the editor mode. The earlier run's
    // save is then cleared, so a fresh battle cannot answer with it.
    hasArchives = ReadBool(luaTable, "hasArchives");
    archives_.reset();
    savedHero_ = {};
    // A skill-editor battle never resumes: it reads the plain arguments.
    if (HasArchives()) return ReadArchives(luaTable);
    curGameLevelId = ReadInt(luaTable, "gameLevelId");
    HeroId = ReadInt(luaTable, "heroId");
    baseHp = ReadInt(luaTable, "baseHp");
    baseAttack = ReadInt(luaTable, "baseAttack");
    handEquip = ReadText(luaTable, "handEquip");
    isHandRight = ReadBool(luaTable, "isHandRight");
    // Cleared before the read, so a missing or mistyped list leaves no skills from an earlier run.
    skillIdList.clear();
    const lua::LuaValue skills = ReadValue(luaTable, "skillIds");
    if (const lua::LuaTable* list = skills.TryGet<lua::LuaTable>()) skillIdList = TableManager::TransferLuaTableToIntList(*list);
    // Both counts start at 0, so an unknown level offers no revival. The battle still starts in
    // that case; only an unusable saved battle makes this method return false.
    RebirthCount = 0;
    AdRebirthCount = 0;
    if (ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig()) {
        RebirthCount = level->resurrectionCount;
        AdRebirthCount = level->adResurrectionCount;
    } else {
        Log::Error("BattleManager: no GameLevel row {0}", curGameLevelId);
    }
    return true;
}

bool BattleManager::ReadArchives(const lua::LuaTable& luaTable) {
    // The argument's copy (the scripts') and the stored one: either may be missing or damaged (a
    // file the player can edit); the one that parses is used, the stored one when both parse and
    // it is further along.
    const std::string argText = ReadText(luaTable, "archivesData");
    engine::Outcome<BattleArchives> fromArgs = argText.empty() ? engine::Outcome<BattleArchives>(engine::Failure{"no archivesData"})
                                                               : BattleArchives::Parse(argText);
    std::string storedText;
    // A storage call that throws leaves storedText empty and is then treated as nothing stored, so
    // the argument's copy can still be used.
    try {
        storedText = LuaManager::CallLuaFunc<std::string>(script::StorageUtils::Table, script::StorageUtils::getString,
                                                          script::StorageUtils::BattleArchivesKey);
    } catch (const std::exception& e) {
        Log::Exception("StorageUtils.getString failed: {0}", e.what());
    }
    engine::Outcome<BattleArchives> stored = storedText.empty() ? engine::Outcome<BattleArchives>(engine::Failure{"nothing stored"})
                                                                : BattleArchives::Parse(storedText);
    if (!fromArgs && !storedText.empty() && !stored) {
        Log::Error("BattleManager: neither saved battle can be read (argument: {0}; stored: {1}); the battle does not start",
                   fromArgs.error(), stored.error());
        return false;
    }
    if (!fromArgs && !stored) {
        Log::Error("BattleManager: the saved battle cannot be read ({0}); the battle does not start", fromArgs.error());
        return false;
    }
    if (!fromArgs) Log::Error("BattleManager: the argument's saved battle is unusable ({0}); the stored one is used", fromArgs.error());
    if (fromArgs && !storedText.empty() && !stored)
        Log::Error("BattleManager: the stored saved battle is unusable ({0}); the argument's is used", stored.error());
    // With both copies readable the later battle time wins: argument 120 and stored 150 takes the
    // stored one, while 150 and 150 keeps the argument's.
    const bool useStored = stored && (!fromArgs || stored.value().curTime > fromArgs.value().curTime);
    // The value taken here exists in both cases. If the argument's copy failed, the returns above
    // guarantee a readable stored one, and useStored is then true.
    BattleArchives chosen = useStored ? std::move(stored).value() : std::move(fromArgs).value();

    const TableManager& tables = *tableMgr_;
    // An id of 0 or less is checked against the default hero's row, but the save keeps its own id
    // and ApplyArchives passes that on unchanged.
    const int32_t heroRow = chosen.heroId <= 0 ? kDefaultHeroId : chosen.heroId;
    if (!tables.GetLevelConfigInfo(chosen.curGameLevel)) {
        Log::Error("BattleManager: the saved battle names no known GameLevel ({0}); the battle does not start", chosen.curGameLevel);
        return false;
    }
    if (!tables.GetHeroConfigInfo(heroRow)) {
        Log::Error("BattleManager: the saved battle names no known Hero ({0}); the battle does not start", chosen.heroId);
        return false;
    }
    // Applied only after both table checks, so a refused save changes none of the battle's fields.
    // It must also come before the move on the next line, which empties the lists in chosen.
    ApplyArchives(chosen);
    archives_ = std::make_unique<BattleArchives>(std::move(chosen));
    Log::Info("BattleManager: resumed at {0} ({1} copy)", LevelManager::FormatTime(archives_->curTime),
              useStored ? "stored" : "argument");
    return true;
}

// Runs after ResetProgress in Init, so the level, experience, rewards and damage restored here
// stand. A save without a weapon name gives an empty handEquip, and a negative saved health such
// as -5 is held as 0.
void BattleManager::ApplyArchives(const BattleArchives& a) {
    curGameLevelId = a.curGameLevel;
    HeroId = a.heroId;
    baseHp = a.baseHp;
    baseAttack = a.baseAttack;
    handEquip = a.weaponName.value_or(std::string());
    isHandRight = a.isHandRight;
    curLevel = a.curLevel;
    curExp = a.curExp;
    // The revivals left come from the save, not from the level row.
    RebirthCount = a.rebirthCount;
    AdRebirthCount = a.adRebirthCount;
    killMonsterCount = a.killMonsterCount;
    skillIdList = a.skillIdList;
    rewardDic = a.rewardDic;
    damageDic = a.skillDamageDic;
    savedHero_ = HeroSave{.skillIds = a.skillIdList,
                          .curReRandomCount = a.curReRandomCount,
                          .curFreeRandomCount = a.curFreeRandomCount,
                          .curHp = std::max(a.curHp, 0)};
}

bool BattleManager::HasArchives() const { return hasArchives && !BattleModule::Instance().IsSkillEditor(); }

const BattleArchives* BattleManager::GetBattleArchives() const {
    return HasArchives() ? archives_.get() : nullptr;
}

// Points to a member, not to a copy: UnInit and a new Init overwrite what the caller sees through
// it.
const HeroSave* BattleManager::SavedHero() const { return GetBattleArchives() ? &savedHero_ : nullptr; }

void BattleManager::ArchivesProgress() {
    if (BattleModule::Instance().IsSkillEditor() || !initialised_) return;
    if (IsGameOver()) {
        // A finished battle (won, or lost with no revival) must never come back as resumable.
        Log::Info("BattleManager: the battle is over; nothing is saved");
        return;
    }
    // The text is built once, before the scripts run, so both places receive the same state. A
    // failure in storage is logged and the battle goes on.
    const std::string json = BattleArchives::BattleJson(*this);
    CallScript(GL::recordArchivesData, json);
    try {
        LuaManager::CallLuaFunc(script::StorageUtils::Table, script::StorageUtils::setString,
                                script::StorageUtils::BattleArchivesKey, json);
    } catch (const std::exception& e) {
        Log::Exception("StorageUtils.setString failed: {0}", e.what());
    }
}

void BattleManager::FindCamera() {
    battleCamera_.Reset();
    cameraParent_.Reset();
    std::vector<engine::Camera*> cameras;
    gameObject()->GetComponentsInChildren<engine::Camera>(cameras, true);
    engine::Camera* camera = nullptr;
    // A camera named "BattleCamera" is preferred; without one the first camera found is taken.
    for (engine::Camera* c : cameras) {
        if (c->gameObject()->GetName() == "BattleCamera") {
            camera = c;
            break;
        }
    }
    if (!camera && !cameras.empty()) camera = cameras.front();
    if (!camera) {
        Log::Error("BattleManager: the battle scene has no camera; the view is empty");
        // With both halves at 0 IsInScreen accepts nothing but the exact centre point.
        WorldViewWidthHalf = WorldViewHeightHalf = 0;
        return;
    }
    battleCamera_ = camera;
    cameraParent_ = camera->transform()->parent();

    if (engine::GameObject* main = world()->Find("CameraMain")) {
        if (engine::Camera* sceneCamera = main->GetComponent<engine::Camera>()) {
            sceneCamera->InsertIntoStack(0, camera);
            // Remembered so that UnInit can take the battle camera off the same stack again.
            sceneCamera_ = sceneCamera;
        }
    }
    if (!sceneCamera_) Log::Warning("BattleManager: no scene camera \"CameraMain\" to stack the battle camera on");

    // The world position of the screen's far corner is used directly as the half extents, with no
    // camera position subtracted. This relies on the camera being centred on the world origin at
    // its starting size; later sizes are covered by screenRate.
    const engine::Vector3 corner = camera->ScreenToWorldPoint(
        {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()), 0});
    WorldViewWidthHalf = FiniteOrZero(corner.x);
    WorldViewHeightHalf = FiniteOrZero(corner.y);
}

// A root that is not found leaves an empty handle, and its getter then answers null.
void BattleManager::FindRoots() {
    engine::Transform* root = transform();
    mainRoot_ = FindDeep(root, "MainRoot");
    itemRoot_ = FindDeep(root, "ItemRoot");
    bulletRoot_ = FindDeep(root, "BulletRoot");
    jumpNumberRoot_ = FindDeep(root, "JumpNumberRoot");
    recyclePoolRoot_ = FindDeep(root, "RecyclePoolRoot");
    bgRoot_ = FindDeep(root, "BgRoot");
    if (engine::Transform* pool = recyclePoolRoot_.Get()) pool->gameObject()->SetActive(false);
    if (!mainRoot_) Log::Warning("BattleManager: the battle scene has no MainRoot");
}

// The state machine and the tables are kept, because a state may be on the stack when a script
// ends the battle. State questions therefore still get the last state after the end.
void BattleManager::UnInit() {
    if (!initialised_) return;
    Log::Info("BattleManager:UnInit");
    // Cleared before the managers are torn down, so a script that ends the battle again during
    // their UnInit returns at once.
    initialised_ = false;
    ++epoch_;  // answers still due to this battle are dropped
    crowd_.Clear();
    curLevel = 0;
    curExp = 0;
    curArchivesTime = 0;
    IsPass = false;
    ChooseDropList.clear();
    archives_.reset();
    savedHero_ = {};
    RetireSubManagers();
    // Cleared after the managers' UnInit, and with initialised_ already false GetAsset cannot
    // refill it.
    resourceDic_.clear();
    if (engine::Camera* sceneCamera = sceneCamera_.Get()) sceneCamera->RemoveFromStack(battleCamera_.Get());
    sceneCamera_.Reset();
    if (frameDepth_ == 0) DropRetired();
}

// Each manager is uninitialised while its own pointer is still set, then moved out before the next
// one is. During the skill manager's UnInit, for example, LevelMgr already answers null.
void BattleManager::RetireSubManagers() {
    if (!retired_) retired_ = std::make_unique<Retired>();
    // In the teardown order: level, skills, units, damage numbers, cell grid, fragments.
    if (levelMgr_) levelMgr_->UnInit();
    retired_->level = std::move(levelMgr_);
    if (skillMgr_) skillMgr_->UnInit();
    retired_->skill = std::move(skillMgr_);
    UnInitUnits();
    retired_->unit = std::move(unitMgr_);
    if (jumpNumberMgr_) jumpNumberMgr_->UnInit();
    retired_->jumpNumber = std::move(jumpNumberMgr_);
    UnInitGrid();
    retired_->cellGrid = std::move(cellGridMgr_);
    if (fragmentMgr_) fragmentMgr_->UnInit();
    retired_->fragment = std::move(fragmentMgr_);
}

void BattleManager::DropRetired() {
    if (frameDepth_ == 0) retired_.reset();
}

ConfigRef<LevelBaseConfigInfo> BattleManager::CurLevelConfig() const {
    return tableMgr_ ? tableMgr_->GetLevelConfigInfo(curGameLevelId) : nullptr;
}

// ---------------------------------------------------------------------------------------------
BattleStateMachine::StateType BattleManager::CurrentState() const {
    return stateMachine_ ? stateMachine_->CurrentType() : BattleStateMachine::StateType::None;
}

bool BattleManager::IsPauseState() const { return CurrentState() == BattleStateMachine::StateType::Pause; }
bool BattleManager::IsGameOver() const { return CurrentState() == BattleStateMachine::StateType::Over; }
bool BattleManager::GetIsBossTime() const { return CurrentState() == BattleStateMachine::StateType::Boss; }

void BattleManager::CheckTransition() {
    // levelMgr_ is null once the battle has ended, so a late request changes nothing.
    if (!stateMachine_ || !levelMgr_) return;
    using S = BattleStateMachine::StateType;
    switch (CurrentState()) {
        case S::Init:
        case S::Pause:
        case S::Pick:
            // A pause or a pick made during a boss fight leads back to Boss as long as curBossList
            // has entries; otherwise the battle goes on in Doing.
            stateMachine_->ChangeState(levelMgr_->curBossList.empty() ? S::Doing : S::Boss);
            break;
        case S::Boss:
            // Called in Boss, this either wins the battle, when the bosses are all dead, or opens
            // a pick. Doing and Over are left as they are.
            if (levelMgr_->IsKillAllBoss()) ChangeToOverState(true);
            else stateMachine_->ChangeState(S::Pick);
            break;
        default:
            break;
    }
}

void BattleManager::ChangeToBossState() {
    if (stateMachine_) stateMachine_->ChangeState(BattleStateMachine::StateType::Boss);
}

void BattleManager::ChangeToPauseState() {
    if (stateMachine_) stateMachine_->ChangeState(BattleStateMachine::StateType::Pause);
}

void BattleManager::ChangeToOverState(bool pass) {
    if (!stateMachine_) return;
    // A finished battle keeps its result: a defeat reported during the victory wait must not
    // turn the victory into nothing.
    if (IsGameOver()) return;
    // Set before the change of state, so the result is already in place when Over is entered.
    IsPass = pass;
    stateMachine_->ChangeState(BattleStateMachine::StateType::Over);
}

void BattleManager::ReportGameOver(bool won) { CallScript(GL::gameOver, won); }

void BattleManager::InitFinish() {
    if (!initialised_) return;
    // A battle already paused keeps its pause; a transition here would lead it straight out again.
    if (!IsPauseState()) {
        // A battle saved at the moment of death: the hero's death flow runs at once.
        if (!CheckPlayerDeath()) CheckTransition();
    }
    // The death flow may have let the scripts end the battle.
    if (!initialised_) return;
    // A resumed battle is already saved.
    if (!HasArchives()) ArchivesProgress();
    // Comes last, so the ready callback finds the first transition and the first save already
    // done.
    BattleModule::Instance().InitFinish();
}

void BattleManager::OnHeroDeath() {
    if (!initialised_) return;
    // A hero who falls during the victory wait neither loses the won battle nor is offered a revival.
    if (IsGameOver()) return;
    // Saved before the state changes: once the battle is Over, ArchivesProgress would write
    // nothing. A player who leaves during the revival offer can then resume at the moment of
    // death.
    if (RebirthCount > 0 || AdRebirthCount > 0) ArchivesProgress();
    if ((RebirthCount > 0 || AdRebirthCount > 0) && CallScript<bool>(GL::getIsPassGuideStage)) {
        // The pause is entered before the view opens, so the scripts find the battle paused. One
        // revival of either kind is enough to get here.
        ChangeToPauseState();
        CallScript(GL::openResurrectionView);
        return;
    }
    ChangeToOverState(false);
}

// ---------------------------------------------------------------------------------------------
void BattleManager::StepCrowd() {
    Trace("crowd");
    // An empty crowd has nothing to move (and the simulator's grid is not built for it).
    if (crowd_.AgentCount() > 0) crowd_.Step();
}

void BattleManager::SetHeading(float h, float v) {
    if (h == 0 && v == 0) return;  // a released stick keeps the last heading
    const float length = std::hypot(h, v);  // no overflow for huge axes from a script
    // Scales the heading to length 1: axes 3 and 4 have length 5 and give 0.6 and 0.8. A length
    // too small to divide by gives a zero heading.
    heroForwardNormalized = length > 0.00001f ? engine::Vector2{h / length, v / length} : engine::Vector2{0, 0};
}

void BattleManager::SetHV(float h, float v) {
    h = FiniteOrZero(h);
    v = FiniteOrZero(v);
    // While the stick is off centre, ReadInputAxes leaves H and V alone; a call with 0, 0 hands
    // control back to the input axes.
    IsJoysticks = h != 0 || v != 0;
    H = h;
    V = v;
    SetHeading(h, v);
}

void BattleManager::ReadInputAxes() {
    Trace("input");
    if (IsJoysticks) return;
    H = FiniteOrZero(engine::Input::GetAxis("Horizontal"));
    V = FiniteOrZero(engine::Input::GetAxis("Vertical"));
    SetHeading(H, V);
}

void BattleManager::TickSaveTimer(float deltaTime) {
    Trace("save");
    const float interval = tableMgr_ ? static_cast<float>(tableMgr_->archivesInterval) : 0.0f;
    if (interval <= 0) {
        // Without an interval every frame would save (a storage write each frame): no periodic save.
        if (!warnedNoInterval_) Log::Warning("BattleManager: archivesInterval {0} is not positive; no periodic save", interval);
        warnedNoInterval_ = true;
        return;
    }
    // The call that reaches the interval only adds time; the next one saves. With an interval of 5
    // and the timer at 4.9, a step of 0.2 gives 5.1 and returns, then the following call resets to
    // 0 and saves.
    if (curArchivesTime < interval) {
        // A NaN or infinite step would end the wait at once and a negative one would lengthen it,
        // so neither is added.
        if (std::isfinite(deltaTime) && deltaTime > 0) curArchivesTime += deltaTime;
        return;
    }
    curArchivesTime = 0;
    ArchivesProgress();
}

void BattleManager::TickSkills(float deltaTime) {
    Trace("skills");
    if (skillMgr_) skillMgr_->Tick(deltaTime);
}

void BattleManager::TickLevel(float deltaTime) {
    Trace("level");
    if (levelMgr_) levelMgr_->Tick(deltaTime);
}

void BattleManager::TickSoundTimers(float deltaTime) {
    Trace("sounds");
    // The countdown stops just below 0 instead of running on: 0.01 less 0.016 gives -0.006, and
    // the timer stays there until a sound sets it again.
    if (curMonsterHitTime >= 0) curMonsterHitTime -= deltaTime;
    if (curAddCoinSoundTime >= 0) curAddCoinSoundTime -= deltaTime;
}

void BattleManager::PlayMonsterHitSound() {
    // Hits that follow a sound within monsterHitInterval stay silent, so a crowd hit together
    // gives one sound. The timer starts at 0, which lets the first hit through.
    if (curMonsterHitTime > 0) return;
    curMonsterHitTime = tableMgr_ ? tableMgr_->monsterHitInterval : 0;
    CallScript(GL::playSound, tableMgr_ ? tableMgr_->monsterHitSound : 0);
}

void BattleManager::AddKillMonsterCount() {
    // Counted before the script call, so a script that asks for the count gets the new one.
    ++killMonsterCount;
    CallScript(GL::refreshMonster);
}

// ---------------------------------------------------------------------------------------------
void BattleManager::ApplyCameraSize(float size) {
    // A refused size leaves both the camera and screenRate as they were, so the two keep matching.
    if (!std::isfinite(size) || size <= 0) {
        Log::Error("BattleManager: camera size {0} refused", size);
        return;
    }
    if (engine::Camera* camera = battleCamera_.Get()) camera->SetOrthographicSize(size);
    // The factor is 1 / kBaseCameraSize: size 8 gives rate 1 and size 12 gives 1.5, which widens
    // the half extents used by IsInScreen in step with the camera.
    screenRate = size * 0.125f;
}

void BattleManager::ChangeCameraSize() {
    if (!levelMgr_ || !levelMgr_->IsChangeCameraSize() || !tableMgr_) return;
    const FloatListList& sizes = tableMgr_->cameraSizes;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const FloatList& entry = sizes[i];
        if (entry.size() < 2) continue;  // a malformed pair has no size to give
        // The last entry is applied without testing its level. With {1, 8}, {10, 10}, {20, 12},
        // level 12 gets size 10 and level 25 gets 12. A level below the first threshold would also
        // end up here, so the first threshold must not lie above the starting level.
        if (i + 1 == sizes.size()) {
            ApplyCameraSize(entry[1]);
            return;
        }
        const FloatList& next = sizes[i + 1];
        // An empty next entry counts as level 0, so the range test fails and the current entry is
        // passed over.
        const float nextLevel = next.empty() ? 0.0f : next[0];
        if (entry[0] <= static_cast<float>(curLevel) && nextLevel > static_cast<float>(curLevel)) {
            ApplyCameraSize(entry[1]);
            return;
        }
    }
}

void BattleManager::ChangeTimeCameraSize(float deltaTime) {
    Trace("time camera");
    if (!levelMgr_ || !levelMgr_->IsChangeCameraSize() || !tableMgr_) return;
    if (changeCameraSizeInterval > 0) {
        changeCameraSizeInterval -= deltaTime;
        return;
    }
    changeCameraSizeInterval = kCameraSizeCheckInterval;
    const float now = levelMgr_->curTime;
    for (const FloatList& entry : tableMgr_->timeCameraSize) {
        if (entry.size() < 2) continue;
        // Compares against the level's clock: an entry {60, 10} sets size 10 between 60 and 60.3
        // seconds. The first match in table order ends the search.
        if (entry[0] <= now && now <= entry[0] + kTimeCameraWindow) {
            ApplyCameraSize(entry[1]);
            return;
        }
    }
}

bool BattleManager::IsInScreen(float x, float y) const {
    const engine::Transform* rig = cameraParent_.Get();
    // The view is centred on the camera's parent, or on the origin without one. Points on the edge
    // count as inside: centre 10 and a scaled half width of 4.5 accept x from 5.5 to 14.5.
    const engine::Vector3 centre = rig ? rig->position() : engine::Vector3{};
    return std::fabs(x - centre.x) <= WorldViewWidthHalf * screenRate &&
           std::fabs(y - centre.y) <= WorldViewHeightHalf * screenRate;
}

// These getters look the object up through its handle at each call, so the answer can turn null
// and should be tested before use.
engine::Camera* BattleManager::BattleCamera() const { return battleCamera_.Get(); }
engine::Transform* BattleManager::CameraParentTransform() const { return cameraParent_.Get(); }
engine::Transform* BattleManager::MainRoot() const { return mainRoot_.Get(); }
engine::Transform* BattleManager::ItemRoot() const { return itemRoot_.Get(); }
engine::Transform* BattleManager::BulletRoot() const { return bulletRoot_.Get(); }
engine::Transform* BattleManager::JumpNumberRoot() const { return jumpNumberRoot_.Get(); }
engine::Transform* BattleManager::RecyclePoolRoot() const { return recyclePoolRoot_.Get(); }
engine::Transform* BattleManager::BgRoot() const { return bgRoot_.Get(); }

engine::Vector3 BattleManager::GetRectPos(engine::Vector2 rectSize, engine::Vector3 worldPos) const {
    const engine::Camera* camera = battleCamera_.Get();
    if (!camera) return {};
    const engine::Vector3 viewport = camera->WorldToViewportPoint(worldPos);
    // A rectangle of 1080 by 1920 and a viewport point of 0.5, 0.25 give 540, 480. Nothing is
    // clamped, so a point outside the view gives a position outside the rectangle.
    return {FiniteOrZero(viewport.x * rectSize.x), FiniteOrZero(viewport.y * rectSize.y), 0};
}

engine::Vector3 BattleManager::GetPlayerBloodPos(engine::Vector2 rectSize) const {
    return GetRectPos(rectSize, HeroPosition());
}

// ---------------------------------------------------------------------------------------------
std::shared_ptr<engine::TemplateAsset> BattleManager::GetAsset(std::string_view address) {
    const std::string key(address);
    if (auto it = resourceDic_.find(key); it != resourceDic_.end()) return it->second;
    std::shared_ptr<engine::TemplateAsset> asset = BattleModule::Instance().AssetLoader().LoadPrefabAssetSync(address);
    // A failed load is not cached, so the next request for the same address tries again.
    if (!asset) {
        Log::Error("BattleManager: asset {0} did not load", key);
        return nullptr;
    }
    // Outside a running battle the asset is returned but not cached, since no UnInit would clear
    // it until another battle had run.
    if (initialised_) resourceDic_.emplace(key, asset);
    return asset;
}

void BattleManager::GetAsset(std::string_view address, AssetCallback callback) {
    const std::string key(address);
    if (auto it = resourceDic_.find(key); it != resourceDic_.end()) {
        // The callback runs before this call returns, so a caller must have its own state ready
        // beforehand.
        if (callback) callback(it->second);
        return;
    }
    // A handle instead of this, because the object may be destroyed before the load answers. The
    // key is captured as an owned string for the same reason: the caller's text may be gone by
    // then.
    engine::Handle<BattleManager> self(this);
    BattleModule::Instance().AssetLoader().LoadPrefabAsset(
        address, [self, epoch = epoch_, key, callback = std::move(callback)](std::shared_ptr<engine::TemplateAsset> prefab,
                                                                             const std::string& error) {
            BattleManager* battle = self.Get();
            // The battle ended, restarted or was destroyed meanwhile: the answer is for nobody.
            if (!battle || battle->epoch_ != epoch || !battle->initialised_) return;
            if (!prefab) {
                Log::Error("BattleManager: asset {0} did not load ({1})", key, error);
            } else {
                // Another request for the same address may have cached it first; that one wins.
                prefab = battle->resourceDic_.emplace(key, prefab).first->second;
            }
            // Comes last because the callback may end the battle; nothing after it touches the
            // battle.
            if (callback) callback(prefab);
        });
}

// ---------------------------------------------------------------------------------------------
int32_t BattleManager::GetKillBossCount() const { return levelMgr_ ? levelMgr_->killBossCount : 0; }

std::string BattleManager::GetCurTime() const {
    // Without a level manager the answer is the formatted time zero, so scripts get a text in the
    // usual form.
    return levelMgr_ ? levelMgr_->GetTimeStringFormat() : LevelManager::FormatTime(0);
}

int32_t BattleManager::GetCurTimeInt() const {
    const float t = levelMgr_ ? levelMgr_->curTime : 0.0f;
    // The negated test also catches NaN. The bound is the greatest float below 2 to the power 31,
    // so the cast cannot overflow; 61.9 seconds gives 61.
    if (!(t >= 0 && t < 2147483520.0f)) return 0;
    return static_cast<int32_t>(t);
}

double BattleManager::GetBossHpRate() const {
    const int64_t maxSum = GetBossMaxHpSum();
    // With no boss health to measure the rate is 1, a full bar, and the division by zero is
    // avoided. Otherwise 2500 of 10000 gives 0.25.
    if (maxSum <= 0) return 1.0;
    return static_cast<double>(GetBossCurHpSum()) / static_cast<double>(maxSum);
}

void BattleManager::AddSkillToPlayer(int32_t skillConfigId) {
    if (skillMgr_) skillMgr_->AddSkillToPlayer(skillConfigId);
}

}  // namespace horde::battle
