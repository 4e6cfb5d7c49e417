/*
 * Runs an item's frame: a dead item has the manager destroy it, a living one ages and writes its
 * transform to its object.
 */
#include "battle/units/UnitKinds.h"

#include "battle/CellGridManager.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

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
