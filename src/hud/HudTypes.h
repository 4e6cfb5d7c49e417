#pragma once
// Value types of the head-up display's data: the engine's vectors and colours, plus the rectangle
// and bounding box the atlas format stores.
#include <cstdint>

#include "engine/core/Math.h"

namespace horde::hud {

using engine::Color32;  // four 8-bit channels; stored on disk as a, r, g, b
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

enum class SerializeType : int32_t { read = 0, write = 1, append = 2 };

// Kept by its edges, which is how the atlas format stores it: reading and writing back a rectangle
// then reproduces the stored floats exactly (x + width need not round to the same xMax).
struct Rect {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;

    static constexpr Rect FromXYWH(float x, float y, float width, float height) {
        return {x, y, x + width, y + height};
    }
    constexpr float x() const { return xMin; }
    constexpr float y() const { return yMin; }
    constexpr float width() const { return xMax - xMin; }
    constexpr float height() const { return yMax - yMin; }
    bool operator==(const Rect&) const = default;
};

// Stored as the min corner, then the max corner.
struct Bounds {
    Vector3 min;
    Vector3 max;
    bool operator==(const Bounds&) const = default;
};

}  // namespace horde::hud
