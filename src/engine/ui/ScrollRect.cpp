/*
 * Moves a content rectangle within a view in answer to drags, the wheel, inertia and direct calls.
 * Bounds measures both in the view's local space. Drags, wheel and inertia go through
 * SetContentAnchoredPosition, which holds locked axes and clamps; the normalized setters write the
 * position directly and do neither. LateUpdate compares the content's position with the one it
 * last saw, and from the difference derives the drag velocity and fires onValueChanged.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

namespace horde::engine {

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return RectTransform::Of(gameObject());
}

bool ScrollRect::Bounds(Vector2& contentMin, Vector2& contentSize, Vector2& viewMin, Vector2& viewSize) const {
    RectTransform* c = content.Get();
    RectTransform* v = viewRect();
    if (!c || !v) return false;
    Rect vr = v->rect();
    viewMin = {vr.x, vr.y};
    viewSize = vr.size();
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    Vector3 a = v->transform()->InverseTransformPoint(corners[0]);
    Vector3 b = v->transform()->InverseTransformPoint(corners[2]);
    // Corners 0 and 2 are opposite each other; min and fabs keep the extents right when a negative
    // scale mirrors the content.
    contentMin = {std::min(a.x, b.x), std::min(a.y, b.y)};
    contentSize = {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    return true;
}

Vector2 ScrollRect::normalizedPosition() const {
    Vector2 cMin, cSize, vMin, vSize;
    if (!Bounds(cMin, cSize, vMin, vSize)) return {};
    auto axis = [](float cm, float cs, float vm, float vs) {
        // Content that fits has no scroll range, so the result is just 0 or 1, which also keeps
        // the divisor below positive. Otherwise, content of 300 starting at -50 in a view of 100
        // starting at 0 reads 50 / 200 = 0.25.
        if (cs <= vs) return vm > cm ? 1.0f : 0.0f;
        return (vm - cm) / (cs - vs);
    };
    return {axis(cMin.x, cSize.x, vMin.x, vSize.x), axis(cMin.y, cSize.y, vMin.y, vSize.y)};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetHorizontalNormalizedPosition(p.x);
    SetVerticalNormalizedPosition(p.y);
}

namespace {
void SetAxis(ScrollRect& s, int axis, float value, RectTransform& c, Vector2 cMin, Vector2 cSize, Vector2 vMin,
             Vector2 vSize) {
    if (!std::isfinite(value)) return;
    float cs = axis == 0 ? cSize.x : cSize.y;
    float vs = axis == 0 ? vSize.x : vSize.y;
    float cm = axis == 0 ? cMin.x : cMin.y;
    float vm = axis == 0 ? vMin.x : vMin.y;
    // The inverse of normalizedPosition(): 0.25 with content 300 and a view of 100 at 0 puts the
    // content's minimum at 0 - 0.25 * 200 = -50. Values outside 0..1 are not limited and move the
    // content past the view's edge.
    float offset = vm - value * (cs - vs);
    float delta = offset - cm;
    Vector2 p = c.anchoredPosition();
    if (axis == 0) p.x += delta;
    else p.y += delta;
    (void)s;
    c.SetAnchoredPosition(p);
}
}  // namespace

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    Vector2 cMin, cSize, vMin, vSize;
    if (!Bounds(cMin, cSize, vMin, vSize)) return;
    SetAxis(*this, 0, v, *content.Get(), cMin, cSize, vMin, vSize);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    Vector2 cMin, cSize, vMin, vSize;
    if (!Bounds(cMin, cSize, vMin, vSize)) return;
    SetAxis(*this, 1, v, *content.Get(), cMin, cSize, vMin, vSize);
}

Vector2 ScrollRect::Clamp(Vector2 p) const {
    RectTransform* c = content.Get();
    if (movementType != MovementType::Clamped || !c) return p;
    Vector2 cMin, cSize, vMin, vSize;
    if (!Bounds(cMin, cSize, vMin, vSize)) return p;
    // Shift the content bounds by the proposed move and push them back inside the view.
    Vector2 cur = c->anchoredPosition();
    Vector2 min = cMin + (p - cur);
    // Larger content must cover the view; smaller content rests where its pivot puts it.
    auto axis = [](float m, float cs, float vm, float vs, float pivot) {
        // Content of 50 in a view of 100 at 0 rests at 50 with pivot 1, against the top or right
        // edge, and at 0 with pivot 0.
        if (cs <= vs) return vm + (vs - cs) * pivot - m;
        // Content of 300 in a view of 0..100 may have its minimum anywhere in -200..0, so a
        // proposed 20 gives a correction of -20. The lower bound stays below the upper one because
        // cs > vs here, as std::clamp requires.
        return std::clamp(m, vm + vs - cs, vm) - m;
    };
    float dx = horizontal ? axis(min.x, cSize.x, vMin.x, vSize.x, c->pivot.x) : 0;
    float dy = vertical ? axis(min.y, cSize.y, vMin.y, vSize.y, c->pivot.y) : 0;
    return {p.x + dx, p.y + dy};
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    // A locked axis takes its current value before clamping, and Clamp adds no correction there,
    // so neither the pointer nor the clamp can move it.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    p = Clamp(p);
    if (!(p == cur)) c->SetAnchoredPosition(p);
}

bool ScrollRect::LocalCursor(const PointerEventData& e, Vector2& local) const {
    RectTransform* v = viewRect();
    if (!v) return false;
    Canvas* canvas = Canvas::Of(gameObject());
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, e.position, canvas ? canvas->EventCamera() : nullptr,
                                                                  local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
    // dragging_ is set only once the cursor maps to the view, so OnDrag never works from a start
    // point left by an earlier drag.
    if (!LocalCursor(e, pointerStart_)) return;
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    Vector2 local;
    if (!LocalCursor(e, local)) return;
    // Measured from the start of the drag, not the last event, so clamping loses nothing: after
    // pulling 50 past an edge, the content moves again once the pointer has come back those 50.
    SetContentAnchoredPosition(contentStart_ + (local - pointerStart_));
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // The velocity is kept, so with inertia on LateUpdate carries the content on from here.
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    Vector2 d = e.scrollDelta;
    d.y *= -1;  // wheel up moves the content down
    // A view that scrolls on one axis takes the larger wheel delta, so a sideways wheel can still
    // move a vertical list.
    if (vertical && !horizontal && std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    if (horizontal && !vertical && std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
    SetContentAnchoredPosition(content->anchoredPosition() + d * (scrollSensitivity * 20));
}

// Forgetting the last position makes the next LateUpdate record it without firing, so moves made
// while disabled raise no event.
void ScrollRect::OnEnable() { havePrev_ = false; }

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    // Without a world dt is 0, which skips both the inertia step and the velocity estimate; change
    // detection still runs.
    float dt = world() ? world()->time().unscaledDeltaTime : 0;
    if (!dragging_ && inertia && dt > 0 && (velocity.x != 0 || velocity.y != 0)) {
        Vector2 p = c->anchoredPosition() + velocity * dt;
        SetContentAnchoredPosition(p);
        // The rate is the share of speed kept over one second, so raising it to dt makes the
        // slowdown independent of frame rate: at 0.135, two half-second steps each keep about
        // 0.367, and 0.367 * 0.367 is about 0.135.
        float k = std::pow(decelerationRate, dt);
        velocity = velocity * k;
        // The decay alone would never reach zero, so speeds below 1 unit per second are cut off to
        // end the glide.
        if (std::fabs(velocity.x) < 1) velocity.x = 0;
        if (std::fabs(velocity.y) < 1) velocity.y = 0;
    }
    Vector2 now = c->anchoredPosition();
    if (dragging_ && inertia && dt > 0 && havePrev_) {
        Vector2 v = (now - prevPosition_) * (1 / dt);
        // Smooths the drag speed so one uneven frame does not decide the glide: at dt 0.02 the
        // velocity closes a fifth of the gap to the newest speed, and from 0.1 seconds up it takes
        // that speed whole.
        velocity = velocity + (v - velocity) * std::min(dt * 10, 1.0f);
    }
    if (!havePrev_ || !(now == prevPosition_)) {
        bool fire = havePrev_;
        prevPosition_ = now;
        havePrev_ = true;
        if (fire) onValueChanged.Invoke(normalizedPosition());
    }
}

}  // namespace horde::engine
