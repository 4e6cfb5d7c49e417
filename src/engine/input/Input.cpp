/*
 * Keeps the current axis values in one global table, where a value stays until it is set again or
 * reset.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace horde::engine {
namespace {

struct Axis {
    std::string_view name;
    float value;
};

// The axes the engine knows; setting any other name changes nothing.
Axis g_axes[] = {{"Horizontal", 0.0f}, {"Vertical", 0.0f}};

Axis* FindAxis(std::string_view name) {
    for (Axis& a : g_axes)
        if (a.name == name) return &a;
    return nullptr;
}

}  // namespace

float Input::GetAxis(std::string_view name) {
    const Axis* a = FindAxis(name);
    return a ? a->value : 0.0f;
}

void Input::SetAxis(std::string_view name, float value) {
    Axis* a = FindAxis(name);
    if (!a) return;
    // Tested before clamping, since clamp passes a NaN through; 3.0 is stored as 1, but infinity
    // as 0.
    a->value = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

void Input::ResetAxes() {
    for (Axis& a : g_axes) a.value = 0.0f;
}

}  // namespace horde::engine
