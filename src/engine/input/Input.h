#pragma once
// The engine's named input axes ("Horizontal", "Vertical"), each in [-1, 1]. The program and tests
// set them; readers see the value set last. An unknown axis reads 0 (setting one changes nothing);
// values are clamped and a non-finite value reads as 0.
#include <string_view>

namespace horde::engine {

struct Input {
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name) { return GetAxis(name); }
    static void SetAxis(std::string_view name, float value);
    static void ResetAxes();
};

}  // namespace horde::engine
