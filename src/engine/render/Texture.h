#pragma once
// A texture of the render substitute: a size and, when the content comes with one, its RGBA
// pixels. Rows are stored top row first, as image files keep them; texture coordinates run from
// the bottom-left (0, 0) to the top-right (1, 1).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace horde::engine {

struct Texture {
    std::string name;
    int32_t width = 1;
    int32_t height = 1;
    std::vector<Color32> pixels;  // width * height, or empty: the texture then samples as white
    bool repeat = false;          // coordinates wrap (a tiled ground) instead of clamping to the edges

    bool HasPixels() const {
        return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
    // Nearest texel, coordinates clamped to the edges, or wrapped when `repeat` (NaN reads the
    // first texel either way).
    Color32 Sample(Vector2 uv) const;
};

// A texture something renders into; as data, it records what was last copied into it.
struct RenderTexture final : Texture {
    int depth = 0;
    int format = 0;          // 0: the default colour format
    std::string copiedFrom;  // the last texture blitted into it, by name
};

}  // namespace horde::engine
