#pragma once
// A scroll view: a content rectangle moved inside a viewport by drags and the wheel.
// `normalizedPosition` is 0..1 per axis: x 0 at the content's left edge, y 0 at its bottom
// (a vertical list reads 1 at its top). The content moves in the viewport's space; its position is
// its anchored position. Clamped movement keeps the content inside the viewport; inertia carries a
// released drag on and slows by `decelerationRate` per second. `onValueChanged` fires with the
// normalized position in the late update of every frame in which the content moved, whoever moved it.
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"

namespace horde::engine {

class ScrollRect final : public Cloneable<ScrollRect>,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Clamped = 2 };

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;  // null: the scroll view's own rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = false;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    Vector2 velocity{};
    UIEvent<Vector2> onValueChanged;

    RectTransform* viewRect() const;
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v);
    void SetVerticalNormalizedPosition(float v);
    void StopMovement() { velocity = {}; }
    bool isDragging() const { return dragging_; }

    // Content position along the axes, clamped when the movement type says so.
    void SetContentAnchoredPosition(Vector2 p);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;
    void OnEnable() override;

    const char* TypeName() const override { return "ScrollRect"; }

private:
    // Content and view extents in the view's space.
    bool Bounds(Vector2& contentMin, Vector2& contentSize, Vector2& viewMin, Vector2& viewSize) const;
    Vector2 Clamp(Vector2 p) const;
    bool LocalCursor(const PointerEventData& e, Vector2& local) const;

    bool dragging_ = false;
    Vector2 pointerStart_{};
    Vector2 contentStart_{};
    Vector2 prevPosition_{};
    bool havePrev_ = false;
};

}  // namespace horde::engine
