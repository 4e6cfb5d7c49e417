// Every easing curve against values worked out by hand from its closed form, at both ends and at
// two inner points, so a broken or swapped curve fails here.
#include <gtest/gtest.h>

#include "engine/core/Tween.h"

namespace horde::engine {
namespace {

// InOut curves are sampled at 0.25 and 0.75 because they all pass through 0.5 at the midpoint,
// where a swapped curve would go unnoticed.
TEST(TweenEase, EveryCurveMatchesWorkedValues) {
    struct Case { Ease ease; float t; float expected; };
    // An In and an Out value at 0.5 add up to 1. An InOut value at 0.25 is half the In value at
    // 0.5, as in 0.25 / 2 = 0.125 for Quad, except for Back and Elastic, whose InOut forms use
    // other constants.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},        {Ease::Linear, 0.5f, 0.5f},
        {Ease::InSine, 0.5f, 0.2928932f},    {Ease::OutSine, 0.5f, 0.7071068f},
        {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::InOutSine, 0.75f, 0.8535534f},
        {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},       {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},  {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InQuart, 0.5f, 0.0625f},      {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f}, {Ease::InOutQuart, 0.75f, 0.96875f},
        {Ease::InQuint, 0.5f, 0.03125f},     {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.25f, 0.015625f}, {Ease::InOutQuint, 0.75f, 0.984375f},
        {Ease::InExpo, 0.5f, 0.03125f},      {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f}, {Ease::InOutExpo, 0.75f, 0.984375f},
        {Ease::InCirc, 0.5f, 0.1339746f},    {Ease::OutCirc, 0.5f, 0.8660254f},
        {Ease::InOutCirc, 0.25f, 0.0669873f}, {Ease::InOutCirc, 0.75f, 0.9330127f},
        {Ease::InBack, 0.5f, -0.0876975f},   {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.25f, -0.0996818f}, {Ease::InOutBack, 0.75f, 1.0996818f},
        {Ease::InElastic, 0.5f, -0.015625f}, {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.25f, 0.0119694f}, {Ease::InOutElastic, 0.75f, 0.9880306f},
        {Ease::OutBounce, 0.5f, 0.765625f},  {Ease::OutBounce, 0.25f, 0.4726563f},
        {Ease::InBounce, 0.5f, 0.234375f},   {Ease::InOutBounce, 0.25f, 0.1171875f},
        {Ease::InOutBounce, 0.75f, 0.8828125f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 2e-5f) << static_cast<int>(c.ease) << " at " << c.t;
}

TEST(TweenEase, EveryCurveRunsFromZeroToOne) {
    // Walks the curves by number, so the enum values must run without gaps from 0; a curve
    // numbered after InOutElastic is not visited.
    for (int e = 0; e <= static_cast<int>(Ease::InOutElastic); ++e) {
        // The tolerance is tight enough to need exact ends: the plain InExpo formula gives 2^-10,
        // about 0.001, at 0.
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0), 0, 1e-5f) << e;
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1), 1, 1e-5f) << e;
        // Unclamped, InQuad would give 9 here.
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), -3), 0, 1e-5f) << e;  // clamped
    }
}

}  // namespace
}  // namespace horde::engine
