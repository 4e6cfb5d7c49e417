#include "battle/units/UnitKinds.h"

#include "battle/CellGridManager.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

namespace {

// The grid upkeep every tracked unit does once a frame: a unit that has left its cell looks up
// the new one and moves its registration there.
void KeepEnemyCell(UnitManager& mgr, UnitInstance& unit) {
    CellGridManager* grid = mgr.Host().Grid();
    if (!grid) return;
    engine::Vector2 p = unit.ColliderPosition();
    unit.cellGridIndex = grid->UpdateEnemyCell(unit.Handle().index, unit.Guid, unit.cellGridIndex, p.x, p.y);
}

void KeepBulletCell(UnitManager& mgr, UnitInstance& unit) {
    CellGridManager* grid = mgr.Host().Grid();
    if (!grid) return;
    engine::Vector2 p = unit.ColliderPosition();
    unit.cellGridIndex = grid->UpdateBulletCell(unit.Handle().index, unit.Guid,
                                                unit.Group == static_cast<int32_t>(UnitGroup::My), unit.cellGridIndex, p.x, p.y);
}

}  // namespace

// Until the enemies' own rules arrive an enemy stands where it was made: it keeps its cell and
// its object placed, and a death (damage, KillAllEnemy) removes it.
void EnemyInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || w.objectReleased || !unit->isInitFinish) return;
    if (unit->isDeath) {
        if (!unit->isAfterDeath) {
            unit->isAfterDeath = true;
            mgr.DestroyEnemyInstance(*this);
        }
        return;
    }
    unit->UpdateLifeTime(dt);
    unit->UpdateAttack();
    KeepEnemyCell(mgr, *unit);
    unit->SetTransform();
}

void EnemyInstance::StartSkill(UnitManager& mgr) {
    if (UnitInstance* unit = mgr.Get(w.unit)) mgr.Host().StartSkill(*unit);
}

// Until the bullets' flight rules arrive a bullet stays put, keeps its cell, and goes back to
// its pool when it dies.
void BulletInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || w.objectReleased || !unit->isInitFinish) return;
    if (unit->isDeath) {
        mgr.DestroyBulletInstance(*this);
        return;
    }
    unit->UpdateLifeTime(dt);
    KeepBulletCell(mgr, *unit);
    unit->SetTransform();
}

void ItemInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || w.objectReleased || !unit->isInitFinish) return;
    if (unit->isDeath) {
        mgr.DestroyItemInstance(*this);
        return;
    }
    unit->UpdateLifeTime(dt);
    unit->SetTransform();
}

}  // namespace horde::battle
