#pragma once
// The unit kinds (the hero is PlayerInstance.h). Each holds the handle of its UnitInstance (composition, no hierarchy) and the
// little state that is its own. The unit manager owns them in per-kind arenas with stable
// addresses and hands out pointers for the span of a call.
//
// Their per-frame behaviour (enemy chase and death, bullet flight, item pick-up, obstacle
// skills) belongs to each kind's own update. What is here places the scene object once it has
// arrived, keeps the unit's grid cell, and otherwise leaves the unit standing: the movement and
// death rules of each kind fill in behind these names.
#include <cstdint>

#include "battle/units/UnitTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace horde::battle {

class UnitManager;

// Common bookkeeping of a wrapper in its arena.
struct UnitWrapperState {
    UnitHandle unit{};            // null while the wrapper is idle (pooled or free)
    uint32_t arenaIndex = 0;      // position in the manager's arena of its kind
    int32_t templateId = 0;
    bool destroyed = false;       // unregistered; its release waits for the frame's safe point
    bool objectReleased = false;  // the battle-end clear took its object (ClearAll*)
};

class EnemyInstance {
public:
    UnitWrapperState w;
    void Tick(UnitManager& mgr, float dt);
    void StartSkill(UnitManager& mgr);
};

class BulletInstance {
public:
    UnitWrapperState w;
    void Tick(UnitManager& mgr, float dt);
};

class ItemInstance {
public:
    UnitWrapperState w;
    bool isPicking = false;  // flying to the hero
    float pickUpTime = 0;    // seconds of recoil before it flies
    void Tick(UnitManager& mgr, float dt);
};

class ObstacleInstance {
public:
    UnitWrapperState w;
};

}  // namespace horde::battle
