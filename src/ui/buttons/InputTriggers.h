#pragma once
// Pointer gestures: a double-click detector, a press-and-hold trigger with an optional repeat, and
// a listener for every pointer event with a long press that a drag cancels.
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace horde::ui {

// The second of two clicks at most `doubleClickInterval` real seconds apart fires `doubleClick`
// and starts the count again, so a third quick click does not fire and a fourth does.
class ClickEventTrigger final : public engine::Cloneable<ClickEventTrigger>, public engine::IPointerClickHandler {
public:
    engine::UIEvent<> doubleClick;
    float doubleClickInterval = 0.5f;

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnDestroy() override { doubleClick.RemoveAllListeners(); }
    const char* TypeName() const override { return "ClickEventTrigger"; }

private:
    float _lastClickTime = 0;
    int _clickTimes = 0;
};

struct ClickEventTriggerLuaHelper {
    static void OnDoubleClick(engine::GameObject* go, std::function<void()> onDoubleClick);
};

// Down fires pressDownEvent; while held, delayEvent every frame until more than
// `durationThreshold` seconds have passed, then holdEvent once (or, with IsRepeatTrigger, at once
// and every `interval` seconds while held); up or leaving the object fires pressUpEvent.
class HoldEventTrigger final : public engine::Cloneable<HoldEventTrigger>,
                               public engine::IPointerDownHandler,
                               public engine::IPointerUpHandler,
                               public engine::IPointerExitHandler {
public:
    float durationThreshold = 1;
    float interval = 0.3f;
    engine::UIEvent<> holdEvent, delayEvent, pressDownEvent, pressUpEvent;
    bool IsRepeatTrigger = false;
    bool isPointerDown = false;
    bool longPressTriggered = false;
    float timePressStarted = 0;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void PressUp();
    void Update() override;
    const char* TypeName() const override { return "HoldEventTrigger"; }

private:
    float Now() const;
    bool repeating_ = false;
    float nextRepeat_ = 0;
};

struct HoldEventTriggerLuaHelper {
    static void SetHoldTriggerDelayTime(engine::GameObject* go, float time);
    static void AddHoldTriggerDelayEvent(engine::GameObject* go, std::function<void()> cb);
    static void AddHoldTriggerPressDownEvent(engine::GameObject* go, std::function<void()> cb);
    static void AddHoldTriggerPressUpEvent(engine::GameObject* go, std::function<void()> cb);
    static void AddHoldTriggerHoldEvent(engine::GameObject* go, std::function<void()> cb);
    static void RemoveHoldTriggerDelayEvent(engine::GameObject* go);
    static void RemoveHoldTriggerPressDownEvent(engine::GameObject* go);
    static void RemoveHoldTriggerPressUpEvent(engine::GameObject* go);
    static void RemoveHoldTriggerHoldEvent(engine::GameObject* go);
    static void HoldTriggerPressUp(engine::GameObject* go);
};

// Every pointer event as a callback. A press held more than `press_time_1` seconds fires
// onLongTimePress once, unless the pointer strayed more than 10 pixels from where it went down
// (even if it came back): that press has become a drag.
class EventTriggerListener final : public engine::Cloneable<EventTriggerListener, engine::EventTrigger> {
public:
    using ObjectEvent = engine::UIEvent<engine::GameObject*>;
    using DragEvent = engine::UIEvent<engine::PointerEventData&>;
    ObjectEvent onClick, onDoubleClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect;
    DragEvent onBeginDrag, onEndDrag, onDrag, onDrop;
    float click_time_1 = 0, click_time_2 = 0, double_click_time = 0.25f;
    ObjectEvent onLongTimePress;
    float press_time_1 = 0;
    float press_time_2 = -1;
    bool isDown = false;
    engine::Vector2 _initPos{};
    bool longDragFlag = false;

    static EventTriggerListener* Get(engine::GameObject* go);
    static void Remove(engine::GameObject* go);
    void Clear();
    void AddDrag(std::function<void(engine::PointerEventData&)> onBegin, std::function<void(engine::PointerEventData&)> onDragging,
                 std::function<void(engine::PointerEventData&)> onEnd);
    void AddLongPressAc(float pressTime, std::function<void(engine::GameObject*)> del);

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnSelect(engine::PointerEventData& e) override;
    void OnUpdateSelected(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnDrop(engine::PointerEventData& e) override;
    void Update() override;
    const char* TypeName() const override { return "EventTriggerListener"; }

private:
    float Now() const;
};

}  // namespace horde::ui
