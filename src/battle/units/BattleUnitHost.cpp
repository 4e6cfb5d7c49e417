#include "battle/units/BattleUnitHost.h"

#include <cmath>

#include "battle/BattleManager.h"
#include "battle/BattleModule.h"
#include "battle/LevelManager.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

// Defined here so that the manager itself links (and is tested) without a battle.
UnitManager::UnitManager(BattleManager& battle)
    : ownedHost_(std::make_unique<BattleUnitHost>(battle)), host_(ownedHost_.get()) {
    heroHost_ = static_cast<BattleUnitHost*>(ownedHost_.get());
}

namespace {

namespace GL = script::GameLevelUtils;

BattleUnitHost::NativeSender& SenderSlot() {
    static BattleUnitHost::NativeSender sender;
    return sender;
}

// A script call from the hero: a failing script is logged and the battle goes on.
template <typename R = void>
R CallScript(const char* function) {
    try {
        return script::LuaManager::CallLuaFunc<R>(GL::Table, function);
    } catch (const std::exception& e) {
        GameFramework::Log::Exception("GameLevelUtils.{0} failed: {1}", function, e.what());
        if constexpr (!std::is_void_v<R>) return R{};
    }
}

}  // namespace

void BattleUnitHost::SetNativeSender(NativeSender sender) { SenderSlot() = std::move(sender); }

const TableManager* BattleUnitHost::Tables() const { return battle_.TableMgr(); }
uint64_t BattleUnitHost::Epoch() const { return battle_.Epoch(); }
void BattleUnitHost::GetAsset(std::string_view address, AssetCallback callback) {
    battle_.GetAsset(address, std::move(callback));
}
int32_t BattleUnitHost::HeroId() const { return battle_.HeroId; }
int32_t BattleUnitHost::BaseHp() const { return battle_.GetHeroBaseHp(); }
int32_t BattleUnitHost::BaseAttack() const { return battle_.GetHeroBaseAttack(); }
bool BattleUnitHost::HasArchives() const { return battle_.hasArchives; }

// The level's monster strength now: hit points grow by half the base every minute and by the
// chapter per hero level; attack is the level's, unscaled.
float BattleUnitHost::GameLevelHp() const {
    LevelManager* level = battle_.LevelMgr();
    if (!level || !level->levelBaseConfigInfo) return 0;
    float hp = static_cast<float>(level->levelBaseConfigInfo->hp);
    return hp + level->curTime * hp / 60.0f * 0.5f +
           static_cast<float>(battle_.curLevel) * static_cast<float>(level->levelBaseConfigInfo->chapter);
}
float BattleUnitHost::GameLevelAttack() const {
    LevelManager* level = battle_.LevelMgr();
    return level && level->levelBaseConfigInfo ? static_cast<float>(level->levelBaseConfigInfo->attack) : 0.0f;
}
engine::Vector2 BattleUnitHost::HeroForwardNormalized() const { return battle_.HeroForwardNormalized(); }
engine::Transform* BattleUnitHost::MainRoot() const { return battle_.MainRoot(); }
engine::Transform* BattleUnitHost::RecyclePoolRoot() const { return battle_.RecyclePoolRoot(); }
engine::Vector2 BattleUnitHost::CameraRigPosition() const {
    engine::Transform* rig = battle_.CameraParentTransform();
    if (!rig) return {};
    engine::Vector3 p = rig->position();
    return std::isfinite(p.x) && std::isfinite(p.y) ? engine::Vector2{p.x, p.y} : engine::Vector2{};
}
CellGridManager* BattleUnitHost::Grid() { return battle_.CellGridMgr(); }
engine::crowd::CrowdSimulator* BattleUnitHost::Crowd() { return &battle_.Crowd(); }
engine::Random* BattleUnitHost::Random() {
    engine::World* world = battle_.world();
    return world ? &world->random() : nullptr;
}
void BattleUnitHost::InitFinish() { battle_.InitFinish(); }
void BattleUnitHost::StartSkill(UnitInstance& unit) {
    if (SkillManager* skills = battle_.SkillMgr(); skills && unit.unitConfigInfo)
        skills->StartSkill(unit.Guid, unit.unitConfigInfo->skillList);
}

engine::Vector2 BattleUnitHost::InputAxes() const { return {battle_.H, battle_.V}; }
bool BattleUnitHost::IsBossTime() const {
    LevelManager* level = battle_.LevelMgr();
    return level && level->isBossTime;
}
int32_t BattleUnitHost::LevelType() const {
    ConfigRef<LevelBaseConfigInfo> level = battle_.CurLevelConfig();
    return level ? level->levelType : 0;
}
HeroMoveBounds BattleUnitHost::HeroMoveMax() const {
    LevelManager* level = battle_.LevelMgr();
    return level ? level->heroMoveMax : HeroMoveBounds{};
}
engine::Transform* BattleUnitHost::CameraParentTransform() const { return battle_.CameraParentTransform(); }
engine::Transform* BattleUnitHost::ItemRoot() const { return battle_.ItemRoot(); }
std::string BattleUnitHost::HandEquip() const { return battle_.HandEquip(); }
bool BattleUnitHost::IsHandRight() const { return battle_.IsHandRight(); }
bool BattleUnitHost::IsSkillEditor() const { return BattleModule::Instance().IsSkillEditor(); }
std::vector<int32_t> BattleUnitHost::DefaultSkillList() const { return battle_.GetDefaultSkillList(); }
void BattleUnitHost::SetOrAddSkillInstance(int32_t unitGuid, int32_t skillId, int32_t originGroup) {
    if (SkillManager* skills = battle_.SkillMgr()) skills->SetOrAddSkillInstance(unitGuid, skillId, originGroup);
}
// A free choice without a level-up: the battle waits while the scripts show it.
void BattleUnitHost::FreeRandomSkill() {
    battle_.ChangeToPauseState();
    CallScript(GL::openSelectSkillView);
}
int32_t BattleUnitHost::RebirthCount() const { return battle_.RebirthCount; }
int32_t BattleUnitHost::AdRebirthCount() const { return battle_.AdRebirthCount; }
bool BattleUnitHost::GetIsPassGuideStage() { return CallScript<bool>(GL::getIsPassGuideStage); }
void BattleUnitHost::ChangeToPauseState() { battle_.ChangeToPauseState(); }
void BattleUnitHost::OpenResurrectionView() { CallScript(GL::openResurrectionView); }
void BattleUnitHost::ChangeToOverState(bool pass) { battle_.ChangeToOverState(pass); }
void BattleUnitHost::SendDataToNative(std::string_view funcName, std::string_view data) {
    if (const NativeSender& send = SenderSlot()) send(funcName, data);
}

}  // namespace horde::battle
