/*
 * Overlap tests for circles and rotated rectangles, with helpers that build both shapes from a
 * unit's position, scale, rotation and collider. The rectangle tests need the corners in order
 * round the outline, as GetRectangleVertex returns them.
 */
#include "battle/units/CollisionGeometry.h"

#include <cmath>

#include "battle/units/UnitInstance.h"

namespace horde::battle {

using engine::Vector2;

namespace {

float Cross(Vector2 u, Vector2 v) { return u.x * v.y - u.y * v.x; }
float Dot(Vector2 u, Vector2 v) { return u.x * v.x + u.y * v.y; }

Vector2 Rotate(Vector2 v, float cosT, float sinT) { return {v.x * cosT - v.y * sinT, v.x * sinT + v.y * cosT}; }

}  // namespace

bool IsTwoCircleIntersect(Vector2 c1, float r1, Vector2 c2, float r2) {
    // The distance itself, not its square: the border case (distance == sum) must come out as the
    // plain comparison says.
    return (c1 - c2).Magnitude() < r1 + r2;
}

// Opposite edges run in opposite directions, so a point between them lies on the same side of both
// and each product is positive. Either winding works. A point exactly on an edge gives 0 and
// counts as outside.
bool IsPointInRectangle(Vector2 p, const Corners& c) {
    float a = Cross(c[1] - c[0], p - c[0]) * Cross(c[3] - c[2], p - c[2]);
    float b = Cross(c[2] - c[1], p - c[1]) * Cross(c[0] - c[3], p - c[3]);
    return a > 0 && b > 0;
}

bool IsTwoRectanglesIntersect(const Corners& a, const Corners& b) {
    for (const Vector2& p : a)
        if (IsPointInRectangle(p, b)) return true;
    for (const Vector2& p : b)
        if (IsPointInRectangle(p, a)) return true;
    return false;
}

// Takes the nearest point on each edge; touching counts as overlap, unlike in the circle test. An
// edge of almost no length gets a zero direction and is treated as its start point, which avoids a
// division by zero. The last line catches a circle lying wholly inside.
bool CheckOverlap(Vector2 q, float r, const Corners& box) {
    for (int i = 0; i < 4; ++i) {
        Vector2 start = box[static_cast<size_t>(i)];
        Vector2 end = box[static_cast<size_t>((i + 1) % 4)];
        Vector2 edge = end - start;
        float length = edge.Magnitude();
        Vector2 dir = length < 0.00001f ? Vector2{} : edge * (1.0f / length);
        float t = Dot(q - start, dir);
        Vector2 nearest = t <= 0 ? start : (t >= length ? end : start + dir * t);
        if (r >= (q - nearest).Magnitude()) return true;
    }
    return IsPointInRectangle(q, box);
}

Corners GetRectangleVertex(Vector2 p, float s, float rotationZ, Vector2 offset, Vector2 size) {
    float rad = rotationZ * engine::kDeg2Rad;
    float cosT = std::cos(rad), sinT = std::sin(rad);
    float w = size.x * s, h = size.y * s;
    Vector2 m = p + Rotate(offset * s, cosT, sinT);
    // Neighbours in this list share an edge, which IsPointInRectangle and CheckOverlap depend on.
    return {m + Rotate({-w / 2, -h / 2}, cosT, sinT), m + Rotate({-w / 2, h / 2}, cosT, sinT),
            m + Rotate({w / 2, h / 2}, cosT, sinT), m + Rotate({w / 2, -h / 2}, cosT, sinT)};
}

bool IsCircle(const UnitInstance& unit) { return unit.circleColliderRadius > 0; }

// The offset's length is laid along the heading, not along the offset's own direction. The
// absolute x scale keeps the radius positive for a mirrored unit.
void CircleForCircleTest(const UnitInstance& unit, Vector2& centre, float& radius) {
    centre = unit.goPosition + unit.normalized * (unit.colliderOffset.Magnitude() * unit.goScale.y);
    radius = unit.circleColliderRadius * std::fabs(unit.goScale.x);
}

// Same centre as the circle test, but the radius scales with y, as the rectangle from
// UnitRectangle does.
void CircleForBoxTest(const UnitInstance& unit, Vector2& centre, float& radius) {
    centre = unit.goPosition + unit.normalized * (unit.colliderOffset.Magnitude() * unit.goScale.y);
    radius = unit.circleColliderRadius * unit.goScale.y;
}

Corners UnitRectangle(const UnitInstance& unit) {
    return GetRectangleVertex(unit.goPosition, unit.goScale.y, unit.goEulerAngles.z, unit.colliderOffset, unit.boxColliderSize);
}

}  // namespace horde::battle
