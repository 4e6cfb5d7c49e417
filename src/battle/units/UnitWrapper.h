#pragma once
// The bookkeeping every unit wrapper (enemy, item, obstacle, the hero) carries in its arena.
#include <cstdint>

#include "battle/units/UnitTypes.h"

namespace horde::battle {

// Common bookkeeping of a wrapper in its arena.
struct UnitWrapperState {
    UnitHandle unit{};            // null while the wrapper is idle (pooled or free)
    uint32_t arenaIndex = 0;      // position in the manager's arena of its kind
    int32_t templateId = 0;
    bool destroyed = false;       // unregistered; its release waits for the frame's safe point
    bool objectReleased = false;  // the battle-end clear took its object (ClearAll*)
};

}  // namespace horde::battle
