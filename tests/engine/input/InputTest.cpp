/*
 * Checks the stored input axes: what is written with SetAxis is read back clamped to -1..1, and a
 * non-finite value reads as zero. The axes live in static state shared by the whole process. The
 * fixture therefore resets them after each test, so that no value leaks into the next one.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <limits>

using namespace horde::engine;

namespace {
struct InputTest : testing::Test {
    void TearDown() override { Input::ResetAxes(); }
};
}  // namespace

TEST_F(InputTest, AxesAreClampedAndNonFiniteReadsZero) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float set;
        float read;
    } cases[] = {{0.25f, 0.25f}, {-0.75f, -0.75f}, {1.0f, 1.0f}, {3.0f, 1.0f}, {-2.5f, -1.0f},
                 {kNaN, 0.0f},   {kInf, 0.0f},     {-kInf, 0.0f}};
    for (const Case& c : cases) {
        Input::SetAxis("Horizontal", 0.5f);  // a refused value must not keep the old one either
        Input::SetAxis("Horizontal", c.set);
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.read) << c.set;
        // The raw reading obeys the same limits, so 3 reads as 1 through both getters.
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), c.read) << c.set;
    }
}

TEST_F(InputTest, AxesAreIndependentAndUnknownNamesReadZero) {
    Input::SetAxis("Horizontal", 0.5f);
    Input::SetAxis("Vertical", -0.25f);
    // Writing an unknown name is accepted silently and stores nothing that can be read back.
    Input::SetAxis("Jump", 1.0f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(Input::GetAxis("Vertical"), -0.25f);
    EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
    EXPECT_EQ(Input::GetAxis("horizontal"), 0.0f);  // names are exact
    Input::ResetAxes();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}
