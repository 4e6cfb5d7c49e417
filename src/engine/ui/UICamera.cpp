/*
 * Maps world units to screen pixels and back for a canvas camera; both directions share one scale
 * and one centre, so each undoes the other.
 */
#include "engine/ui/UICamera.h"

#include "engine/core/Transform.h"

namespace horde::engine {

float UICamera::UnitsPerPixel() const {
    // A scale of 1 for a zero, negative or NaN size avoids dividing by zero.
    if (pixelHeight <= 0 || !(orthographicSize > 0)) return 1;
    return orthographicSize * 2 / static_cast<float>(pixelHeight);
}

Vector3 UICamera::WorldToScreenPoint(Vector3 world) const {
    Vector3 c = transform() ? transform()->position() : Vector3{};
    float k = UnitsPerPixel();
    return {(world.x - c.x) / k + pixelWidth * 0.5f, (world.y - c.y) / k + pixelHeight * 0.5f, world.z - c.z};
}

Vector3 UICamera::ScreenToWorldPoint(Vector3 screen) const {
    Vector3 c = transform() ? transform()->position() : Vector3{};
    float k = UnitsPerPixel();
    return {(screen.x - pixelWidth * 0.5f) * k + c.x, (screen.y - pixelHeight * 0.5f) * k + c.y, c.z + screen.z};
}

}  // namespace horde::engine
