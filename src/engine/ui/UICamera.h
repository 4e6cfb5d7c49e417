#pragma once
// The camera a screen-space-camera canvas is drawn through: orthographic, looking down -z from its
// object's world position, `orthographicSize` the half height of its view in world units, over a
// screen of `pixelWidth` x `pixelHeight` pixels (bottom-left origin). Kept apart from the battle
// camera so the UI needs nothing but the core; a canvas without a camera maps world to screen 1:1.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace horde::engine {

class UICamera final : public Cloneable<UICamera> {
public:
    float orthographicSize = 960;
    int pixelWidth = 1080;
    int pixelHeight = 1920;
    float fieldOfView = 60;  // kept for tweens; the projection is orthographic

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;  // z: distance in front of the camera
    Vector3 Forward() const { return {0, 0, 1}; }

    const char* TypeName() const override { return "UICamera"; }

private:
    float UnitsPerPixel() const;
};

}  // namespace horde::engine
