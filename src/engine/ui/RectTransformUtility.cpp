/*
 * Maps screen points onto a rectangle by following a line along +z and intersecting it with the
 * rectangle's plane. The containment test uses the local-point conversion, which uses the
 * world-point one, so a failed intersection makes all three return false.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

namespace horde::engine::RectTransformUtility {

Vector2 WorldToScreenPoint(const UICamera* camera, Vector3 world) {
    if (!camera) return {world.x, world.y};
    Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen, const UICamera* camera,
                                        Vector3& world) {
    world = {};
    const Transform* t = rect.transform();
    if (!t) return false;
    Vector3 origin = camera ? camera->ScreenToWorldPoint({screen.x, screen.y, 0}) : Vector3{screen.x, screen.y, 0};
    if (!camera) origin.z = t->position().z - 1;
    Vector3 dir{0, 0, 1};
    Vector3 normal = t->rotation() * Vector3{0, 0, -1};
    float denom = Dot(dir, normal);
    // A rectangle turned 90 degrees about y is seen edge-on: the denominator is near zero and the
    // division below would give a meaningless point.
    if (std::fabs(denom) < 1e-6f) return false;
    // d may be negative, so a plane behind the starting point is hit as well.
    float d = Dot(t->position() - origin, normal) / denom;
    world = origin + dir * d;
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, const UICamera* camera,
                                        Vector2& local) {
    local = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
    Vector3 l = rect.transform()->InverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const UICamera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screen, camera, local)) return false;
    return rect.rect().Contains(local);
}

}  // namespace horde::engine::RectTransformUtility
