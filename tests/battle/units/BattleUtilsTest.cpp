/*
 * Pins the angle convention that the battle code shares: degrees run clockwise from up, so 90
 * points right, while the euler z that faces a direction runs the other way and is -90 there.
 * Angles become directions and back, and both ways are checked against the same axes. Input
 * without a usable direction gives a zero vector or angle 0, not a NaN.
 */
#include "battle/units/BattleUtils.h"

#include <gtest/gtest.h>

#include <limits>

namespace horde::battle {
namespace {

using engine::Vector2;

TEST(BattleUtils, DirectionOfAnAngleIsClockwiseFromUpWithTheAxesExact) {
    struct Case { float degrees; Vector2 dir; };
    // Angles outside one turn wrap: 270 is -90 and 450 is 90.
    for (auto [degrees, dir] : std::initializer_list<Case>{
             {0, {0, 1}}, {90, {1, 0}}, {-90, {-1, 0}}, {270, {-1, 0}}, {450, {1, 0}}}) {
        EXPECT_EQ(BattleUtils::CalculateActionNormalized(degrees), dir) << degrees;  // exact, not near
    }
    // Only the cosine is snapped: at 180 the sine's rounding stays, far below any visible angle.
    Vector2 d180 = BattleUtils::CalculateActionNormalized(180);
    EXPECT_EQ(d180.y, -1.0f);
    EXPECT_NEAR(d180.x, 0.0f, 1e-6f);
    Vector2 d45 = BattleUtils::CalculateActionNormalized(45);
    EXPECT_NEAR(d45.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(d45.y, 0.70710678f, 1e-6f);
    // x is the sine and y the cosine, so 210 degrees points down and to the left.
    Vector2 d210 = BattleUtils::CalculateActionNormalized(210);
    EXPECT_NEAR(d210.x, -0.5f, 1e-6f);
    EXPECT_NEAR(d210.y, -0.8660254f, 1e-6f);
    EXPECT_EQ(BattleUtils::CalculateActionNormalized(std::numeric_limits<float>::quiet_NaN()), (Vector2{}));
    EXPECT_EQ(BattleUtils::CalculateActionNormalizedRadians(3.14159265f / 2), (Vector2{1, 0}));
}

TEST(BattleUtils, AngleOfADirectionAndTheRotationThatFacesIt) {
    struct Case { Vector2 v; float clockwise; float eulerZ; };
    // The last vector points right but is too short to have a direction, so it gives 0 like the
    // zero vector and not 90.
    for (auto [v, clockwise, eulerZ] : std::initializer_list<Case>{
             {{0, 1}, 0, 0}, {{1, 0}, 90, -90}, {{-1, 0}, -90, 90}, {{0, -1}, 180, 180},
             {{1, 1}, 45, -45}, {{-2, -2}, -135, 135}, {{0, 0}, 0, 0}, {{1e-20f, 0}, 0, 0}}) {
        EXPECT_NEAR(BattleUtils::ClockwiseAngle(v), clockwise, 1e-4f) << v.x << "," << v.y;
        EXPECT_NEAR(BattleUtils::EulerZForDirection(v), eulerZ, 1e-4f) << v.x << "," << v.y;
    }
    // Round trip: the direction of a clockwise angle has that angle.
    for (float a : {-170.0f, -30.0f, 10.0f, 135.0f})
        EXPECT_NEAR(BattleUtils::ClockwiseAngle(BattleUtils::CalculateActionNormalized(a)), a, 1e-3f) << a;
}

TEST(BattleUtils, NormalisingRefusesTinyAndNonFiniteVectors) {
    EXPECT_EQ(BattleUtils::SafeNormalize({3, 4}), (Vector2{0.6f, 0.8f}));
    EXPECT_EQ(BattleUtils::SafeNormalize({0.000001f, 0}), (Vector2{}));
    // Dividing infinity by an infinite length would give a NaN.
    EXPECT_EQ(BattleUtils::SafeNormalize({std::numeric_limits<float>::infinity(), 0}), (Vector2{}));
    // Two equal points have no direction between them.
    EXPECT_EQ(BattleUtils::Towards({1, 1}, {1, 1}), (Vector2{}));
    EXPECT_EQ(BattleUtils::Towards({1, 1}, {1, 3}), (Vector2{0, 1}));
}

}  // namespace
}  // namespace horde::battle
