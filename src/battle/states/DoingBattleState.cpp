/*
 * Runs one frame of the fight in a fixed order: crowd and input come before units and skills, then
 * level, camera size and sound timers.
 */
#include "battle/states/DoingBattleState.h"

#include "battle/BattleManager.h"

namespace horde::battle {

void DoingBattleState::OnUpdate(float deltaTime) {
    BattleManager& battle = Battle();
    battle.StepCrowd();
    battle.ReadInputAxes();
    battle.TickSaveTimer(deltaTime);
    battle.TickUnits(deltaTime);
    battle.TickSkills(deltaTime);
    battle.TickLevel(deltaTime);
    battle.ChangeTimeCameraSize(deltaTime);
    battle.TickSoundTimers(deltaTime);
}

}  // namespace horde::battle
