#pragma once
#include <cstdint>

namespace horde::hud {

// The colour class of a floating number. The numbers are what bind (they travel from the battle to
// the display); kinds 1 to 4 are drawn as numbers, any other as a word.
enum class JumpWorldType : int32_t { NONE = 0, GREEN = 2, RED = 4, WHITE = 1, ORANGE = 3 };

enum class JumpWorldSpriteType : int32_t { None = 0, Number = 1, Word = 2 };

}  // namespace horde::hud
