// What the monsters ask of the live battle: the view they spawn around, the level, and what a
// death or a hit means for the battle's counters and the scripts.
#include <cmath>

#include "battle/BattleManager.h"
#include "battle/FragmentManager.h"
#include "battle/LevelManager.h"
#include "battle/units/BattleUnitHost.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

namespace {
// Runs a function of the GameLevelUtils table. A std::exception is logged with the function's name
// and goes no further, so a script error does not unwind into the monster code that asked; other
// exception types pass through.
template <typename... A>
void CallLevelScript(const char* function, A... args) {
    try {
        script::LuaManager::CallLuaFunc(script::GameLevelUtils::Table, function, args...);
    } catch (const std::exception& e) {
        GameFramework::Log::Exception("GameLevelUtils.{0} failed: {1}", function, e.what());
    }
}
}  // namespace

// Gaps turn into neutral values: the centre is the origin without a rig, the level type 0 without
// a config. The spawn functions test the sizes themselves and fall back when one is not positive
// or not finite.
BattleUtils::SpawnView BattleUnitHost::EnemySpawnView() const {
    BattleUtils::SpawnView view;
    view.center = CameraRigPosition();
    view.halfWidth = battle_.GetWorldViewWidthHalf();
    view.halfHeight = battle_.GetWorldViewHeightHalf();
    const TableManager* tables = battle_.TableMgr();
    // With a band of 0 the spawn strip shrinks to the edge of the view.
    view.band = tables ? static_cast<float>(tables->monsterRefreshDistancePt) : 0.0f;
    ConfigRef<LevelBaseConfigInfo> level = battle_.CurLevelConfig();
    view.levelType = level ? level->levelType : 0;
    return view;
}

ConfigRef<LevelBaseConfigInfo> BattleUnitHost::LevelConfig() const { return battle_.CurLevelConfig(); }
bool BattleUnitHost::IsBattleOver() const { return battle_.IsGameOver(); }
FramesAnimation* BattleUnitHost::TakeDeathFragment() {
    FragmentManager* fragments = battle_.FragmentMgr();
    return fragments ? fragments->GetFragmentFromPool() : nullptr;
}
void BattleUnitHost::AddKillMonsterCount() { battle_.AddKillMonsterCount(); }
void BattleUnitHost::BossDeath(int32_t templateId) {
    if (LevelManager* level = battle_.LevelMgr()) level->BossDeath(templateId);
}
void BattleUnitHost::PlayMonsterHitSound() { battle_.PlayMonsterHitSound(); }
void BattleUnitHost::RefreshBossHp() { CallLevelScript(script::GameLevelUtils::refreshBossHp); }
void BattleUnitHost::SetTargetInfoVisible(bool visible) {
    CallLevelScript(script::GameLevelUtils::setTargetInfoVisible, visible);
}

}  // namespace horde::battle
