#pragma once
// The battle's own overlap tests: units carry no engine physics, so every pair test of the
// collision passes comes down to these few functions on circles and rotated boxes.
//
//   Corners box = GetRectangleVertex(pos, scaleY, rotationZ, offset, size);
//   bool hit = CheckOverlap(centre, radius, box);        // a touching edge counts
//
// Conventions that decide the border cases:
// - two circles overlap only when the distance of their centres is strictly below the sum of the
//   radii (touching circles do not collide);
// - a circle and a box overlap when the circle reaches an edge (touching counts) or its centre is
//   inside the box;
// - two boxes overlap when a corner of one lies strictly inside the other: a corner on an edge is
//   outside, and crossings with no corner inside count as no overlap (cheap, and what the game's
//   feel was tuned on).
#include <array>

#include "engine/core/Math.h"

namespace horde::battle {

class UnitInstance;

// A box's corners C0..C3: (-w/2,-h/2), (-w/2,+h/2), (+w/2,+h/2), (+w/2,-h/2) about its centre,
// rotated with the box.
using Corners = std::array<engine::Vector2, 4>;

bool IsTwoCircleIntersect(engine::Vector2 c1, float r1, engine::Vector2 c2, float r2);
// p strictly inside the box (both cross-product tests strictly positive): an edge is outside.
bool IsPointInRectangle(engine::Vector2 p, const Corners& box);
bool IsTwoRectanglesIntersect(const Corners& a, const Corners& b);
// Circle (centre q, radius r) against a box; touching an edge counts.
bool CheckOverlap(engine::Vector2 q, float r, const Corners& box);
// The corners of a box collider: object position `p`, y scale `s` (the x scale is not used),
// z rotation `rotationZ` in degrees (counter-clockwise), collider offset and size before scaling.
Corners GetRectangleVertex(engine::Vector2 p, float s, float rotationZ, engine::Vector2 offset, engine::Vector2 size);

// The shapes of a unit as the pair tests read them. A unit with circleColliderRadius > 0 is a
// circle, otherwise a box. The circle's offset is applied along the unit's direction of motion
// (|offset| x scale y along `normalized`), not rotated with the object.
bool IsCircle(const UnitInstance& unit);
// Centre and radius for the circle-circle test: radius x |scale x|.
void CircleForCircleTest(const UnitInstance& unit, engine::Vector2& centre, float& radius);
// Centre and radius for the circle-box test: radius x scale y.
void CircleForBoxTest(const UnitInstance& unit, engine::Vector2& centre, float& radius);
// The unit's box from its cached transform (the values SetTransform writes to its object).
Corners UnitRectangle(const UnitInstance& unit);

}  // namespace horde::battle
