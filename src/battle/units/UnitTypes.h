#pragma once
// What every part of the battle uses to name and create a unit.
//
//   UnitInstanceParam p{.templateId = 3001001, .group = int32_t(UnitGroup::My), .appearPos = {x, y, 0}};
//   UnitHandle h = battle.UnitMgr()->CreateInstance(p);   // null handle when nothing was created
//   if (UnitInstance* u = battle.UnitMgr()->Get(h)) ...    // null once the unit is gone
#include <cstdint>

#include "battle/BattleTypes.h"
#include "engine/core/Math.h"

namespace horde::battle {

// A unit's state in its life (the enemies' animation states).
enum class UnitInstanceState : int32_t { Init = 0, Run = 1, Die = 2, Skill = 3 };

// A weak reference to a unit. `index` names a slot of the battle's unit storage, `generation` the
// life of that slot: the slot's generation moves on when the unit is destroyed or recycled, so a
// handle kept across frames (a skill's target, a late asset callback) reads as null afterwards
// instead of naming the next unit in the slot. Generation 0 is never live: a default handle is null.
struct UnitHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const UnitHandle&) const = default;
};

// The creation record of one unit: filled by whoever asks for a unit (level manager, skills,
// drops) and kept by the unit until it is recycled.
struct UnitInstanceParam {
    int32_t templateId = 0;      // the unit's row in the unit table
    int32_t skillGuid = -1;      // the skill instance that created the unit; -1 = none
    int32_t group = 0;           // UnitGroup
    int32_t skillUnitIndex = 0;  // index of the unit within one cast of its skill, from 0
    int32_t flipFace = 0;        // +1 or -1: the caster's facing at cast time
    int32_t monsterType = 0;     // MonsterType, for enemies
    engine::Vector3 appearPos{};  // requested position; z is always 0
    int32_t originSkillGroupId = 0;  // skill group whose damage statistics the unit's hits count toward
    bool isBossDrop = false;
};

}  // namespace horde::battle
