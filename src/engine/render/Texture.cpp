/*
 * Maps a texture coordinate to the nearest stored texel, working out one index per axis.
 */
#include "engine/render/Texture.h"

#include <cmath>

namespace horde::engine {

namespace {
int32_t Texel(float coordinate, int32_t size, bool repeat) {
    // Subtracting the floor wraps negatives too: -0.25 becomes 0.75, texel 3 of 4.
    if (repeat && std::isfinite(coordinate)) coordinate -= std::floor(coordinate);
    const float scaled = std::floor(coordinate * static_cast<float>(size));
    if (!(scaled >= 0)) return 0;  // also NaN
    if (scaled >= static_cast<float>(size - 1)) return size - 1;
    return static_cast<int32_t>(scaled);
}
}  // namespace

Color32 Texture::Sample(Vector2 uv) const {
    if (!HasPixels()) return Color32{};
    const int32_t x = Texel(uv.x, width, repeat);
    // Row 0 is the top one, so v = 0 reads row height - 1.
    const int32_t y = height - 1 - Texel(uv.y, height, repeat);
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

}  // namespace horde::engine
