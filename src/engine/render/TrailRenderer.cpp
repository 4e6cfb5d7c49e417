/*
 * Ages a trail's points, drops the expired ones and appends the object's position once it has
 * moved far enough. Update passes the world's frame time to Simulate, and WidthAt reads the ages
 * Simulate left behind.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace horde::engine {

void TrailRenderer::Simulate(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const float life = std::isfinite(time) ? time : 0.0f;
    // Compacting in place keeps the points oldest first, which back() and the erase below rely on.
    size_t keep = 0;
    for (Point& p : points_) {
        p.age += dt;
        if (p.age < life) points_[keep++] = p;
    }
    points_.resize(keep);
    if (!emitting || life <= 0) return;
    const Transform* t = transform();
    if (!t) return;
    const Vector3 at = t->position();
    if (!points_.empty()) {
        const Vector3 last = points_.back().position;
        const float dx = at.x - last.x, dy = at.y - last.y, dz = at.z - last.z;
        const float minD = std::isfinite(minVertexDistance) ? std::max(minVertexDistance, 0.0f) : 0.0f;
        // The negated comparison also turns away NaN positions; with a minimum of 0, an object at
        // rest adds no duplicates.
        if (!(dx * dx + dy * dy + dz * dz >= minD * minD) || (minD == 0 && dx == 0 && dy == 0 && dz == 0)) return;
    }
    const size_t cap = static_cast<size_t>(std::max(maxPoints, 1));
    if (points_.capacity() < cap) points_.reserve(cap);
    // Makes room for one more: 64 points at a cap of 64 lose 1.
    if (points_.size() >= cap) points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(points_.size() - cap + 1));
    points_.push_back({at, 0});
}

float TrailRenderer::WidthAt(size_t i) const {
    if (i >= points_.size()) return 0;
    const float u = time > 0 ? std::clamp(points_[i].age / time, 0.0f, 1.0f) : 1.0f;
    return startWidth + (endWidth - startWidth) * u;
}

void TrailRenderer::Update() {
    World* w = world();
    Simulate(w ? w->time().deltaTime : 0.0f);
}

}  // namespace horde::engine
