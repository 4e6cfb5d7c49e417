/*
 * Turns angles into directions and back, giving a zero vector or angle for non-finite input. The
 * degree version converts and hands over to the radian one, which ends in SafeNormalize;
 * ClockwiseAngle and EulerZForDirection both start from the unsigned AngleFromUp and differ in
 * which side gets the minus sign.
 */
#include "battle/units/BattleUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horde::battle::BattleUtils {

using engine::Vector2;


Vector2 CalculateActionNormalizedRadians(float radians) {
    if (!std::isfinite(radians)) return {};
    float s = std::sin(radians);
    float c = std::cos(radians);
    // A cosine within 1e-6 of zero is an axis: (+-1, 0) exactly. Spelled out rather than scaled by
    // 1/|c|, whose square overflows for the tiniest cosines.
    if (std::fabs(c) < 0.000001f) {
        if (s == 0) return {};
        return {s > 0 ? 1.0f : -1.0f, 0.0f};
    }
    float cy = c > 0 ? 1.0f : -1.0f;
    // Dividing by |c| leaves y at exactly +-1. For 120 degrees s = 0.866 and c = -0.5, so (1.732,
    // -1) is normalised to (0.866, -0.5).
    float x = s / std::fabs(c);
    return SafeNormalize({x, cy});
}

Vector2 CalculateActionNormalized(float degrees) {
    if (!std::isfinite(degrees)) return {};
    return CalculateActionNormalizedRadians(degrees * kDegToRad);
}

float AngleFromUp(Vector2 v) {
    if (!IsFinite(v)) return 0;
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len < 1e-15f) return 0;
    // Rounding can push the ratio just past 1, where acos gives NaN.
    float cosine = std::clamp(v.y / len, -1.0f, 1.0f);
    return std::acos(cosine) * kRadToDeg;
}

float ClockwiseAngle(Vector2 v) {
    float theta = AngleFromUp(v);
    return v.x < 0 ? -theta : theta;
}

float EulerZForDirection(Vector2 v) {
    float theta = AngleFromUp(v);
    return v.x > 0 ? -theta : theta;
}

Vector2 SafeNormalize(Vector2 v, float epsilon) {
    if (!IsFinite(v)) return {};
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    // The length can be infinite though v is finite: x = 1e20 overflows when squared.
    if (!(len > epsilon) || !std::isfinite(len)) return {};
    return {v.x / len, v.y / len};
}

Vector2 Towards(Vector2 from, Vector2 to, float epsilon) {
    Vector2 d = to - from;
    if (!IsFinite(d)) return {};
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len < epsilon || !std::isfinite(len)) return {};
    return {d.x / len, d.y / len};
}

}  // namespace horde::battle::BattleUtils
