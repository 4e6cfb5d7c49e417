#pragma once
// Collider shapes as data: the battle reads them to size its own contact tests; no physics engine
// steps them.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace horde::engine {

class BoxCollider2D final : public Cloneable<BoxCollider2D> {
public:
    Vector2 offset{};
    Vector2 size{1, 1};
    const char* TypeName() const override { return "BoxCollider2D"; }
};

class CircleCollider2D final : public Cloneable<CircleCollider2D> {
public:
    Vector2 offset{};
    float radius = 0.5f;
    const char* TypeName() const override { return "CircleCollider2D"; }
};

}  // namespace horde::engine
