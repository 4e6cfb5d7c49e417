#include "battle/units/UnitKinds.h"

#include "battle/CellGridManager.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

void PlayerInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || !unit->isInitFinish) return;
    unit->UpdateLifeTime(dt);
    unit->UpdateDamageInterval(dt);
    // The hero keeps a cell for its neighbour queries but is never registered in one.
    if (CellGridManager* grid = mgr.Host().Grid()) {
        engine::Vector2 p = unit->ColliderPosition();
        if (!grid->IsInCellGrid(unit->cellGridIndex, p.x, p.y))
            unit->cellGridIndex = grid->GetCellGridIndexByPosition(unit->cellGridIndex, p.x, p.y);
    }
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
