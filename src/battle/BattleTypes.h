#pragma once
// Enumerations shared by the battle and its units. The values are stored in the data tables (the
// unit table's "type" column) and in saved battles, so they never change.
#include <cstdint>

namespace horde::battle {

enum class UnitType : int32_t { None = 0, Enemy = 1, Bullet = 2, Player = 3, Item = 4, Obstacle = 5 };

enum class UnitGroup : int32_t { My = 1, Other = 2 };  // the hero's side, the monsters' side
// The groups as units store them (a unit's Group is a plain int, as the tables give it).
inline constexpr int32_t kGroupMy = static_cast<int32_t>(UnitGroup::My);
inline constexpr int32_t kGroupOther = static_cast<int32_t>(UnitGroup::Other);

enum class MonsterType : int32_t { None = 0, Little = 1, Elite = 2, Boss = 3 };

}  // namespace horde::battle
