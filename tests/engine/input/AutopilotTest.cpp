#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/input/Autopilot.h"

using namespace horde::engine;

namespace {

AutopilotView Hero(Vector2 at) {
    AutopilotView v;
    v.hasHero = true;
    v.hero = at;
    return v;
}

// The quiet part of the policy (the idle walk) is kept out of the way unless a case is about it.
AutopilotDef NoOrbit() { return {.orbitWeight = 0}; }

bool OnGrid(float a) { return std::round(a * 64) == a * 64 && a >= -1 && a <= 1; }

}  // namespace

// A table of small battles and the way the stick must lean in each.
TEST(AutopilotPolicy, SteersAwayFromThreatsTowardItemsAndOffTheArenaWalls) {
    struct Case {
        const char* name;
        AutopilotView view;
        AutopilotDef def;
        int wantX, wantY;  // sign the axis must have: -1, 0 or +1
    };
    AutopilotView threatRight = Hero({0, 0});
    threatRight.threats = {{1, 0}};
    AutopilotView threatFar = Hero({0, 0});
    threatFar.threats = {{10, 0}};
    AutopilotView itemUp = Hero({0, 0});
    itemUp.pickups = {{0, 5}, {0, -8}};  // the nearer one wins
    AutopilotView threatBeforeItem = Hero({0, 0});
    threatBeforeItem.pickups = {{3, 0}};
    threatBeforeItem.threats = {{0.5f, 0}};
    AutopilotView wallRight = Hero({6.5f, 0});
    wallRight.hasArena = true;
    wallRight.arenaHalfSize = {6.7f, 4.7f};
    AutopilotView cornered = Hero({-6.5f, -4.5f});
    cornered.hasArena = true;
    cornered.arenaHalfSize = {6.7f, 4.7f};
    AutopilotView between = Hero({0, 0});
    between.threats = {{-1, 0}, {1, 0}, {0, -1}};  // left and right cancel, below pushes up
    AutopilotView onTop = Hero({2, 2});
    onTop.threats = {{2, 2}};

    for (const Case& c : std::initializer_list<Case>{
             {"a monster close on the right", threatRight, NoOrbit(), -1, 0},
             {"a monster beyond the radius", threatFar, NoOrbit(), 0, 0},
             {"the nearest item", itemUp, NoOrbit(), 0, 1},
             {"a monster between hero and item", threatBeforeItem, NoOrbit(), -1, 0},
             {"the arena's right wall", wallRight, NoOrbit(), -1, 0},
             {"the arena's bottom-left corner", cornered, NoOrbit(), 1, 1},
             {"monsters on three sides", between, NoOrbit(), 0, 1},
             {"standing on a monster", onTop, NoOrbit(), 1, 0},
             // Idle, east of the start: the walk goes round counter-clockwise, so north.
             {"the idle walk", Hero({4, 0}), {}, 0, 1},
         }) {
        AutopilotPolicy policy(c.def);
        Vector2 axes = policy.Steer(c.view);
        auto sign = [](float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
        EXPECT_EQ(sign(axes.x), c.wantX) << c.name << " x " << axes.x;
        EXPECT_EQ(sign(axes.y), c.wantY) << c.name << " y " << axes.y;
        EXPECT_TRUE(OnGrid(axes.x) && OnGrid(axes.y)) << c.name;
        EXPECT_LE(std::hypot(axes.x, axes.y), 1.0f + 1.0f / 32) << c.name;
    }
}

// The nearer of two threats wins; with a threat near the stick is pushed all the way; pushes that
// cancel become a sidestep; a hero with nothing to see rests; bad positions never turn into a
// non-finite stick.
TEST(AutopilotPolicy, NearerThreatWinsAndDangerPushesTheStickFully) {
    AutopilotPolicy policy(NoOrbit());
    AutopilotView v = Hero({0, 0});
    v.threats = {{-1, 0}, {2, 0}};
    EXPECT_EQ(policy.Steer(v), (Vector2{1, 0}));
    v.threats = {{3, 0}};  // barely inside the radius: a full push all the same
    EXPECT_EQ(policy.Steer(v), (Vector2{-1, 0}));
    v.threats = {{5, 0}};  // out of reach ...
    EXPECT_EQ(policy.Steer(v), (Vector2{0, 0}));
    v.threatReach = {2};  // ... unless it is big
    EXPECT_EQ(policy.Steer(v), (Vector2{-1, 0}));
    v.threatReach = {};
    v.threats = {{-1, 0}, {1, 0}};  // pinched: out sideways, not frozen
    Vector2 pinched = policy.Steer(v);
    EXPECT_EQ(pinched.x, 0.0f);
    EXPECT_EQ(std::abs(pinched.y), 1.0f);

    EXPECT_EQ(policy.Steer(AutopilotView{}), (Vector2{0, 0}));
    AutopilotView nan = Hero({NAN, 0});
    EXPECT_EQ(policy.Steer(nan), (Vector2{0, 0}));
    AutopilotView badThreat = Hero({0, 0});
    badThreat.threats = {{INFINITY, 0}, {NAN, NAN}};
    Vector2 axes = policy.Steer(badThreat);
    EXPECT_TRUE(std::isfinite(axes.x) && std::isfinite(axes.y));
}

// Inside the arena the hero leads the boss round the ring: from every side of the centre the
// stick has a counter-clockwise component, so the hero does not stop and wait to be caught.
TEST(AutopilotPolicy, CirclesInsideTheBossArena) {
    AutopilotPolicy policy;
    struct Case { Vector2 at; Vector2 tangent; };
    for (auto [at, tangent] : std::initializer_list<Case>{
             {{12.5f, 10}, {0, 1}}, {{10, 12.5f}, {-1, 0}}, {{7.5f, 10}, {0, -1}}, {{10, 7.5f}, {1, 0}}}) {
        AutopilotView v = Hero(at);
        v.hasArena = true;
        v.arenaCenter = {10, 10};
        v.arenaHalfSize = {6.7f, 4.7f};
        Vector2 axes = policy.Steer(v);
        EXPECT_GT(axes.x * tangent.x + axes.y * tangent.y, 0.0f) << at.x << "," << at.y;
    }
}
