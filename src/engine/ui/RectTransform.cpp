/*
 * Works out a rectangle's size, position and corners on demand from its anchors, pivot and
 * sizeDelta, without caching any result. Size depends on the parent rectangle, while position is
 * read from and written to the Transform, relative to a reference point on the parent. Changing
 * the size therefore leaves localPosition alone, and resizing the parent can change what
 * anchoredPosition() reports.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"

namespace horde::engine {

RectTransform* RectTransform::Of(const GameObject* go) { return go ? go->GetComponent<RectTransform>() : nullptr; }

RectTransform* RectTransform::Ensure(GameObject* go) { return go ? go->GetOrAddComponent<RectTransform>() : nullptr; }

RectTransform* RectTransform::parentRect() const {
    Transform* t = transform();
    Transform* p = t ? t->parent() : nullptr;
    return p ? Of(p->gameObject()) : nullptr;
}

Rect RectTransform::rect() const {
    // The parent's size only matters to a rectangle that stretches with it; fixed anchors keep
    // this constant-time, however deep the tree.
    Vector2 parentSize{};
    bool stretches = anchorMax.x != anchorMin.x || anchorMax.y != anchorMin.y;
    if (stretches)
        if (RectTransform* p = parentRect()) parentSize = p->size();
    // With anchors 0 and 1, a parent 200 wide and a sizeDelta.x of -20, the width is -20 + 1 * 200
    // = 180.
    float w = sizeDelta.x + (anchorMax.x - anchorMin.x) * parentSize.x;
    float h = sizeDelta.y + (anchorMax.y - anchorMin.y) * parentSize.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

Vector2 RectTransform::AnchorReference() const {
    RectTransform* p = parentRect();
    if (!p) return {};
    Rect pr = p->rect();
    float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    // For a parent 200 wide with pivot 0.5, pr.x is -100, so both anchors at 0.25 put the
    // reference at -100 + 200 * 0.25 = -50.
    return {pr.x + pr.width * ax, pr.y + pr.height * ay};
}

Vector2 RectTransform::anchoredPosition() const {
    Transform* t = transform();
    if (!t) return {};
    Vector3 lp = t->localPosition();
    Vector2 ref = AnchorReference();
    return {lp.x - ref.x, lp.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    Transform* t = transform();
    if (!t) return;
    Vector2 ref = AnchorReference();
    Vector3 lp = t->localPosition();
    t->SetLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize{};
    if (RectTransform* p = parentRect()) parentSize = p->size();
    // Solves the formula in rect() for sizeDelta: a size of 180 on an axis stretched across a
    // parent of 200 stores -20.
    if (axis == Axis::Horizontal) sizeDelta.x = size - (anchorMax.x - anchorMin.x) * parentSize.x;
    else sizeDelta.y = size - (anchorMax.y - anchorMin.y) * parentSize.y;
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    Rect r = rect();
    out[0] = {r.xMin(), r.yMin(), 0};
    out[1] = {r.xMin(), r.yMax(), 0};
    out[2] = {r.xMax(), r.yMax(), 0};
    out[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    if (Transform* t = transform())
        for (int i = 0; i < 4; ++i) out[i] = t->TransformPoint(out[i]);
}

}  // namespace horde::engine
