/*
 * Fills the auto-pilot's view with the hero, threats, pickups and arena from the unit manager's
 * lists. A battle given at construction takes precedence over the live instance, and each read
 * clears the view first, so nothing carries over from the last one.
 */
#include "battle/BattleAutopilotSource.h"

#include "battle/BattleManager.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

void BattleAutopilotSource::Read(engine::AutopilotView& view) const {
    view.Clear();
    const BattleManager* battle = battle_ ? battle_ : BattleManager::Instance();
    const UnitManager* units = battle && battle->IsInitialised() ? battle->UnitMgr() : nullptr;
    // Returning here leaves the view as cleared, so hasHero is set only once a player unit exists.
    if (!units || units->GetPlayerUnitGuid() == 0) return;
    view.hasHero = true;
    view.hero = units->GetPlayerPosition();
    for (UnitHandle h : units->GetEnemyInstanceList()) {
        const UnitInstance* u = units->Get(h);
        if (u && !u->isDeath) {
            view.threats.push_back(u->goPosition);
            // Half the size is the reach: 3 gives 1.5. Both lists grow together, so one index
            // names a threat and its reach.
            view.threatReach.push_back(u->GetOverSize() * 0.5f);
        }
    }
    // The monsters' shots are threats too; the hero's own are not.
    for (UnitHandle h : units->GetBulletInstanceList()) {
        const UnitInstance* u = units->Get(h);
        if (u && !u->isDeath && u->Group != static_cast<int32_t>(UnitGroup::My)) {
            view.threats.push_back(u->goPosition);
            view.threatReach.push_back(u->GetOverSize() * 0.5f);
        }
    }
    for (UnitHandle h : units->GetItemInstanceList()) {
        if (const UnitInstance* u = units->Get(h)) view.pickups.push_back(u->goPosition);
    }
    // The fence's obstacles stand exactly while the hero is held inside it.
    if (!units->GetObstacleInstanceList().empty() && units->heroMoveLimitX > 0 && units->heroMoveLimitY > 0) {
        view.hasArena = true;
        view.arenaCenter = units->bossObstacleCenter;
        view.arenaHalfSize = {units->heroMoveLimitX, units->heroMoveLimitY};
    }
}

}  // namespace horde::battle
