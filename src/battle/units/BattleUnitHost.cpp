/*
 * Answers the units' questions and requests by forwarding them to the battle and its managers.
 * Managers are fetched from the battle at the time of the call and tested before use, so a unit
 * may ask while one is absent and gets a neutral answer such as 0, false, null or no action.
 * Skills are looked up by guid for each question, so no skill pointer is kept between calls. The
 * UnitManager constructor is here too and builds the host that the manager then owns.
 */
#include "battle/units/BattleUnitHost.h"

#include <cmath>

#include "battle/BattleManager.h"
#include "battle/JumpNumberManager.h"
#include "battle/LevelManager.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"

namespace horde::battle {

// Defined here so that the manager itself links (and is tested) without a battle.
UnitManager::UnitManager(BattleManager& battle)
    : ownedHost_(std::make_unique<BattleUnitHost>(battle)), host_(ownedHost_.get()) {
    // heroHost_ points into the object that ownedHost_ keeps, so both go away together. The cast
    // holds because make_unique above built exactly a BattleUnitHost. The initialisers need
    // ownedHost_ declared before host_ in the class, since members are set in declaration order
    // and host_ reads it.
    heroHost_ = static_cast<BattleUnitHost*>(ownedHost_.get());
}

const TableManager* BattleUnitHost::Tables() const { return battle_.TableMgr(); }
uint64_t BattleUnitHost::Epoch() const { return battle_.Epoch(); }
void BattleUnitHost::GetAsset(std::string_view address, AssetCallback callback) {
    battle_.GetAsset(address, std::move(callback));
}
int32_t BattleUnitHost::HeroId() const { return battle_.HeroId; }
int32_t BattleUnitHost::BaseHp() const { return battle_.GetHeroBaseHp(); }
int32_t BattleUnitHost::BaseAttack() const { return battle_.GetHeroBaseAttack(); }
bool BattleUnitHost::HasArchives() const { return battle_.HasArchives(); }
// Heals go in as they are and ShowDamage negates its amount, so the sign tells them apart: 25
// healed is 25, 25 damage is -25. A unit without a scene object shows no number.
void BattleUnitHost::ShowHeal(const UnitInstance& unit, int32_t amount) {
    JumpNumberManager* numbers = battle_.JumpNumberMgr();
    engine::GameObject* object = unit.UnitSceneObject.Get();
    if (numbers && object) numbers->CreateInstance(object->transform(), amount);
}

// The level's monster strength now: hit points grow by half the base every minute and by the
// chapter per hero level; attack is the level's, unscaled.
float BattleUnitHost::GameLevelHp() const {
    LevelManager* level = battle_.LevelMgr();
    return level ? level->GetGameLevelHp() : 0.0f;
}
float BattleUnitHost::GameLevelAttack() const {
    LevelManager* level = battle_.LevelMgr();
    // Both the level and its config may be missing; either case gives 0.
    return level && level->levelBaseConfigInfo ? static_cast<float>(level->levelBaseConfigInfo->attack) : 0.0f;
}
engine::Vector2 BattleUnitHost::HeroForwardNormalized() const { return battle_.HeroForwardNormalized(); }
engine::Transform* BattleUnitHost::MainRoot() const { return battle_.MainRoot(); }
engine::Transform* BattleUnitHost::RecyclePoolRoot() const { return battle_.RecyclePoolRoot(); }
// Keeps bad coordinates out of the spawn maths: a missing rig or a non-finite x or y gives the
// origin. z is dropped.
engine::Vector2 BattleUnitHost::CameraRigPosition() const {
    engine::Transform* rig = battle_.CameraParentTransform();
    if (!rig) return {};
    engine::Vector3 p = rig->position();
    return std::isfinite(p.x) && std::isfinite(p.y) ? engine::Vector2{p.x, p.y} : engine::Vector2{};
}
CellGridManager* BattleUnitHost::Grid() { return battle_.CellGridMgr(); }
engine::crowd::CrowdSimulator* BattleUnitHost::Crowd() { return &battle_.Crowd(); }
// Null without a world, so callers must test it.
engine::Random* BattleUnitHost::Random() {
    engine::World* world = battle_.world();
    return world ? &world->random() : nullptr;
}
// The hero is placed and has its starting skills (PlayerInstance): the battle may leave its start
// state.
void BattleUnitHost::InitFinish() { battle_.InitFinish(); }

bool BattleUnitHost::CreatingSkill(int32_t skillGuid, ConfigRef<SkillConfigInfo>& out) const {
    SkillManager* skills = battle_.SkillMgr();
    SkillInstance* s = skills ? skills->GetInstanceByGuid(skillGuid) : nullptr;
    if (!s) return false;
    out = s->skillConfigInfo;
    return true;
}
int32_t BattleUnitHost::CreatingSkillCaster(int32_t skillGuid) const {
    SkillManager* skills = battle_.SkillMgr();
    SkillInstance* s = skills ? skills->GetInstanceByGuid(skillGuid) : nullptr;
    return s ? s->FromUnitGuid : 0;
}
bool BattleUnitHost::HasSkillEffect(const UnitInstance& unit, int32_t effectType) const {
    SkillManager* skills = battle_.SkillMgr();
    return skills && skills->HasSkillEffect(unit.Guid, effectType);
}
void BattleUnitHost::StartSkill(UnitInstance& unit) {
    if (SkillManager* skills = battle_.SkillMgr()) skills->StartSkill(unit);
}

void BattleUnitHost::UnitDied(UnitInstance& unit) {
    SkillManager* skills = battle_.SkillMgr();
    if (!skills) return;
    // Fire first: the next call removes the unit's skill instances, the on-death ones included.
    skills->TriggerType3(unit);
    skills->DestroyInstanceByUnitId(unit.Guid);
}
// A monster's death: its on-death skills fire, then its skills go with it (they would otherwise
// tick on for the rest of the battle without a caster).
void BattleUnitHost::TriggerDeathSkills(int32_t unitId) {
    SkillManager* skills = battle_.SkillMgr();
    UnitManager* units = battle_.UnitMgr();
    // The id is resolved only when both managers exist. An id the unit manager no longer knows
    // fires nothing, so this has to run while the unit is still registered.
    if (UnitInstance* unit = skills && units ? units->GetUnitByGuid(unitId) : nullptr) skills->TriggerType3(*unit);
}
void BattleUnitHost::DestroySkillsOf(int32_t unitId) {
    if (SkillManager* skills = battle_.SkillMgr()) skills->DestroyInstanceByUnitId(unitId);
}
engine::Vector2 BattleUnitHost::ViewHalfSize() const {
    return {battle_.GetWorldViewWidthHalf(), battle_.GetWorldViewHeightHalf()};
}
bool BattleUnitHost::IsInScreen(engine::Vector2 p) const { return battle_.IsInScreen(p.x, p.y); }
engine::Transform* BattleUnitHost::BulletRoot() const { return battle_.BulletRoot(); }
UnitSkillHooks* BattleUnitHost::Skills() { return battle_.SkillMgr(); }
bool BattleUnitHost::IsBossTime() const {
    LevelManager* level = battle_.LevelMgr();
    return level && level->isBossTime;
}
void BattleUnitHost::ShowDamage(const UnitInstance& unit, int32_t amount) {
    JumpNumberManager* numbers = battle_.JumpNumberMgr();
    engine::GameObject* object = unit.UnitSceneObject.Get();
    // Widened before the minus: negating -2147483648 as a 32-bit int would overflow.
    if (numbers && object) numbers->CreateInstance(object->transform(), -static_cast<int64_t>(amount));
}

}  // namespace horde::battle
