/*
 * Reads Euler angles back from quaternions to check they stay from 0 up to, but not including,
 * 360.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

using namespace horde::engine;

TEST(Quaternion, EulerAnglesStayBelowAFullTurn) {
    // Adding 360 to -0.00001 rounds to exactly 360 in float, which the strict upper bound rejects.
    for (Vector3 e : {Vector3{0, 0, -0.00001f}, Vector3{-0.00001f, 0, 0}, Vector3{0, -0.00001f, 0}}) {
        Vector3 back = Quaternion::Euler(e).EulerAngles();
        for (float a : {back.x, back.y, back.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
    }
    EXPECT_TRUE(NearlyEqual(Quaternion::Euler(10, 20, 30).EulerAngles(), {10, 20, 30}, 1e-3f));
}
