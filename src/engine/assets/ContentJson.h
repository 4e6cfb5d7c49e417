#pragma once
// The one JSON reader for content files (catalogs, templates, sprites, materials).
#include <string_view>

#include <nlohmann/json.hpp>

namespace horde::engine {

// Deeper values are refused: copying or walking a JSON value recurses once per level, so a file
// nested a hundred thousand levels deep would overflow the stack.
inline constexpr int kMaxContentJsonDepth = 512;

// The parsed text, or a discarded value when it is no JSON or nests deeper than
// kMaxContentJsonDepth.
nlohmann::json ParseContentJson(std::string_view text);

}  // namespace horde::engine
