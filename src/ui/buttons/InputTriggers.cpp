/*
 * Turns raw pointer callbacks into gestures and passes them on as events. The pointer callbacks
 * record when, and for the listener where, a press began; Update then compares that with the clock
 * on later frames to decide whether a hold or long press is due. Double clicks need no Update,
 * because a click is compared with the one before it. The static helpers look up the component on
 * a GameObject and do nothing when it is absent, whereas EventTriggerListener::Get adds one.
 * Clicks are timed with realtimeSinceStartup, presses with the world's time.
 */
#include "ui/buttons/InputTriggers.h"

#include "engine/core/World.h"

namespace horde::ui {

using engine::GameObject;
using engine::PointerEventData;

void ClickEventTrigger::OnPointerClick(PointerEventData&) {
    ++_clickTimes;
    float now = world() ? world()->time().realtimeSinceStartup : 0;
    // With the default 0.5 s, clicks at 10.0 and 11.0 do not fire, but the late one still counts
    // as a first click, so another at 11.3 fires. The test is on the gap to the previous click,
    // not on the count being exactly two.
    if (_clickTimes > 1 && now - _lastClickTime <= doubleClickInterval) {
        // The count is cleared before the listeners run, so the click that completed this pair
        // cannot also open the next one.
        _clickTimes = 0;
        _lastClickTime = now;
        doubleClick.Invoke();
        return;
    }
    _lastClickTime = now;
}

void ClickEventTriggerLuaHelper::OnDoubleClick(GameObject* go, std::function<void()> onDoubleClick) {
    ClickEventTrigger* t = go ? go->GetComponent<ClickEventTrigger>() : nullptr;
    if (!t) return;
    // Setting a callback replaces the earlier ones, so a script that binds the same object again
    // does not get two calls per double click.
    t->doubleClick.RemoveAllListeners();
    t->doubleClick.AddListener(std::move(onDoubleClick));
}

// --- hold -------------------------------------------------------------------------------------

float HoldEventTrigger::Now() const { return world() ? world()->time().time : 0; }

void HoldEventTrigger::OnPointerDown(PointerEventData&) {
    timePressStarted = Now();
    isPointerDown = true;
    // Each press starts from a clean state, so the threshold has to be passed again before
    // holdEvent can fire or repeats can begin.
    longPressTriggered = false;
    repeating_ = false;
    pressDownEvent.Invoke();
}

// Shared by release, pointer exit and the script helper. Clearing isPointerDown first makes Update
// idle, so a press that slides off the object ends there and does not resume when the pointer
// returns.
void HoldEventTrigger::PressUp() {
    isPointerDown = false;
    repeating_ = false;
    pressUpEvent.Invoke();
}

void HoldEventTrigger::OnPointerUp(PointerEventData&) { PressUp(); }
void HoldEventTrigger::OnPointerExit(PointerEventData&) { PressUp(); }

void HoldEventTrigger::Update() {
    if (!isPointerDown) return;
    float now = Now();
    if (!longPressTriggered) {
        if (now - timePressStarted > durationThreshold) {
            longPressTriggered = true;
            if (IsRepeatTrigger) {
                // With a threshold of 1 s and an interval of 0.3 s, a press at 10.0 noticed at
                // 11.02 fires now and is next due at 11.3, not 11.32.
                repeating_ = true;
                // Counted from the threshold, not from the frame that noticed it.
                nextRepeat_ = timePressStarted + durationThreshold + interval;
            }
            holdEvent.Invoke();
        } else {
            delayEvent.Invoke();
        }
        return;
    }
    // An interval of zero or less gives no repeats; only the first holdEvent fires.
    if (repeating_ && interval > 0) {
        // At most one repeat a frame: a long frame does not fire a burst.
        if (now >= nextRepeat_) {
            // Normally the schedule advances by one interval, which keeps the rhythm free of frame
            // jitter. If it was due at 11.6 and the frame comes at 12.5, 11.9 is already past, so
            // the next one moves to 12.8 and the missed repeats are dropped.
            nextRepeat_ += interval;
            if (nextRepeat_ <= now) nextRepeat_ = now + interval;
            holdEvent.Invoke();
        }
    }
}

namespace {
HoldEventTrigger* HoldOf(GameObject* go) { return go ? go->GetComponent<HoldEventTrigger>() : nullptr; }
// Gives the Add helpers below their replace meaning: each event holds one script callback at a
// time.
void Replace(engine::UIEvent<>& e, std::function<void()> cb) {
    e.RemoveAllListeners();
    e.AddListener(std::move(cb));
}
}  // namespace

void HoldEventTriggerLuaHelper::SetHoldTriggerDelayTime(GameObject* go, float time) {
    if (auto* h = HoldOf(go)) h->durationThreshold = time;
}
void HoldEventTriggerLuaHelper::AddHoldTriggerDelayEvent(GameObject* go, std::function<void()> cb) {
    if (auto* h = HoldOf(go)) Replace(h->delayEvent, std::move(cb));
}
void HoldEventTriggerLuaHelper::AddHoldTriggerPressDownEvent(GameObject* go, std::function<void()> cb) {
    if (auto* h = HoldOf(go)) Replace(h->pressDownEvent, std::move(cb));
}
void HoldEventTriggerLuaHelper::AddHoldTriggerPressUpEvent(GameObject* go, std::function<void()> cb) {
    if (auto* h = HoldOf(go)) Replace(h->pressUpEvent, std::move(cb));
}
void HoldEventTriggerLuaHelper::AddHoldTriggerHoldEvent(GameObject* go, std::function<void()> cb) {
    if (auto* h = HoldOf(go)) Replace(h->holdEvent, std::move(cb));
}
void HoldEventTriggerLuaHelper::RemoveHoldTriggerDelayEvent(GameObject* go) {
    if (auto* h = HoldOf(go)) h->delayEvent.RemoveAllListeners();
}
void HoldEventTriggerLuaHelper::RemoveHoldTriggerPressDownEvent(GameObject* go) {
    if (auto* h = HoldOf(go)) h->pressDownEvent.RemoveAllListeners();
}
void HoldEventTriggerLuaHelper::RemoveHoldTriggerPressUpEvent(GameObject* go) {
    if (auto* h = HoldOf(go)) h->pressUpEvent.RemoveAllListeners();
}
void HoldEventTriggerLuaHelper::RemoveHoldTriggerHoldEvent(GameObject* go) {
    if (auto* h = HoldOf(go)) h->holdEvent.RemoveAllListeners();
}
void HoldEventTriggerLuaHelper::HoldTriggerPressUp(GameObject* go) {
    if (auto* h = HoldOf(go)) h->PressUp();
}

// --- listener ---------------------------------------------------------------------------------

float EventTriggerListener::Now() const { return world() ? world()->time().time : 0; }

// Adds the listener on first use, so callers can subscribe straight away; the result is null only
// for a null object.
EventTriggerListener* EventTriggerListener::Get(GameObject* go) {
    return go ? go->GetOrAddComponent<EventTriggerListener>() : nullptr;
}

void EventTriggerListener::Remove(GameObject* go) {
    EventTriggerListener* l = go ? go->GetComponent<EventTriggerListener>() : nullptr;
    if (!l) return;
    // Subscriptions are dropped before the component is destroyed, so the callbacks are released
    // even when the object has no world to destroy it in.
    l->Clear();
    if (engine::World* w = go->world()) w->Destroy(l);
}

void EventTriggerListener::Clear() {
    for (ObjectEvent* e : {&onClick, &onDoubleClick, &onDown, &onEnter, &onExit, &onUp, &onSelect, &onUpdateSelect,
                           &onLongTimePress})
        e->RemoveAllListeners();
    for (DragEvent* e : {&onBeginDrag, &onEndDrag, &onDrag, &onDrop}) e->RemoveAllListeners();
    // Minus one means that no long press is being timed.
    press_time_2 = -1;
}

// Unlike the hold helpers, this adds to the existing listeners; calling it twice delivers each
// drag event twice unless Clear runs in between.
void EventTriggerListener::AddDrag(std::function<void(PointerEventData&)> onBegin, std::function<void(PointerEventData&)> onDragging,
                                   std::function<void(PointerEventData&)> onEnd) {
    onBeginDrag.AddListener(std::move(onBegin));
    onDrag.AddListener(std::move(onDragging));
    onEndDrag.AddListener(std::move(onEnd));
}

void EventTriggerListener::AddLongPressAc(float pressTime, std::function<void(GameObject*)> del) {
    // There is one press time for the whole listener, so the latest call sets it for earlier
    // long-press callbacks too. A press already under way is disarmed and needs a new pointer
    // down.
    press_time_1 = pressTime;
    press_time_2 = -1;
    onLongTimePress.AddListener(std::move(del));
}

void EventTriggerListener::OnPointerClick(PointerEventData&) { onClick.Invoke(gameObject()); }
void EventTriggerListener::OnPointerEnter(PointerEventData&) { onEnter.Invoke(gameObject()); }
void EventTriggerListener::OnPointerExit(PointerEventData&) { onExit.Invoke(gameObject()); }
void EventTriggerListener::OnSelect(PointerEventData&) { onSelect.Invoke(gameObject()); }
void EventTriggerListener::OnUpdateSelected(PointerEventData&) { onUpdateSelect.Invoke(gameObject()); }
void EventTriggerListener::OnBeginDrag(PointerEventData& e) { onBeginDrag.Invoke(e); }
void EventTriggerListener::OnDrag(PointerEventData& e) { onDrag.Invoke(e); }
void EventTriggerListener::OnEndDrag(PointerEventData& e) { onEndDrag.Invoke(e); }
void EventTriggerListener::OnDrop(PointerEventData& e) { onDrop.Invoke(e); }

void EventTriggerListener::OnPointerDown(PointerEventData& e) {
    // A callback may destroy this component, so the handle is tested before any member is touched
    // again.
    engine::Handle<EventTriggerListener> self(this);
    onDown.Invoke(gameObject());
    if (!self) return;
    // A second down before the first is released keeps the original start point and drag verdict,
    // though it does restart the long-press clock below.
    if (!isDown) {
        _initPos = e.position;
        longDragFlag = true;
    }
    isDown = true;
    if (onLongTimePress.ListenerCount() > 0) press_time_2 = Now();
}

void EventTriggerListener::OnPointerUp(PointerEventData&) {
    engine::Handle<EventTriggerListener> self(this);
    onUp.Invoke(gameObject());
    if (!self) return;
    isDown = false;
    if (onLongTimePress.ListenerCount() > 0) press_time_2 = -1;
}

void EventTriggerListener::Update() {
    if (isDown) {
        if (engine::EventSystem* es = engine::EventSystem::current())
            if ((es->pointerPosition() - _initPos).Magnitude() > 10) longDragFlag = false;
    }
    if (press_time_2 >= 0 && onLongTimePress.ListenerCount() > 0 && longDragFlag && Now() - press_time_2 > press_time_1) {
        // Disarmed before the callback runs, so one press gives one call however long it is held.
        press_time_2 = -1;
        onLongTimePress.Invoke(gameObject());
    }
}

}  // namespace horde::ui
