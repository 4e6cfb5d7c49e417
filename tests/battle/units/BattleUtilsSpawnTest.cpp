// The spawn geometry with worked values: segment intersection, the appear rules, the random band
// and the repositioning of far monsters; bad views and positions never give a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NonFinite.h"
#include "battle/units/BattleUtils.h"
#include "battle/units/BattleUtilsSpawn.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;
using engine::Vector3;
namespace BU = BattleUtils;

// Each row is a first segment a-b, a second segment c-d and the point where they meet. In the
// right-edge row the ray has slope 1/2, so at x = 8 it is at y = 4, inside the edge's 0 to 10. The
// "not coplanar" row would cross at (1, 1) seen from the front, but its segments lie at z 0 and z
// 1.
TEST(BattleUtilsSpawn, TryGetIntersectPointCases) {
    struct Case {
        const char* name;
        Vector3 a, b, c, d;
        bool hit;
        Vector3 at;
    } cases[] = {
        {"cross at the middle", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true, {1, 1, 0}},
        {"ray through the right edge", {0, 0, 0}, {100, 50, 0}, {8, 0, 0}, {8, 10, 0}, true, {8, 4, 0}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, {}},
        {"collinear overlap is parallel", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false, {}},
        {"touching at an end is not strictly across", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, false, {}},
        {"boxes apart", {0, 0, 0}, {1, 1, 0}, {5, 0, 0}, {6, -1, 0}, false, {}},
        {"lines cross beyond the segment", {0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {2, 1, 0}, false, {}},
        {"not coplanar", {0, 0, 0}, {2, 2, 0}, {0, 2, 1}, {2, 0, 1}, false, {}},
        {"NaN end", {0, 0, 0}, {kNaN, 2, 0}, {0, 2, 0}, {2, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        Vector3 out{};
        EXPECT_EQ(BU::TryGetIntersectPoint(c.a, c.b, c.c, c.d, out), c.hit) << c.name;
        // On a miss the out point is not compared, which is why the missing rows leave it empty.
        if (!c.hit) continue;
        EXPECT_NEAR(out.x, c.at.x, 1e-5f) << c.name;
        EXPECT_NEAR(out.y, c.at.y, 1e-5f) << c.name;
    }
}

// Half sizes 8 and 4 with a band of 2 put the band's outer edges at offsets 10 and 6 from the
// centre. The bounds in the tests below are these four numbers, so changing one here means
// changing them there.
BU::SpawnView View(int32_t levelType = 1) {
    return {.center = {10, 20}, .halfWidth = 8, .halfHeight = 4, .band = 2, .levelType = levelType};
}

// What p1 and p2 mean depends on the type: type 1 takes an angle in p1, type 2 a distance and then
// an angle, type 4 a radius in p1.
UnitConfigInfo RowOf(int32_t type, float p1, float p2) {
    UnitConfigInfo row;
    row.appearType = type;
    row.appearParam1 = p1;
    row.appearParam2 = p2;
    return row;
}

TEST(BattleUtilsSpawn, FixedRulesGiveWorkedPositions) {
    engine::Random rng(7);
    struct Case {
        const char* name;
        UnitConfigInfo row;
        Vector2 want;
    } cases[] = {
        // Type 2: centre + dir(p2) x p1.
        {"type 2 at 90 degrees", RowOf(2, 5, 90), {15, 20}},
        {"type 2 at 180 degrees", RowOf(2, 3, 180), {10, 17}},
        // Type 1 at 30 degrees misses the right edges (x = 8 is reached at y 13.9) and lands on
        // the band's outer top edge y = H + Dp = 6, at x = 6 tan 30.
        {"type 1 at 30 degrees", RowOf(1, 30, 0), {10 + 3.4641f, 26}},
    };
    for (const Case& c : cases) {
        Vector2 p = BU::GetEnemyAppearPosition(c.row, View(), rng, std::nullopt);
        EXPECT_NEAR(p.x, c.want.x, 1e-4f) << c.name;
        EXPECT_NEAR(p.y, c.want.y, 1e-4f) << c.name;
    }
    // Type 1 at 80 degrees crosses both right edges: x between W' and W' + Dp, on the ray.
    for (int k = 0; k < 20; ++k) {
        // 80 degrees clockwise from up is 10 degrees above the x axis, hence tan 10. The ray is at
        // y 1.41 when x is 8 and at y 1.76 when x is 10, well under the top edge at 4, so it
        // leaves through the right side. Subtracting the centre lets the view's own numbers be
        // used.
        Vector2 p = BU::GetEnemyAppearPosition(RowOf(1, 80, 0), View(), rng, std::nullopt) - Vector2{10, 20};
        EXPECT_GE(p.x, 8 - 1e-3f);
        EXPECT_LE(p.x, 10 + 1e-3f);
        EXPECT_NEAR(p.y, p.x * std::tan(10.0f * 3.14159265f / 180.0f), 1e-3f);
    }
}

TEST(BattleUtilsSpawn, RandomBandStaysOutsideTheViewAndFavoursTheRight) {
    engine::Random rng(3);
    BU::SpawnView v = View();
    int right = 0, others = 0;
    for (int k = 0; k < 2000; ++k) {
        // The result is an offset from the view's centre, not a world position as
        // GetEnemyAppearPosition gives, so it is compared with the half sizes directly.
        Vector2 p = BU::RandomAppearPos(v, rng);
        bool outside = std::fabs(p.x) >= 8 - 1e-4f || std::fabs(p.y) >= 4 - 1e-4f;
        ASSERT_TRUE(outside) << p.x << "," << p.y;
        ASSERT_LE(std::fabs(p.x), 10 + 1e-4f);
        ASSERT_LE(std::fabs(p.y), 6 + 1e-4f);
        // Only points beside the view's height count as right. A corner point such as (9, 5) goes
        // to the others.
        if (p.x >= 8 && std::fabs(p.y) <= 4) ++right;
        else ++others;
    }
    // About 800 of the 2000 are expected. The bounds of 640 and 960 are some seven standard
    // deviations away, so they catch a changed weight and not ordinary scatter.
    EXPECT_GT(right, 2000 * 0.32);  // 2 of 5
    EXPECT_LT(right, 2000 * 0.48);
}

TEST(BattleUtilsSpawn, LevelTypesAndTheCasterRule) {
    engine::Random rng(5);
    // Appear type 0 leaves the choice to the level type, so one row serves for both levels below.
    UnitConfigInfo plain = RowOf(0, 0, 0);
    for (int k = 0; k < 200; ++k) {
        // Level type 3 spawns inside the view with a margin of 1 at the left, right and bottom and
        // 2 at the top: x from -7 to 7, y from -3 to 2.
        Vector2 a = BU::GetEnemyAppearPosition(plain, View(3), rng, std::nullopt) - Vector2{10, 20};
        EXPECT_GE(a.x, 1 - 8 - 1e-4f);
        EXPECT_LE(a.x, 8 - 1 + 1e-4f);
        EXPECT_GE(a.y, 1 - 4 - 1e-4f);
        EXPECT_LE(a.y, 4 - 2 + 1e-4f);
        // Level type 2 uses only the strips above and below the view, 4 to 6 from the centre, and
        // keeps 1 away from the sides.
        Vector2 b = BU::GetEnemyAppearPosition(plain, View(2), rng, std::nullopt) - Vector2{10, 20};
        EXPECT_LE(std::fabs(b.x), 7 + 1e-4f);
        EXPECT_GE(std::fabs(b.y), 4 - 1e-4f);
        EXPECT_LE(std::fabs(b.y), 6 + 1e-4f);
        // The caster's position is a world position, so nothing is subtracted here. The row's 3 is
        // the largest distance from it.
        Vector2 c = BU::GetEnemyAppearPosition(RowOf(4, 3, 0), View(1), rng, Vector2{-5, -5});
        EXPECT_LE(BU::Distance(c, {-5, -5}), 3 + 1e-4f);
    }
    // No caster: the view centre.
    EXPECT_EQ(BU::GetEnemyAppearPosition(RowOf(4, 3, 0), View(1), rng, std::nullopt), (Vector2{10, 20}));
}

TEST(BattleUtilsSpawn, BadViewsAndParametersGiveTheCentreNeverANaN) {
    engine::Random rng(1);
    BU::SpawnView zero = View();
    // The three bad views differ in kind: no size at all, a NaN band and an infinite width.
    zero.halfWidth = zero.halfHeight = 0;
    BU::SpawnView nan = View();
    nan.band = kNaN;
    BU::SpawnView huge = View();
    huge.halfWidth = std::numeric_limits<float>::infinity();
    for (const BU::SpawnView& v : {zero, nan, huge}) {
        for (int type : {0, 1, 2, 4}) {
            // Type 4 has a caster at (1, 1) here and still gives the centre, so a bad view
            // overrides the row's rule and not just the random band.
            Vector2 p = BU::GetEnemyAppearPosition(RowOf(type, 90, 90), v, rng, Vector2{1, 1});
            EXPECT_EQ(p, (Vector2{10, 20})) << type;
        }
        // As an offset, the zero vector means the same centre.
        EXPECT_EQ(BU::RandomAppearPos(v, rng), (Vector2{}));
    }
    Vector2 p = BU::GetEnemyAppearPosition(RowOf(2, kNaN, 90), View(), rng, std::nullopt);
    // A bad parameter in a good view has to give a finite point; which one is left open.
    EXPECT_TRUE(BU::IsFinite(p));
    BU::SpawnView nanCentre = View();
    nanCentre.center = {kNaN, 0};
    // With a NaN centre the centre itself is no fallback, so finiteness is all that can be asked.
    EXPECT_TRUE(BU::IsFinite(BU::GetEnemyAppearPosition(RowOf(0, 0, 0), nanCentre, rng, std::nullopt)));
}

TEST(BattleUtilsSpawn, VerticalLevelsWrapFarMonstersAcrossTheView) {
    // Camera y 10, H 4, D 3: beyond 17 above wraps to 3.1; beyond 3 below wraps to 16.9.
    struct Case {
        float y;
        bool moved;
        float want;
    } cases[] = {{17.5f, true, 3.1f}, {2.5f, true, 16.9f}, {15, false, 15}, {17, false, 17}};
    // 17.5 is over 10 + 4 + 3, so it goes to 10 - 4 - 3 = 3 plus 0.1. The 0.1 puts it inside the
    // opposite limit, so the next call does not send it straight back. Exactly 17 stays, as the
    // limit itself is still allowed.
    for (const Case& c : cases) {
        Vector2 p{1, c.y};
        EXPECT_EQ(BU::RepositionFarType2(p, 10, 4, 3), c.moved) << c.y;
        EXPECT_NEAR(p.y, c.want, 1e-4f) << c.y;
        EXPECT_EQ(p.x, 1);
    }
    Vector2 bad{0, kNaN};
    EXPECT_FALSE(BU::RepositionFarType2(bad, 10, 4, 3));
}

TEST(BattleUtilsSpawn, FarMonstersBehindTheHeroMoveIntoTheBandAhead) {
    engine::Random rng(11);
    BU::SpawnView v{.center = {}, .halfWidth = 8, .halfHeight = 4, .band = 2, .levelType = 1};
    const Vector2 hero{0, 0}, facingUp{0, 1};
    // Near: stays.
    Vector2 near{0, -6};
    // This one is behind the hero too, so only its distance keeps it in place.
    EXPECT_FALSE(BU::RepositionFarType1(near, hero, facingUp, {1, 0}, v, 3, rng));
    // Far ahead (the side it faces): stays.
    Vector2 ahead{0, 30};
    // As far away as the monsters at -30 below, so here the side alone decides.
    EXPECT_FALSE(BU::RepositionFarType1(ahead, hero, facingUp, {1, 0}, v, 3, rng));
    EXPECT_EQ(ahead, (Vector2{0, 30}));
    // Far behind: lands between the view's edge and the band's outer edge, on the facing's side.
    // (A ray that slips past the band's corner misses its outer edge and leaves the monster be.)
    int moved = 0;
    for (int k = 0; k < 50; ++k) {
        Vector2 behind{0, -30};
        if (!BU::RepositionFarType1(behind, hero, facingUp, {1, 0}, v, 3, rng)) {
            // A refused move must leave the position untouched, since the caller keeps using it.
            EXPECT_EQ(behind, (Vector2{0, -30}));
            continue;
        }
        ++moved;
        // The facing is straight up, so its side is y from 0 upward.
        EXPECT_GE(behind.y, -1e-3f);
        // Both conditions are needed: (3, 5) is in the band, (3, 2) would appear in plain sight
        // and (12, 0) would be too far out.
        bool outsideView = std::fabs(behind.x) >= 8 - 1e-3f || std::fabs(behind.y) >= 4 - 1e-3f;
        bool insideBand = std::fabs(behind.x) <= 10 + 1e-3f && std::fabs(behind.y) <= 6 + 1e-3f;
        EXPECT_TRUE(outsideView && insideBand) << behind.x << "," << behind.y;
    }
    // Without a lower bound the loop would also pass if no monster were ever moved.
    EXPECT_GT(moved, 35);
    Vector2 nanPos{kNaN, 0};
    EXPECT_FALSE(BU::RepositionFarType1(nanPos, hero, facingUp, {1, 0}, v, 3, rng));
}

}  // namespace
}  // namespace horde::battle::test
