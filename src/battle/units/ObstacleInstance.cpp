/*
 * Sets up an arrived wall post, drawing it at order 1 and naming it by Guid; a missing record or
 * object is skipped.
 */
#include "battle/units/ObstacleInstance.h"

#include <string>

#include "battle/units/UnitManager.h"

namespace horde::battle {

void ObstacleInstance::InitCallback(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    engine::GameObject* object = unit ? unit->UnitSceneObject.Get() : nullptr;
    if (!object) return;
    UnitInstance::TrySetSpriteRendererSortingOrder(object, 1);
    object->SetName(std::to_string(unit->Guid));
}

}  // namespace horde::battle
