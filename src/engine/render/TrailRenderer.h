#pragma once
// A trail as data: the path its object has travelled over the last `time` seconds, as world
// points at least `minVertexDistance` apart, with a width running from startWidth at the head
// to endWidth at the tail. Stepped once a frame by the frame driver (Update), or by hand through
// Simulate. While `emitting` is false the trail stops growing and its points age out; Clear
// drops them at once (a pooled bullet's trail must not draw a line from where it last died).
// Points are capped at maxPoints (the oldest go first), so a long trail never grows unbounded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace horde::engine {

class TrailRenderer final : public Cloneable<TrailRenderer, Renderer> {
public:
    float time = 0.5f;  // seconds a point lives
    float minVertexDistance = 0.1f;
    float startWidth = 0.1f;
    float endWidth = 0;
    bool emitting = true;
    int32_t maxPoints = 64;

    void Clear() { points_.clear(); }
    void Simulate(float dt);

    size_t positionCount() const { return points_.size(); }
    // Oldest first; the last is the newest.
    Vector3 GetPosition(size_t i) const { return i < points_.size() ? points_[i].position : Vector3{}; }
    // Width of point i: endWidth for a point about to expire, startWidth for a fresh one.
    float WidthAt(size_t i) const;

    void Update() override;
    const char* TypeName() const override { return "TrailRenderer"; }

private:
    struct Point {
        Vector3 position;
        float age = 0;
    };
    std::vector<Point> points_;
};

}  // namespace horde::engine
