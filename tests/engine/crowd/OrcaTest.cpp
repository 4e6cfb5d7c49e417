#include "engine/crowd/Orca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace horde::engine::crowd;

namespace {

double Det(orca::Vec a, orca::Vec b) { return a.x * b.y - a.y * b.x; }
double Violation(const orca::Line& l, orca::Vec v) { return Det(l.direction, {l.point.x - v.x, l.point.y - v.y}); }

// Random half-planes that all admit `inside` (|inside| < maxSpeed), so the program has a solution.
std::vector<orca::Line> FeasibleLines(std::mt19937& rng, orca::Vec inside, int count) {
    std::uniform_real_distribution<double> angle(0, 6.283185307179586), slack(0, 0.5);
    std::vector<orca::Line> lines;
    for (int i = 0; i < count; ++i) {
        const double a = angle(rng), s = slack(rng);
        orca::Vec d{std::cos(a), std::sin(a)};
        orca::Vec left{-d.y, d.x};  // the permitted side
        lines.push_back({{inside.x - left.x * s, inside.y - left.y * s}, d});
    }
    return lines;
}

}  // namespace

TEST(OrcaSolve, MeetsEveryLineWhenThatIsPossible) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 500; ++trial) {
        auto lines = FeasibleLines(rng, {0.2, -0.1}, 1 + trial % 12);
        std::vector<orca::Line> scratch(lines.size());
        orca::Vec preferred{std::cos(trial * 0.7) * 2, std::sin(trial * 0.7) * 2};
        orca::Vec v = orca::SolveVelocity(lines, scratch, preferred, 1.0);
        EXPECT_LE(std::hypot(v.x, v.y), 1.0 + 1e-9) << trial;
        for (const orca::Line& l : lines) ASSERT_LE(Violation(l, v), 1e-9) << trial;
    }
}

TEST(OrcaSolve, KeepsThePreferredVelocityWhenItIsPermitted) {
    std::vector<orca::Line> lines{{{0, -1}, {1, 0}}, {{2, 0}, {0, 1}}};  // y >= -1, x <= 2
    std::vector<orca::Line> scratch(lines.size());
    orca::Vec v = orca::SolveVelocity(lines, scratch, {0.3, 0.4}, 1.0);
    EXPECT_EQ(v.x, 0.3);
    EXPECT_EQ(v.y, 0.4);
}

TEST(OrcaSolve, MinimisesTheWorstViolationWhenNothingIsPermitted) {
    // x >= 0.5 and x <= -0.5 leave nothing; the least violation is x = 0, violating both by 0.5.
    std::vector<orca::Line> lines{{{0.5, 0}, {0, -1}}, {{-0.5, 0}, {0, 1}}};
    std::vector<orca::Line> scratch(lines.size());
    orca::Vec v = orca::SolveVelocity(lines, scratch, {1, 0}, 1.0);
    EXPECT_NEAR(v.x, 0, 1e-9);
    EXPECT_NEAR(Violation(lines[0], v), 0.5, 1e-9);
    EXPECT_NEAR(Violation(lines[1], v), 0.5, 1e-9);
}

TEST(OrcaLine, PermitsTurningAwayAndForbidsKeepingOn) {
    // Two agents 1 apart closing at 1: keeping on collides within the horizon, stopping does not.
    orca::Body self{{0, 0}, {0.5, 0}, 0.3, 0};
    orca::Body other{{1, 0}, {-0.5, 0}, 0.3, 1};
    orca::Line l = orca::AvoidanceLine(self, other, 1.0 / 2.0, 1.0 / 0.25);
    EXPECT_GT(Violation(l, self.velocity), 0);
    EXPECT_LE(Violation(l, {-0.5, 0}), 0);
    // The other agent's line is the mirror image: each takes half of the change.
    orca::Line m = orca::AvoidanceLine(other, self, 1.0 / 2.0, 1.0 / 0.25);
    EXPECT_NEAR(Violation(l, self.velocity), Violation(m, other.velocity), 1e-12);
}
