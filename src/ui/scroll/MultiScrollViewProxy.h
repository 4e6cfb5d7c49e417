#pragma once
// Routes one drag between a vertical scroll view and a vertical scroll view nested inside it, so a
// single finger movement scrolls the parent until it reaches its end and then the child (and back).
// A view is at its top when its content's local y <= 4, at its bottom when content height -
// content y < viewport height + 5.
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"

namespace horde::ui {

class MultiScrollViewProxy final : public engine::Cloneable<MultiScrollViewProxy>,
                                   public engine::IBeginDragHandler,
                                   public engine::IDragHandler,
                                   public engine::IEndDragHandler,
                                   public engine::IScrollHandler {
public:
    engine::Handle<engine::ScrollRect> parentScrollView;
    engine::Handle<engine::ScrollRect> childScrollView;
    bool isDraggingParent = false;
    bool isDraggingChild = false;
    bool isDragging = false;
    engine::Vector2 pointerStartLocalCursor{};

    static bool AtTop(const engine::ScrollRect& view);
    static bool AtBottom(const engine::ScrollRect& view);

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnScroll(engine::PointerEventData& e) override;
    void OnDisable() override;
    const char* TypeName() const override { return "MultiScrollViewProxy"; }

private:
    bool ParentLocal(const engine::PointerEventData& e, engine::Vector2& local) const;
};

}  // namespace horde::ui
