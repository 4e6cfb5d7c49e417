#pragma once
// The engine's UI button: a click on an interactable button fires `onClick`. Subclasses that add
// behaviour to the click override OnPointerClick and call this one to keep the ordinary event.
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace horde::engine {

// A button takes the press itself (down and up), so a press on it never reaches a list behind it
// until a drag takes it away.
class Button : public Component, public IPointerClickHandler, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    UIEvent<> onClick;

    bool IsInteractable() const;
    void OnPointerClick(PointerEventData& e) override;
    void OnPointerDown(PointerEventData&) override {}
    void OnPointerUp(PointerEventData&) override {}

    const char* TypeName() const override { return "Button"; }
};

// The engine's event-trigger component: a receiver for every pointer event, each a no-op here.
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public ISelectHandler,
                     public IUpdateSelectedHandler {
public:
    void OnPointerDown(PointerEventData&) override {}
    void OnPointerUp(PointerEventData&) override {}
    void OnPointerClick(PointerEventData&) override {}
    void OnPointerEnter(PointerEventData&) override {}
    void OnPointerExit(PointerEventData&) override {}
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override {}
    void OnEndDrag(PointerEventData&) override {}
    void OnDrop(PointerEventData&) override {}
    void OnSelect(PointerEventData&) override {}
    void OnUpdateSelected(PointerEventData&) override {}
    const char* TypeName() const override { return "EventTrigger"; }
};

}  // namespace horde::engine
