#include "battle/states/PickBattleState.h"

#include "battle/BattleManager.h"
#include "battle/LevelManager.h"

namespace horde::battle {

void PickBattleState::OnEnter() {
    if (LevelManager* level = Battle().LevelMgr()) level->isBossTime = false;
    isWaitPickItem = true;
    waitPickItem = kWaitSeconds;
}

void PickBattleState::OnUpdate(float deltaTime) {
    BattleManager& battle = Battle();
    // The crowd and the level clock stand still: the hero collects the drops of the boss wave.
    battle.ReadInputAxes();
    battle.TickSaveTimer(deltaTime);
    battle.TickUnits(deltaTime);
    battle.TickSkills(deltaTime);
    battle.ChangeTimeCameraSize(deltaTime);
    battle.TickSoundTimers(deltaTime);
    if (!isWaitPickItem || Machine().CurrentState() != this) return;
    waitPickItem -= deltaTime;
    if (waitPickItem > 0) return;
    isWaitPickItem = false;
    battle.CheckTransition();
}

}  // namespace horde::battle
