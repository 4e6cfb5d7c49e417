// The live battle as the hero's host (BattleUnitHost's hero side).
#include <type_traits>

#include "battle/BattleManager.h"
#include "battle/BattleModule.h"
#include "battle/GameLevelCall.h"
#include "battle/LevelManager.h"
#include "battle/units/BattleUnitHost.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "battle/units/UnitInstance.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

namespace {

namespace GL = script::GameLevelUtils;

// One slot for the whole program rather than one per host. As a function-local static it is built
// on first use, so a sender can be installed before a battle exists, and the returned reference
// lets the setter and SendDataToNative work on the same object.
BattleUnitHost::NativeSender& SenderSlot() {
    static BattleUnitHost::NativeSender sender;
    return sender;
}


}  // namespace

// Replaces the earlier sender; an empty function switches sending off again.
void BattleUnitHost::SetNativeSender(NativeSender sender) { SenderSlot() = std::move(sender); }


engine::Vector2 BattleUnitHost::InputAxes() const { return {battle_.H, battle_.V}; }
// The same flag as IsBossTime, offered through the hero's interface; change both together.
bool BattleUnitHost::IsBossPhase() const {
    LevelManager* level = battle_.LevelMgr();
    return level && level->isBossTime;
}
// 0 stands for a missing level config, the same value EnemySpawnView uses for it.
int32_t BattleUnitHost::LevelType() const {
    ConfigRef<LevelBaseConfigInfo> level = battle_.CurLevelConfig();
    return level ? level->levelType : 0;
}
// Without a level the bounds are default-constructed; the caller gets no separate sign that the
// level is missing.
HeroMoveBounds BattleUnitHost::HeroMoveMax() const {
    LevelManager* level = battle_.LevelMgr();
    if (!level) return {};
    const engine::Vector4& m = level->heroMoveMax;  // left, right, top, bottom
    return {m.x, m.y, m.z, m.w};
}
engine::Transform* BattleUnitHost::CameraParentTransform() const { return battle_.CameraParentTransform(); }
engine::Transform* BattleUnitHost::ItemRoot() const { return battle_.ItemRoot(); }
std::string BattleUnitHost::HandEquip() const { return battle_.HandEquip(); }
bool BattleUnitHost::IsHandRight() const { return battle_.IsHandRight(); }
bool BattleUnitHost::IsSkillEditor() const { return BattleModule::Instance().IsSkillEditor(); }
std::vector<int32_t> BattleUnitHost::DefaultSkillList() const { return battle_.GetDefaultSkillList(); }
// With no skill manager the request is dropped, like the other calls here that need a manager.
void BattleUnitHost::SetOrAddSkillInstance(int32_t unitGuid, int32_t skillId, int32_t originGroup) {
    if (SkillManager* skills = battle_.SkillMgr()) skills->SetOrAddSkillInstance(unitGuid, skillId, originGroup);
}
// Hands over both of the player's timers, moving and standing; what fires is left to the skill
// manager.
void BattleUnitHost::TriggerType14And15(PlayerInstance& player) {
    if (SkillManager* skills = battle_.SkillMgr()) skills->TriggerType14And15(player.keepMovingTime, player.keepStandingTime);
}
// A free choice without a level-up: the battle waits while the scripts show it.
void BattleUnitHost::FreeRandomSkill() { battle_.FreeRandomSkill(); }
int32_t BattleUnitHost::RebirthCount() const { return battle_.RebirthCount; }
int32_t BattleUnitHost::AdRebirthCount() const { return battle_.AdRebirthCount; }
void BattleUnitHost::ArchivesProgress() { battle_.ArchivesProgress(); }
const HeroSave* BattleUnitHost::SavedHero() const { return battle_.SavedHero(); }
// Answered by the scripts rather than the battle, which also goes for opening the resurrection
// view.
bool BattleUnitHost::GetIsPassGuideStage() { return CallScript<bool>(GL::getIsPassGuideStage); }
void BattleUnitHost::ChangeToPauseState() { battle_.ChangeToPauseState(); }
void BattleUnitHost::OpenResurrectionView() { CallScript(GL::openResurrectionView); }
void BattleUnitHost::ChangeToOverState(bool pass) { battle_.ChangeToOverState(pass); }
void BattleUnitHost::PlayerHurt() {
    if (UnitManager* units = battle_.UnitMgr()) units->PlayerHurt();
}
void BattleUnitHost::UpdatePlayerUiHp() {
    if (UnitManager* units = battle_.UnitMgr()) units->UpdatePlayerUiHp();
}
void BattleUnitHost::SendDataToNative(std::string_view funcName, std::string_view data) {
    // An empty std::function tests false, so without a sender the data is dropped; calling it
    // untested would throw std::bad_function_call.
    if (const NativeSender& send = SenderSlot()) send(funcName, data);
}

}  // namespace horde::battle
