#include <gtest/gtest.h>

#include "battle/units/CollisionGeometry.h"
#include "battle/units/UnitInstance.h"

namespace horde::battle {
namespace {

using engine::Vector2;

// An axis-aligned box about `c` with half extents (hx, hy), corners in C0..C3 order.
Corners Box(Vector2 c, float hx, float hy, float rotation = 0) {
    return GetRectangleVertex(c, 1, rotation, {}, {2 * hx, 2 * hy});
}

TEST(CollisionGeometry, TwoCirclesMustOverlapStrictly) {
    struct Case { Vector2 c2; float r2; bool hit; };
    for (auto [c2, r2, hit] : std::initializer_list<Case>{
             {{2, 0}, 1, false},        // distance == sum: touching is not a hit
             {{1.999f, 0}, 1, true},
             {{3, 4}, 4, false},        // 5 == 1 + 4
             {{3, 4}, 4.001f, true},
             {{0, 0}, 0.1f, true},
         }) {
        EXPECT_EQ(IsTwoCircleIntersect({0, 0}, 1, c2, r2), hit) << c2.x << "," << c2.y << " r " << r2;
    }
}

TEST(CollisionGeometry, PointInRectangleIsStrict) {
    Corners box = Box({0, 0}, 1, 1);
    struct Case { Vector2 p; bool inside; };
    for (auto [p, inside] : std::initializer_list<Case>{
             {{0, 0}, true}, {{0.999f, 0.999f}, true}, {{1, 0}, false}, {{0, -1}, false},
             {{1, 1}, false}, {{1.001f, 0}, false}, {{-2, 0}, false}}) {
        EXPECT_EQ(IsPointInRectangle(p, box), inside) << p.x << "," << p.y;
    }
}

TEST(CollisionGeometry, CircleAndRectangleCountTouching) {
    Corners box = Box({0, 0}, 1, 1);
    Corners turned = Box({0, 0}, 1, 1, 45);  // a diamond reaching sqrt(2) along the axes
    struct Case { const Corners* box; Vector2 q; float r; bool hit; };
    for (auto [b, q, r, hit] : std::initializer_list<Case>{
             {&box, {2, 0}, 1, true},               // touching an edge counts
             {&box, {2.001f, 0}, 1, false},
             {&box, {0, 0}, 0.01f, true},           // centre inside, reaching no edge
             {&box, {1.7f, 1.7f}, 1, true},         // nearest the corner: 0.99
             {&box, {1.75f, 1.75f}, 1, false},      // 1.06 from the corner
             {&turned, {1.5f, 0}, 0.05f, false},     // the corner is at 1.414
             {&turned, {1.45f, 0}, 0.05f, true},
         }) {
        EXPECT_EQ(CheckOverlap(q, r, *b), hit) << q.x << "," << q.y << " r " << r;
    }
}

TEST(CollisionGeometry, TwoRectanglesOverlapByCornerContainment) {
    Corners a = Box({0, 0}, 1, 1);
    struct Case { Corners b; bool hit; const char* what; };
    for (const auto& [b, hit, what] : std::initializer_list<Case>{
             {Box({2, 0}, 1, 1), false, "a shared edge"},
             {Box({1.5f, 0.5f}, 1, 1), true, "overlapping corners"},
             {Box({1.5f, 0}, 1, 1), false, "corners only on the other's edges"},
             {Box({0, 0}, 0.5f, 0.5f), true, "one inside the other"},
             {Box({0, 0}, 3, 3), true, "the other inside the one"},
             {Box({2.3f, 0}, 1, 1, 45), true, "a rotated corner inside"},
             {Box({2.5f, 0}, 1, 1, 45), false, "a rotated box apart"},
         }) {
        EXPECT_EQ(IsTwoRectanglesIntersect(a, b), hit) << what;
    }
    // A cross: the edges cross but no corner lies inside the other box.
    EXPECT_FALSE(IsTwoRectanglesIntersect(Box({0, 0}, 2, 0.25f), Box({0, 0}, 0.25f, 2)));
}

TEST(CollisionGeometry, RectangleVertexRotatesOffsetAndSizeWithTheObject) {
    // P (1, 2), y scale 2, 90 degrees: size (2, 4), offset (1, 0) turned to (0, 1), centre (1, 3).
    Corners c = GetRectangleVertex({1, 2}, 2, 90, {0.5f, 0}, {1, 2});
    Vector2 expected[4] = {{3, 2}, {-1, 2}, {-1, 4}, {3, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[static_cast<size_t>(i)].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(c[static_cast<size_t>(i)].y, expected[i].y, 1e-5f) << i;
    }
}

TEST(CollisionGeometry, UnitCircleOffsetFollowsTheDirectionOfMotion) {
    UnitInstance u;
    u.goPosition = {1, 1};
    u.normalized = {0, -1};
    u.colliderOffset = {3, 4};  // length 5, applied along the direction, not rotated
    u.goScale = {-2, 2, 2};
    u.circleColliderRadius = 0.5f;
    Vector2 centre;
    float r;
    CircleForCircleTest(u, centre, r);
    EXPECT_EQ(centre, (Vector2{1, -9}));
    EXPECT_EQ(r, 1.0f);  // |scale x|
    u.goScale = {2, 3, 1};
    CircleForBoxTest(u, centre, r);
    EXPECT_EQ(centre, (Vector2{1, -14}));
    EXPECT_EQ(r, 1.5f);  // scale y
    // A box ignores the x scale.
    u.circleColliderRadius = 0;
    u.colliderOffset = {};
    u.boxColliderSize = {1, 1};
    u.goScale = {100, 1, 1};
    Corners box = UnitRectangle(u);
    EXPECT_NEAR(box[2].x, 1.5f, 1e-6f);
}

}  // namespace
}  // namespace horde::battle
