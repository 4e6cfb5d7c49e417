// The battle manager's work that goes through the unit manager and the cell grid. Until those land
// in this library the battle runs without units: every query answers as for an empty battle.
#include <cmath>

#include "battle/BattleManager.h"
#include "battle/FragmentManager.h"
#include "battle/JumpNumberManager.h"
#include "battle/LevelManager.h"
#include "battle/units/SkillManager.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

namespace {

void PlaySound(int32_t id) {
    try {
        script::LuaManager::CallLuaFunc(script::GameLevelUtils::Table, script::GameLevelUtils::playSound, id);
    } catch (const std::exception& e) {
        GameFramework::Log::Exception("GameLevelUtils.playSound failed: {0}", e.what());
    }
}

}  // namespace

void BattleManager::CreateSubManagers() {
    skillMgr_ = std::make_unique<SkillManager>(*this);
    levelMgr_ = std::make_unique<LevelManager>(*this);
    jumpNumberMgr_ = std::make_unique<JumpNumberManager>(*this);
    fragmentMgr_ = std::make_unique<FragmentManager>(*this);
}

void BattleManager::InitUnits() {}
void BattleManager::UnInitUnits() {}
void BattleManager::InitGrid() {}
void BattleManager::UnInitGrid() {}

void BattleManager::TickUnits(float deltaTime) {
    (void)deltaTime;
    Trace("units");
}

void BattleManager::TickOverUnits(float deltaTime) {
    (void)deltaTime;
    Trace("over units");
}

bool BattleManager::HeroAlive() const { return false; }
engine::Vector3 BattleManager::HeroPosition() const { return {}; }
int32_t BattleManager::HeroHp() const { return 1; }
void BattleManager::CameraMove() {}

void BattleManager::OpenBossFight() {
    Trace("open boss fight");
    ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig();
    if (level && !level->bossSound.empty()) PlaySound(level->bossSound[0]);
}

engine::Vector3 BattleManager::FirstBossAppearPosition() const { return HeroPosition(); }
void BattleManager::ClearForVictory() {}
void BattleManager::ClearEnemies() {}

void BattleManager::HeroRebirth(bool isAdRebirth) {
    if (!initialised_) return;
    if (isAdRebirth) AdRebirthCount = std::max(0, AdRebirthCount - 1);
    else RebirthCount = std::max(0, RebirthCount - 1);
}

int32_t BattleManager::GetEnemyCount() const { return 0; }
int64_t BattleManager::GetBossMaxHpSum() const { return 0; }
int64_t BattleManager::GetBossCurHpSum() const { return 0; }

engine::Vector3 BattleManager::GetUnitUiPos(engine::Vector2 rectSize, int32_t templateId) const {
    (void)rectSize;
    (void)templateId;
    return {};
}

void BattleManager::CreateUnit(int32_t unitConfigId) { (void)unitConfigId; }

}  // namespace horde::battle
