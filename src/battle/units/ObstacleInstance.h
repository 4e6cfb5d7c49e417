#pragma once
// One post of the boss-arena wall (UnitManager::CreateAllObstacle). It stands where it was made:
// no per-frame update, no grid cell, no collision pass (the hero keeps inside the arena through
// its own movement clamp). Its skills start at creation like any unit's.
#include "battle/units/UnitWrapper.h"

namespace horde::battle {

class UnitManager;

class ObstacleInstance {
public:
    UnitWrapperState w;

    // The object has arrived and the manager has placed it under the main root at the record's
    // position: draw order and the id as its name.
    void InitCallback(UnitManager& mgr);
};

}  // namespace horde::battle
