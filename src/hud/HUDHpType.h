/*
 * Names the kinds of small hit-point bar, with zero meaning none.
 */
#pragma once
#include <cstdint>

namespace horde::hud {

enum class HUDHpType : int32_t { None = 0, SmallBlueHp = 1, SmallRedHp = 2 };

}  // namespace horde::hud
