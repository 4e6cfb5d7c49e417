#pragma once
// The sprite settings of one hit-point bar part or one kind of floating word, as set in the scene,
// with the sprite ids resolved at initialisation.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hud/JumpWorldType.h"

namespace horde::hud {

// Glyph slots of a number font: 0-9 the digits, then "+", "-", "K", "M" and ".".
inline constexpr int32_t kNumberGlyphCount = 15;
enum NumberGlyph : int32_t { kGlyphPlus = 10, kGlyphMinus = 11, kGlyphK = 12, kGlyphM = 13, kGlyphDot = 14 };

struct SpriteConfig {
    std::vector<std::string> HeadSpriteNames;  // drawn in front of the number / after the word
    std::string SpriteName;                    // a word's sprite, or a number font's name prefix
    std::vector<int32_t> HeadIDs;
    int32_t SpriteId = 0;
    int32_t Width = 0;   // bar sprites' drawing size in pixels
    int32_t Height = 0;
    JumpWorldType JPType = JumpWorldType::NONE;
    JumpWorldSpriteType JPSpriteType = JumpWorldSpriteType::None;
    std::string AnimationName;
    std::array<int32_t, kNumberGlyphCount> NumberSpriteId{};  // indexed by NumberGlyph / digit
};

}  // namespace horde::hud
