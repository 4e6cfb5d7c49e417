// Curve evaluation, including keys whose time has no place in the order.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/AnimationCurve.h"

namespace horde::hud {
namespace {

TEST(AnimationCurve, InterpolatesBetweenKeysAndHoldsOutside) {
    AnimationCurve curve{{1, 10}, {0, 0}, {2, 30}};
    for (auto [time, value] : std::initializer_list<std::pair<float, float>>{
             {-1, 0}, {0, 0}, {0.5f, 5}, {1, 10}, {1.5f, 20}, {2, 30}, {9, 30}, {NAN, 0}}) {
        EXPECT_FLOAT_EQ(curve.Evaluate(time), value) << time;
    }
}

TEST(AnimationCurve, AKeyWithoutATimeIsNotKept) {
    AnimationCurve curve{{0, 0}, {1, 10}};
    curve.AddKey({NAN, 99});
    EXPECT_EQ(curve.keys().size(), 2u);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 5);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.99f), 9.9f);
}

}  // namespace
}  // namespace horde::hud
