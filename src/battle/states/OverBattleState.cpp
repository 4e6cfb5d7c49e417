/*
 * Ends the battle according to IsPass: a defeat is reported on entry, while a victory counts down
 * over later frames and clears the enemies before reporting.
 */
#include "battle/states/OverBattleState.h"

#include "battle/BattleManager.h"

namespace horde::battle {

void OverBattleState::OnEnter() {
    BattleManager& battle = Battle();
    if (battle.IsPass) {
        isWaitPickItem = true;
        waitPickItem = kWaitSeconds;
        battle.ClearForVictory();
    } else {
        isWaitPickItem = false;
        battle.ReportGameOver(false);
    }
}

void OverBattleState::OnUpdate(float deltaTime) {
    BattleManager& battle = Battle();
    if (!battle.IsPass || !isWaitPickItem) return;
    battle.ReadInputAxes();
    battle.TickOverUnits(deltaTime);
    waitPickItem -= deltaTime;
    if (waitPickItem > 0) return;
    // Cleared before the report, so later frames return early and the victory is reported once.
    isWaitPickItem = false;
    battle.ClearEnemies();
    battle.ReportGameOver(true);
}

}  // namespace horde::battle
