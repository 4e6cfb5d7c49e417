#pragma once
// Pointer events for the UI substitute. An EventSystem takes pointer input (down, move, up,
// scroll) in screen pixels, finds the topmost raycast target under the pointer and sends the
// events to the handlers on it or above it, as the engine's UI does:
//   down   -> IPointerDownHandler (the first object up the tree that has one, else the click
//             handler becomes the press); the drag handler above the hit gets
//             IInitializePotentialDragHandler
//   move   -> once the pointer is more than `pixelDragThreshold` from the press: IBeginDragHandler,
//             then IDragHandler on every move; the press, when it is not the dragged object, gets
//             its pointer-up and loses its click
//   up     -> IPointerUpHandler on the press, IPointerClickHandler when released over the same
//             handler, IDropHandler over the hit, IEndDragHandler on the dragged object
//   scroll -> IScrollHandler up from the hit
// Enter and exit follow the hovered object. Topmost: the graphic of the highest canvas sorting
// order, then the one drawn last (depth-first order of the hierarchy). Only graphics with
// `raycastTarget`, on active objects, under a canvas with a GraphicRaycaster and no canvas group
// that blocks raycasts, are hit.
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace horde::engine {

class Graphic;
class World;

struct PointerEventData {
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    int pointerId = -1;
    InputButton button = InputButton::Left;
    Vector2 position{};
    Vector2 delta{};
    Vector2 pressPosition{};
    Vector2 scrollDelta{};
    float clickTime = 0;
    int clickCount = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    GameObject* pointerCurrentRaycast = nullptr;  // valid for the span of one event
    Handle<GameObject> pointerEnter;
    Handle<GameObject> pointerPress;
    Handle<GameObject> rawPointerPress;
    Handle<GameObject> pointerDrag;
};

struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
struct IInitializePotentialDragHandler { virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData&) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
struct IDropHandler { virtual ~IDropHandler() = default; virtual void OnDrop(PointerEventData&) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };
struct ISelectHandler { virtual ~ISelectHandler() = default; virtual void OnSelect(PointerEventData&) = 0; };
struct IUpdateSelectedHandler { virtual ~IUpdateSelectedHandler() = default; virtual void OnUpdateSelected(PointerEventData&) = 0; };

namespace ExecuteEvents {
// Calls f on every enabled component of go that implements H; false when there was none.
template <typename H, typename F>
bool Execute(GameObject* go, F&& f) {
    if (!go || !go->activeInHierarchy()) return false;
    Handle<GameObject> keep(go);
    bool any = false;
    // Index walk over a count taken first: a handler may add components.
    size_t n = go->components().size();
    for (size_t i = 0; i < n && keep && i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (H* h = dynamic_cast<H*>(c)) {
            any = true;
            f(*h);
        }
    }
    return any;
}
// The first object from go upwards with an enabled H, or null.
template <typename H>
GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return t->gameObject();
    }
    return nullptr;
}
template <typename H, typename F>
GameObject* ExecuteHierarchy(GameObject* go, F&& f) {
    GameObject* target = GetEventHandler<H>(go);
    if (target) Execute<H>(target, f);
    return target;
}
}  // namespace ExecuteEvents

class EventSystem {
public:
    explicit EventSystem(World& world);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the running program (the last one made and still alive), or null.
    static EventSystem* current();

    int pixelDragThreshold = 10;

    // The topmost raycast target under the screen point, or null.
    GameObject* Raycast(Vector2 screen) const;
    // All hits, topmost first.
    void RaycastAll(Vector2 screen, std::vector<GameObject*>& out) const;

    void PointerDown(Vector2 screen, PointerEventData::InputButton button = PointerEventData::InputButton::Left);
    void PointerMove(Vector2 screen);
    void PointerUp(Vector2 screen);
    void Scroll(Vector2 screen, Vector2 delta);

    bool isPointerDown() const { return down_; }
    Vector2 pointerPosition() const { return data_.position; }
    int touchCount() const { return down_ ? 1 : 0; }
    // Whether the pointer is over a raycast target now.
    bool IsPointerOverGameObject() const;

private:
    void UpdateEnter(GameObject* hit);
    World& world_;
    EventSystem* previous_;
    PointerEventData data_;
    bool down_ = false;
    mutable std::vector<GameObject*> scratch_;
};

}  // namespace horde::engine
