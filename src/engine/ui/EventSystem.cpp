/*
 * Turns pointer input in screen pixels into calls on the handler components under the pointer.
 * Each input method raycasts, puts the hit into the shared event data and lets ExecuteEvents find
 * the receivers. PointerDown records the press and a drag candidate, PointerMove can turn that
 * press into a drag, and PointerUp finishes both and clears the record. Objects remembered between
 * calls are held as handles and looked up again before use, since handlers run in between.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace horde::engine {

namespace {
EventSystem* g_current = nullptr;

// The raycaster may sit on the graphic's own canvas or on an enabled canvas above it. One enabled
// group with blocksRaycasts off, on the graphic or above it, takes the graphic out.
bool TakesRaycasts(const Graphic& g, const Canvas& canvas) {
    bool raycaster = false;
    for (const Canvas* c = &canvas; c; c = Canvas::ParentOf(c))
        if (c->gameObject()->GetComponent<GraphicRaycaster>()) { raycaster = true; break; }
    if (!raycaster) return false;
    for (const Transform* t = g.transform(); t; t = t->parent())
        if (CanvasGroup* cg = t->gameObject()->GetComponent<CanvasGroup>(); cg && cg->enabled() && !cg->blocksRaycasts)
            return false;
    return true;
}
}  // namespace

// The newest system becomes the current one and keeps a plain pointer to the one before, which the
// destructor puts back. Systems therefore have to be destroyed in the reverse order of their
// creation.
EventSystem::EventSystem(World& world) : world_(world), previous_(g_current) { g_current = this; }

EventSystem::~EventSystem() {
    if (g_current == this) g_current = previous_;
}

EventSystem* EventSystem::current() { return g_current; }

void EventSystem::RaycastAll(Vector2 screen, std::vector<GameObject*>& out) const {
    out.clear();
    struct Hit { int order; size_t draw; GameObject* go; };
    std::vector<Hit> hits;
    // Depth-first in drawing order, iteratively: deep hierarchies must not exhaust the stack.
    std::vector<Transform*> stack;
    const auto& roots = world_.roots();
    // Pushed in reverse so that the first root is popped first and draw counts up in drawing
    // order; the children below are pushed the same way.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back((*it)->transform());
    size_t draw = 0;
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* go = t->gameObject();
        // Skipping an object skips its whole subtree, because its children are never pushed.
        if (!go->activeSelf() || go->IsDestroying()) continue;
        ++draw;
        if (Graphic* g = go->GetComponent<Graphic>(); g && g->enabled() && g->raycastTarget) {
            RectTransform* rt = RectTransform::Of(go);
            Canvas* canvas = Canvas::Of(go);
            if (rt && canvas && TakesRaycasts(*g, *canvas) &&
                RectTransformUtility::RectangleContainsScreenPoint(*rt, screen, canvas->EventCamera()))
                hits.push_back({canvas->EffectiveSortingOrder(), draw, go});
        }
        const auto& ch = t->children();
        for (auto c = ch.rbegin(); c != ch.rend(); ++c) stack.push_back(*c);
    }
    // Within one sorting order the graphic drawn later wins: draws 3 and 7 at order 0 come out as
    // 7, 3, and a hit at order 1 goes ahead of both.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.order != b.order ? a.order > b.order : a.draw > b.draw;
    });
    for (const Hit& h : hits) out.push_back(h.go);
}

GameObject* EventSystem::Raycast(Vector2 screen) const {
    // The buffer is shared by all raycasts of this system, so its content lasts only until the
    // next one.
    RaycastAll(screen, scratch_);
    return scratch_.empty() ? nullptr : scratch_.front();
}

bool EventSystem::IsPointerOverGameObject() const { return Raycast(data_.position) != nullptr; }

void EventSystem::UpdateEnter(GameObject* hit) {
    GameObject* old = data_.pointerEnter.Get();
    if (old == hit) return;
    // Exit what the pointer left (up to the common ancestor), enter what it reached.
    Transform* common = nullptr;
    // Finds the nearest transform, from the old object upwards, that the new hit lies under. When
    // the pointer moves between two siblings, their parent gets neither an exit nor an enter.
    if (old && hit)
        for (Transform* a = old->transform(); a && !common; a = a->parent())
            if (hit->transform()->IsChildOf(a)) common = a;
    for (Transform* t = old ? old->transform() : nullptr; t && t != common; t = t->parent())
        ExecuteEvents::Execute<IPointerExitHandler>(t->gameObject(), [&](IPointerExitHandler& h) { h.OnPointerExit(data_); });
    // Changed between the two loops: exit handlers still see the old object here, enter handlers
    // the new one.
    data_.pointerEnter = hit;
    for (Transform* t = hit ? hit->transform() : nullptr; t && t != common; t = t->parent())
        ExecuteEvents::Execute<IPointerEnterHandler>(t->gameObject(), [&](IPointerEnterHandler& h) { h.OnPointerEnter(data_); });
}

void EventSystem::PointerDown(Vector2 screen, PointerEventData::InputButton button) {
    // A second down without an up first ends the running press, so its handlers still get their
    // pointer-up.
    if (down_) PointerUp(data_.position);
    data_.button = button;
    data_.delta = screen - data_.position;
    data_.position = screen;
    data_.pressPosition = screen;
    data_.eligibleForClick = true;
    data_.dragging = false;
    // Restored for each press before OnInitializePotentialDrag runs; a handler that clears it
    // there lets the drag begin on the next move, however short.
    data_.useDragThreshold = true;
    down_ = true;
    GameObject* hit = Raycast(screen);
    data_.pointerCurrentRaycast = hit;
    UpdateEnter(hit);
    GameObject* press = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
    if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    float now = world_.time().unscaledTime;
    if (press && press == data_.pointerPress.Get() && now - data_.clickTime < 0.3f) ++data_.clickCount;
    else data_.clickCount = 1;
    data_.clickTime = now;
    data_.pointerPress = press;
    data_.rawPointerPress = hit;
    GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
    data_.pointerDrag = drag;
    if (drag)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data_); });
    data_.pointerCurrentRaycast = nullptr;
}

void EventSystem::PointerMove(Vector2 screen) {
    data_.delta = screen - data_.position;
    data_.position = screen;
    GameObject* hit = Raycast(screen);
    data_.pointerCurrentRaycast = hit;
    UpdateEnter(hit);
    if (down_) {
        GameObject* drag = data_.pointerDrag.Get();
        if (drag && !data_.dragging) {
            float dist = (screen - data_.pressPosition).Magnitude();
            // At the default threshold, a press at (100, 100) moved to (106, 108) is exactly 10
            // pixels away and starts the drag.
            if (!data_.useDragThreshold || dist >= static_cast<float>(pixelDragThreshold)) {
                ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
                data_.dragging = true;
            }
        }
        // The handle is read again because OnBeginDrag may have got rid of the object.
        if (data_.dragging && (drag = data_.pointerDrag.Get())) {
            if (GameObject* press = data_.pointerPress.Get(); press && press != drag) {
                ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
                // Together with the reset press, this keeps PointerUp from sending a second up or
                // a click. A press that is itself the dragged object skips this block and stays
                // eligible for its click.
                data_.eligibleForClick = false;
                data_.pointerPress.Reset();
                data_.rawPointerPress.Reset();
            }
            ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data_); });
        }
    }
    data_.pointerCurrentRaycast = nullptr;
}

void EventSystem::PointerUp(Vector2 screen) {
    if (!down_) return;
    // Catches up with a last move, so hover and drag handlers see the release point before the up
    // is sent. That move may also start a drag and clear the press.
    if (!(screen == data_.position)) PointerMove(screen);
    GameObject* hit = Raycast(screen);
    data_.pointerCurrentRaycast = hit;
    GameObject* press = data_.pointerPress.Get();
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    // The nearest click handler must be the pressed object itself. If a child takes the down and
    // only its parent takes clicks, the press is the child and no click follows.
    if (press && press == clickHandler && data_.eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
    if (data_.dragging) {
        // The drop is sent before the end of the drag, so OnEndDrag can already see what the drop
        // did.
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(data_); });
        if (GameObject* drag = data_.pointerDrag.Get())
            ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data_); });
    }
    // Cleared only now, because the handlers above read the press and drag state.
    data_.eligibleForClick = false;
    data_.dragging = false;
    data_.pointerPress.Reset();
    data_.rawPointerPress.Reset();
    data_.pointerDrag.Reset();
    down_ = false;
    data_.pointerCurrentRaycast = nullptr;
}

void EventSystem::Scroll(Vector2 screen, Vector2 delta) {
    data_.position = screen;
    data_.scrollDelta = delta;
    GameObject* hit = Raycast(screen);
    data_.pointerCurrentRaycast = hit;
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(data_); });
    // Cleared so that later pointer events do not carry an old scroll amount.
    data_.scrollDelta = {};
    data_.pointerCurrentRaycast = nullptr;
}

}  // namespace horde::engine
