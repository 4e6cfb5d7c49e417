#pragma once
// Angles and directions under the battle's convention: degrees clockwise from up (+y), so the
// direction of angle a is (sin a, cos a), and a scene object heading along v shows a z rotation of
// minus its angle (the engine turns counter-clockwise).
//
//   CalculateActionNormalized(90)  == (1, 0)   exactly: the cosine is snapped to 0 or +-1
//   ClockwiseAngle({-1, 0})        == -90
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "engine/core/Math.h"

namespace horde::battle::BattleUtils {

inline constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
inline constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// v as an int, stopping at the int's bounds (converting a double out of range is undefined); 0 for NaN.
inline int32_t SaturateInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// dir(a) for a in degrees. The cosine is snapped (0 below 1e-6, else its sign) and the sine scaled
// to match before normalising, so the axes come out exact: dir(90) is (1, 0), not (1, -4e-8).
// (0, 0) for a non-finite angle.
engine::Vector2 CalculateActionNormalized(float degrees);
// The same for an angle in radians (the wander targets draw their angle in radians).
engine::Vector2 CalculateActionNormalizedRadians(float radians);

// The unsigned angle in degrees between up and v, in [0, 180]; 0 for a vector shorter than 1e-15
// or a non-finite one.
float AngleFromUp(engine::Vector2 v);
// The clockwise angle of v in degrees, in [-180, 180]: negative when v points left.
float ClockwiseAngle(engine::Vector2 v);
// The z rotation that turns an object to face v: minus the angle when v points right, the angle
// otherwise.
float EulerZForDirection(engine::Vector2 v);

// v scaled to unit length; (0, 0) when its length is at most `epsilon` or not finite.
engine::Vector2 SafeNormalize(engine::Vector2 v, float epsilon = 0.00001f);
// The unit vector from `from` towards `to`; (0, 0) when they are closer than `epsilon`.
engine::Vector2 Towards(engine::Vector2 from, engine::Vector2 to, float epsilon = 0.00001f);

inline bool IsFinite(engine::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline float Distance(engine::Vector2 a, engine::Vector2 b) { return (a - b).Magnitude(); }
inline float SqrDistance(engine::Vector2 a, engine::Vector2 b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace horde::battle::BattleUtils
