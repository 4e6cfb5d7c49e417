/*
 * Splits one drag into stretches that each look complete to the view receiving them. OnBeginDrag
 * only notes where the pointer started, the first OnDrag with vertical movement picks an owner,
 * and later OnDrag calls may pass ownership on with an OnEndDrag to one view and an OnBeginDrag to
 * the other. isDraggingParent and isDraggingChild carry that choice between events and are not
 * both true; OnScroll decides afresh for each wheel event.
 */
#include "ui/scroll/MultiScrollViewProxy.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

namespace horde::ui {

using engine::PointerEventData;
using engine::ScrollRect;

bool MultiScrollViewProxy::AtTop(const ScrollRect& view) {
    engine::RectTransform* c = view.content.Get();
    return !c || c->transform()->localPosition().y <= 4;
}

// With content 1000 high and a viewport of 400, this turns true once y passes 595. Missing content
// or viewport counts as being at the end.
bool MultiScrollViewProxy::AtBottom(const ScrollRect& view) {
    engine::RectTransform* c = view.content.Get();
    engine::RectTransform* v = view.viewRect();
    if (!c || !v) return true;
    return c->size().y - c->transform()->localPosition().y < v->size().y + 5;
}

bool MultiScrollViewProxy::ParentLocal(const PointerEventData& e, engine::Vector2& local) const {
    ScrollRect* p = parentScrollView.Get();
    engine::RectTransform* v = p ? p->viewRect() : nullptr;
    if (!v) return false;
    engine::Canvas* canvas = engine::Canvas::Of(p->gameObject());
    return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, e.position,
                                                                          canvas ? canvas->EventCamera() : nullptr, local);
}

void MultiScrollViewProxy::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    ParentLocal(e, pointerStartLocalCursor);
    isDragging = true;
}

void MultiScrollViewProxy::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    ScrollRect* parent = parentScrollView.Get();
    ScrollRect* child = childScrollView.Get();
    if (!parent || !child) return;
    engine::Vector2 local;
    if (!ParentLocal(e, local)) return;
    // Distance from the drag's start, not from the last event: starting at 100 and now at 130
    // gives 30. Zero leaves an undecided drag undecided and scrolls neither view.
    float d = local.y - pointerStartLocalCursor.y;
    if (!isDraggingParent && !isDraggingChild) {
        if (d > 0) {
            if (!AtBottom(*parent)) isDraggingParent = true;
            else isDraggingChild = true;
        } else if (d < 0) {
            if (AtTop(*child)) isDraggingParent = true;
            else isDraggingChild = true;
        }
        if (isDraggingParent) parent->OnBeginDrag(e);
        if (isDraggingChild) child->OnBeginDrag(e);
    }
    if (isDraggingParent) {
        parent->OnDrag(e);
        // The parent has run out in mid-drag. The child gets its own OnBeginDrag with this event,
        // so its drag starts from here and not from where the finger first touched.
        if (d > 0 && AtBottom(*parent)) {
            parent->OnEndDrag(e);
            isDraggingParent = false;
            child->OnBeginDrag(e);
            isDraggingChild = true;
        }
    } else if (isDraggingChild) {
        child->OnDrag(e);
        if (d < 0 && AtTop(*child)) {
            child->OnEndDrag(e);
            isDraggingChild = false;
            parent->OnBeginDrag(e);
            isDraggingParent = true;
        }
    }
}

void MultiScrollViewProxy::OnEndDrag(PointerEventData& e) {
    isDragging = isDraggingParent = isDraggingChild = false;
    if (ScrollRect* p = parentScrollView.Get()) p->OnEndDrag(e);
    if (ScrollRect* c = childScrollView.Get()) c->OnEndDrag(e);
}

void MultiScrollViewProxy::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    ScrollRect* parent = parentScrollView.Get();
    ScrollRect* child = childScrollView.Get();
    if (!parent || !child) return;
    float delta = e.scrollDelta.y;
    if (delta > 0) (AtTop(*child) ? parent : child)->OnScroll(e);
    else if (delta < 0) (!AtBottom(*parent) ? parent : child)->OnScroll(e);
}

void MultiScrollViewProxy::OnDisable() { isDragging = isDraggingParent = isDraggingChild = false; }

}  // namespace horde::ui
