/*
 * Builds identity and translation matrices and applies a matrix to a point, with the translation
 * held in m[3], m[7] and m[11].
 */
#pragma once
// A 4 x 4 transform, row-major, applied to column vectors.
#include <array>

#include "engine/core/Math.h"

namespace horde::engine {

struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 Identity() { return {}; }
    static constexpr Matrix4x4 Translate(Vector3 t) {
        return {{1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1}};
    }
    // Exact comparison: a matrix off by rounding is not identity.
    constexpr bool IsIdentity() const { return *this == Identity(); }
    constexpr Vector3 MultiplyPoint(Vector3 p) const {
        const float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
        // Translation gives w = 1; w = 0 skips the divide. Translate({5,0,0}) takes (1,2,3) to
        // (6,2,3).
        const float inv = w != 0 ? 1 / w : 1;
        return {(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) * inv, (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) * inv,
                (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) * inv};
    }
    constexpr bool operator==(const Matrix4x4&) const = default;
};

}  // namespace horde::engine
