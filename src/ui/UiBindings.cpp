/*
 * Exposes the UI components and static helpers to Lua under fixed string names. RegisterUiBindings
 * passes one Lua environment through a registration function per area, and each chains the
 * properties and methods of its classes onto LuaClass. Members whose signatures suit scripts are
 * bound directly; the others go through small lambdas that look up components, fill in optional
 * arguments, split or build vectors and wrap callbacks. The registration functions keep no state
 * of their own, so what the bound lambdas need is captured by value.
 */
#include "ui/UiBindings.h"

#include "engine/lua/LuaClass.h"
#include "ui/buttons/InputTriggers.h"
#include "ui/buttons/ToggleButton.h"
#include "ui/common/CommonHelper.h"
#include "ui/effects/TextPlusSdf.h"
#include "ui/effects/UIEffects.h"
#include "ui/effects/UIGray.h"
#include "ui/factory/UIFactory.h"
#include "ui/guide/GuidePoint.h"
#include "ui/scroll/UIMultiScroller.h"
#include "ui/scroll/UIScrollPage.h"

namespace horde::ui {

using engine::GameObject;
using lua::LuaClass;

namespace {

// Lets scripts pass a GameObject where the C++ side wants a component. A null object gives a null
// component instead of a call through a null pointer, and callers hand that null on unchanged.
template <typename T>
T* Of(GameObject* go) {
    return go ? go->GetComponent<T>() : nullptr;
}

// Binds the scrolling list, its items and the page helpers. The list works on an instance, which a
// script can fetch with Get, while the page helpers are static functions.
void RegisterScrollers(lua::LuaEnv& env) {
    // Index has a getter and a setter, but gameObject has only a getter, so a script can reach the
    // object without replacing it.
    LuaClass<UIMultiScrollIndex>(env, "UIMultiScrollIndex")
        .Property("Index", [](UIMultiScrollIndex& i) { return i.Index(); }, [](UIMultiScrollIndex& i, int v) { i.SetIndex(v); })
        .Property("gameObject", [](UIMultiScrollIndex& i) { return i.gameObject(); })
        .Method("Checked", &UIMultiScrollIndex::Checked)
        .Method("Unchecked", &UIMultiScrollIndex::Unchecked)
        .Method("CheckedAndNotify", &UIMultiScrollIndex::CheckedAndNotify)
        .Method("Check", &UIMultiScrollIndex::Check)
        .Method("IsChecked", &UIMultiScrollIndex::IsChecked)
        .Method("IsCheckEnable", &UIMultiScrollIndex::IsCheckEnable);
    // Count and FirstVisibleLine are bound without setters; of the three numeric properties only
    // DataCount can be assigned, and that goes through SetDataCount rather than straight to a
    // field.
    LuaClass<UIMultiScroller>(env, "UIMultiScroller")
        .StaticMethod("Get", [](GameObject* go) { return Of<UIMultiScroller>(go); })
        .Property("DataCount", [](UIMultiScroller& s) { return s.DataCount(); },
                  [](UIMultiScroller& s, int n) { s.SetDataCount(n); })
        .Property("Count", [](UIMultiScroller& s) { return s.Count(); })
        .Property("FirstVisibleLine", [](UIMultiScroller& s) { return s.FirstVisibleLine(); })
        .Method("ResetScroller", [](UIMultiScroller& s, std::optional<int> i, std::optional<bool> c) {
            // Both arguments may be left out in Lua: ResetScroller() becomes ResetScroller(-1,
            // false). C++ default arguments are not part of a function's type, so the defaults
            // have to be spelled out in the lambda.
            s.ResetScroller(i.value_or(-1), c.value_or(false));
        })
        .Method("MoveToIndex", [](UIMultiScroller& s, int i, std::optional<bool> c, std::optional<bool> smooth) {
            // The two flags default separately, so MoveToIndex(5, true) passes 5, true and false.
            s.MoveToIndex(i, c.value_or(false), smooth.value_or(false));
        })
        .Method("MoveToLine", [](UIMultiScroller& s, int l, std::optional<bool> smooth) { s.MoveToLine(l, smooth.value_or(false)); })
        .Method("MoveToTop", [](UIMultiScroller& s, std::optional<bool> smooth) { s.MoveToTop(smooth.value_or(false)); })
        .Method("MoveToBottom", &UIMultiScroller::MoveToBottom)
        .Method("CheckedItem", &UIMultiScroller::CheckedItem)
        .Method("UpdateItem", &UIMultiScroller::UpdateItem)
        .Method("UpdateAllItem", &UIMultiScroller::UpdateAllItem)
        .Method("ForceUpdateItems", &UIMultiScroller::ForceUpdateItems)
        .Method("AddItem", &UIMultiScroller::AddItem)
        .Method("DelItem", &UIMultiScroller::DelItem)
        .Method("GetItemList", &UIMultiScroller::GetItemList)
        .Method("GetItemByIndex", &UIMultiScroller::GetItemByIndex)
        .Method("GetScrollIndex", &UIMultiScroller::GetScrollIndex)
        .Method("GetPosition", [](UIMultiScroller& s, int i) {
            // The vector is flattened to a list in x, y, z order, so scripts get three plain
            // numbers and need no binding for Vector3. The other position results in these
            // bindings use the same layout.
            engine::Vector3 p = s.GetPosition(i);
            return std::vector<float>{p.x, p.y, p.z};
        })
        .Method("DestroyItem", &UIMultiScroller::DestroyItem)
        .Method("SetOnItemCreate", [](UIMultiScroller& s, std::function<void(int, GameObject*)> f) { s.OnItemCreate = std::move(f); })
        .Method("SetOnFuncCreateOver", [](UIMultiScroller& s, std::function<void()> f) { s.OnFuncCreateOver = std::move(f); })
        .Method("SetOnBeginDragAction", &UIMultiScroller::SetOnBeginDragAction)
        .Method("SetOnDragingAction", &UIMultiScroller::SetOnDragingAction)
        .Method("SetOnEndDragAction", &UIMultiScroller::SetOnEndDragAction)
        .Method("SetOnValueChangedAction", [](UIMultiScroller& s, std::function<void(float, float)> f) {
            // The test on f matters: a lambda around an empty function would itself count as set,
            // and calling it would throw std::bad_function_call. Passing null on keeps "no
            // callback" recognizable to the scroller.
            s.SetOnValueChangedAction(f ? std::function<void(engine::Vector2)>([f](engine::Vector2 p) { f(p.x, p.y); }) : nullptr);
        });
    LuaClass<UIScrollPageLuaHelper>(env, "UIScrollPageLuaHelper")
        .StaticMethod("Init", &UIScrollPageLuaHelper::Init)
        .StaticMethod("ResetScroll", &UIScrollPageLuaHelper::ResetScroll)
        .StaticMethod("ClearAllChildren", &UIScrollPageLuaHelper::ClearAllChildren)
        .StaticMethod("MomentToPage", &UIScrollPageLuaHelper::MomentToPage)
        .StaticMethod("ScrollToPage", &UIScrollPageLuaHelper::ScrollToPage)
        .StaticMethod("SetOnPageChange", &UIScrollPageLuaHelper::SetOnPageChange)
        .StaticMethod("SetOnItemCreate", &UIScrollPageLuaHelper::SetOnItemCreate)
        .StaticMethod("SetItemCount", &UIScrollPageLuaHelper::SetItemCount)
        .StaticMethod("SetOnPageMoving", &UIScrollPageLuaHelper::SetOnPageMoving);
    // The quoted spelling is the name scripts see, so correcting it here alone would break the
    // scripts that use it.
    LuaClass<ScrollViewNevigationLuaHelper>(env, "ScrollViewNevigationLuaHelper")
        .StaticMethod("Nevigate", &ScrollViewNevigationLuaHelper::Nevigate);
}

// Binds toggles, check boxes and the click, hold and pointer event helpers. Two ways of attaching
// callbacks meet here: the AddOnClick methods add a listener beside those present, while the on...
// properties of EventTriggerListener replace what was there.
void RegisterButtons(lua::LuaEnv& env) {
    using S = ToggleButton::E_State;
    // AddOnClick hands the result of AddListener back to the script. The E_State entries take
    // their values from the C++ enumerators, so renumbering the enum carries over, but a new state
    // needs its own entry here.
    LuaClass<ToggleButton>(env, "ToggleButton")
        .StaticMethod("Get", [](GameObject* go) { return Of<ToggleButton>(go); })
        .Method("SetState", &ToggleButton::SetState)
        .Method("GetState", &ToggleButton::GetState)
        .Method("RefreshState", &ToggleButton::RefreshState)
        .Method("Checked", [](ToggleButton& t) { t.Checked(); })
        .Method("IsRegisted", &ToggleButton::IsRegisted)
        .Property("AutoNotify", &ToggleButton::AutoNotify)
        .Method("AddOnClick", [](ToggleButton& t, std::function<void()> f) { return t.onClick.AddListener(std::move(f)); })
        .Enum<S>("E_State", {{"UnChecked", S::UnChecked}, {"Checked", S::Checked}, {"Disable", S::Disable}});
    LuaClass<ToggleButtonGroup>(env, "ToggleButtonGroup")
        .Method("Register", &ToggleButtonGroup::Register)
        .Method("Contains", &ToggleButtonGroup::Contains)
        .Method("NotifyToggleOn", &ToggleButtonGroup::NotifyToggleOn)
        .Method("RefreshToggleState", &ToggleButtonGroup::RefreshToggleState)
        .Method("ValidateToggleIsInGroup", &ToggleButtonGroup::ValidateToggleIsInGroup);
    // Checked takes the wanted state as an argument here, whereas the method of the same name on
    // ToggleButton takes none. Scripts cannot swap one class for the other without changing that
    // call.
    LuaClass<CheckBoxButton>(env, "CheckBoxButton")
        .StaticMethod("Get", [](GameObject* go) { return Of<CheckBoxButton>(go); })
        .Method("Checked", [](CheckBoxButton& b, bool c) { b.Checked(c); })
        .Method("IsChecked", &CheckBoxButton::IsChecked)
        .Method("SetActive", &CheckBoxButton::SetActive)
        .Method("AddOnClick", [](CheckBoxButton& t, std::function<void()> f) { return t.onClick.AddListener(std::move(f)); });
    // Lists no members of its own and names CheckBoxButton as its base, so anything a script
    // should find on SwitchButton alone has to be added here.
    LuaClass<SwitchButton>(env, "SwitchButton").Base<CheckBoxButton>();
    LuaClass<ClickEventTriggerLuaHelper>(env, "ClickEventTriggerLuaHelper")
        .StaticMethod("OnDoubleClick", &ClickEventTriggerLuaHelper::OnDoubleClick);
    using H = HoldEventTriggerLuaHelper;
    // The add functions are bound directly. The remove functions take an extra LuaValue so that
    // scripts can pass the same pair of arguments to both, although only the object is used.
    LuaClass<H>(env, "HoldEventTriggerLuaHelper")
        .StaticMethod("SetHoldTriggerDelayTime", &H::SetHoldTriggerDelayTime)
        .StaticMethod("AddHoldTriggerDelayEvent", &H::AddHoldTriggerDelayEvent)
        .StaticMethod("AddHoldTriggerPressDownEvent", &H::AddHoldTriggerPressDownEvent)
        .StaticMethod("AddHoldTriggerPressUpEvent", &H::AddHoldTriggerPressUpEvent)
        .StaticMethod("AddHoldTriggerHoldEvent", &H::AddHoldTriggerHoldEvent)
        // The callback argument is accepted and ignored: every listener of the event goes.
        .StaticMethod("RemoveHoldTriggerDelayEvent", [](GameObject* go, lua::LuaValue) { H::RemoveHoldTriggerDelayEvent(go); })
        .StaticMethod("RemoveHoldTriggerPressDownEvent", [](GameObject* go, lua::LuaValue) { H::RemoveHoldTriggerPressDownEvent(go); })
        .StaticMethod("RemoveHoldTriggerPressUpEvent", [](GameObject* go, lua::LuaValue) { H::RemoveHoldTriggerPressUpEvent(go); })
        .StaticMethod("RemoveHoldTriggerHoldEvent", [](GameObject* go, lua::LuaValue) { H::RemoveHoldTriggerHoldEvent(go); })
        .StaticMethod("HoldTriggerPressUp", &H::HoldTriggerPressUp);
    using L = EventTriggerListener;
    // Builds a setter for one event field from a pointer to member, so that seven properties share
    // the same code. The setter acts like assignment: the old listeners are dropped first, so
    // setting onClick to f and then to g leaves only g. This also drops listeners that C++ code
    // attached to the same event.
    auto objectSetter = [](L::ObjectEvent L::*field) {
        return [field](L& l, std::function<void(GameObject*)> f) {
            (l.*field).RemoveAllListeners();
            (l.*field).AddListener(std::move(f));
        };
    };
    // Serves as the getter for the event properties. Reading onClick yields a default LuaValue,
    // not the callback set earlier, so scripts cannot save and restore a handler this way.
    auto none = [](L&) { return lua::LuaValue(); };
    LuaClass<L>(env, "EventTriggerListener")
        .StaticMethod("Get", &L::Get)
        .StaticMethod("Remove", &L::Remove)
        .Method("Clear", &L::Clear)
        .Method("AddLongPressAc", &L::AddLongPressAc)
        .Method("AddDrag", [](L& l, std::function<void(float, float)> b, std::function<void(float, float)> d,
                              std::function<void(float, float)> e) {
            // Reduces the pointer event to its screen position, so that a script callback receives
            // x and y as two numbers. An empty callback stays null instead of becoming a wrapper
            // that throws when called.
            auto wrap = [](std::function<void(float, float)> f) {
                return f ? std::function<void(engine::PointerEventData&)>(
                               [f](engine::PointerEventData& p) { f(p.position.x, p.position.y); })
                         : nullptr;
            };
            // Each of the three callbacks is wrapped on its own, so a script may supply only some
            // of them, and their order is kept.
            l.AddDrag(wrap(std::move(b)), wrap(std::move(d)), wrap(std::move(e)));
        })
        .Property("onClick", none, objectSetter(&L::onClick))
        .Property("onDown", none, objectSetter(&L::onDown))
        .Property("onUp", none, objectSetter(&L::onUp))
        .Property("onEnter", none, objectSetter(&L::onEnter))
        .Property("onExit", none, objectSetter(&L::onExit))
        .Property("onSelect", none, objectSetter(&L::onSelect))
        .Property("onUpdateSelect", none, objectSetter(&L::onUpdateSelect));
}

// Binds the visual helpers: graying, text, overlapping items and sorting order. Where a static
// helper needs a component, the script passes the GameObject and the lookup happens here.
void RegisterEffects(lua::LuaEnv& env) {
    LuaClass<UIGray>(env, "UIGray").StaticMethod("SetGray", &UIGray::SetGray);
    // The script passes the object that carries the SdfText. If the object is null, SetTextEx
    // receives a null component together with the text.
    LuaClass<TextExtentions>(env, "TextExtentions").StaticMethod("SetTextEx", [](GameObject* go, std::string text) {
        TextExtentions::SetTextEx(Of<engine::SdfText>(go), text);
    });
    LuaClass<UIOverlapping>(env, "UIOverlapping")
        .StaticMethod("Get", [](GameObject* go) { return Of<UIOverlapping>(go); })
        .Method("Refresh", &UIOverlapping::Refresh)
        .Method("SetOnItemRefresh", [](UIOverlapping& o, std::function<void(int, GameObject*)> f) { o.onItemRefresh = std::move(f); });
    // sortCount is bound through a pointer to the member itself, with no function in between.
    // Unlike UIOverlapping, this class gets no static Get.
    LuaClass<UPUISortingOrder>(env, "UPUISortingOrder")
        .Method("UpdateSortingOrderAndLayer", &UPUISortingOrder::UpdateSortingOrderAndLayer)
        .Property("sortCount", &UPUISortingOrder::sortCount);
}

// Binds the guide mask, guide points and their tags. SetOnClickTargetRect assigns a single
// std::function, so a second call replaces the first callback instead of adding to it.
void RegisterGuide(lua::LuaEnv& env) {
    LuaClass<UIGuideMask>(env, "UIGuideMask")
        .StaticMethod("Get", [](GameObject* go) { return Of<UIGuideMask>(go); })
        .Method("ResetTarget", &UIGuideMask::ResetTarget)
        .Method("SetOnClickTargetRect", [](UIGuideMask& m, std::function<void()> f) { m.OnClickTargetRect = std::move(f); });
    LuaClass<GuidePoint>(env, "GuidePoint")
        .Method("RegistGuidePoint", &GuidePoint::RegistGuidePoint)
        .Method("RemoveGuidePoint", &GuidePoint::RemoveGuidePoint)
        .Method("GetGuideObjById", [](GuidePoint& p, int id) {
            // An id without an item gives the script a null object instead of a call through a
            // null pointer, so scripts should test the result before using it.
            GuideItem* item = p.GetItemByGuideId(id);
            return item ? item->GetGuideItemObj() : nullptr;
        });
    LuaClass<GuideInteractive>(env, "GuideInteractive")
        .Method("Trigger", &GuideInteractive::Trigger)
        .Method("EndTrigger", &GuideInteractive::EndTrigger);
    LuaClass<GuideTag>(env, "GuideTag").Property("GuideId", &GuideTag::GuideId);
}

// Adapts the static functions of CommonHelper to arguments Lua can supply: objects in place of
// rects, separate numbers in place of vectors and plain numbers in place of tween ids. Argument
// order differs between otherwise similar functions, so check each signature before changing a
// call.
void RegisterCommonHelper(lua::LuaEnv& env) {
    using C = CommonHelper;
    // These two adapters are locals, so the bound lambdas capture them by value. A reference would
    // dangle, because the lambdas are called after this function has returned.
    auto rect = [](GameObject* go) { return engine::RectTransform::Of(go); };
    // Hands the tween id to Lua as a double, which holds whole numbers exactly up to 2^53.
    // Functions whose lambda does not return id(...) give the script no tween id to keep.
    auto id = [](engine::TweenId t) { return static_cast<double>(t.id); };
    LuaClass<C>(env, "CommonHelper")
        .StaticMethod("isTouchingUI", &C::isTouchingUI)
        .StaticMethod("GetEndGameLevel", [](std::string s) { return C::GetEndGameLevel(s); })
        .StaticMethod("GetEndGameTime", [](std::string s) { return C::GetEndGameTime(s); })
        .StaticMethod("OpenURL", [](std::string url) { C::OpenURL(url); })
        .StaticMethod("CreateGuideHole", [rect](GameObject* mask, GameObject* target, int drawType) {
            // The two objects are resolved differently: the mask through its UIGuideMask component
            // and the target through its rect. Swapping them in a script therefore looks up the
            // wrong things instead of failing to match the signature.
            C::CreateGuideHole(Of<UIGuideMask>(mask), rect(target), drawType);
        })
        .StaticMethod("ResetGuideHole", [](GameObject* mask) { C::ResetGuideHole(Of<UIGuideMask>(mask)); })
        .StaticMethod("DoMoveInt", [id](int loops, int loopType, int from, int to, float time, float delay, int ease,
                                        std::function<void(int)> progress, std::function<void()> complete) {
            return id(C::DoMoveInt(loops, loopType, from, to, time, delay, ease, std::move(progress), std::move(complete)));
        })
        .StaticMethod("DoMoveFloat", [id](int loops, int loopType, float from, float to, float time, float delay, int ease,
                                          std::function<void(float)> progress, std::function<void()> complete,
                                          std::function<void()> step) {
            // Takes a third callback, step, after complete, which DoMoveInt does not have. The
            // callbacks are matched by position, so their order has to agree with the parameter
            // list above.
            return id(C::DoMoveFloat(loops, loopType, from, to, time, delay, ease, std::move(progress), std::move(complete),
                                     std::move(step)));
        })
        .StaticMethod("To", [id](GameObject* target, std::function<void(float)> setter, float from, float to, float duration) {
            return id(C::To(target, std::move(setter), from, to, duration));
        })
        .StaticMethod("Kill", [](GameObject* target) { return C::Kill(target); })
        .StaticMethod("DoCanvasGroup", [rect](GameObject* go, float end, float time) { C::DoCanvasGroup(rect(go), end, time); })
        .StaticMethod("DotweenAllFadeIn", [rect](GameObject* go) { C::DotweenAllFadeIn(rect(go)); })
        .StaticMethod("DotweenAllFadeOut", [rect](GameObject* go) { C::DotweenAllFadeOut(rect(go)); })
        .StaticMethod("DotweenScale", [](GameObject* go, float scale, float time, std::function<void()> cb) {
            // Guards the transform() call itself; with a null object the helper receives a null
            // transform along with the callback.
            C::DotweenScale(go ? go->transform() : nullptr, scale, time, std::move(cb));
        })
        .StaticMethod("DOtweenAnchorPos", [rect](GameObject* go, float x, float y, float time, std::function<void()> cb) {
            C::DOtweenAnchorPos(rect(go), {x, y}, time, std::move(cb));
        })
        .StaticMethod("DOTweenAnchorPosX", [rect](GameObject* go, float x, float time, int ease, std::function<void()> cb) {
            // Here ease comes before the callback, while DoSizeDelta and DoTransPos take it after.
            C::DOTweenAnchorPosX(rect(go), x, time, ease, std::move(cb));
        })
        .StaticMethod("DotweenRestart", [](GameObject* go) { return C::DotweenRestart(go); })
        .StaticMethod("ShowFlyItems", [](GameObject* temp, engine::Transform* parent, float sx, float sy, float ex, float ey,
                                         engine::Transform* shake, int count, std::function<void()> cb) {
            // Scripts give start and end as x and y pairs, and z is fixed at 0 for both points.
            C::ShowFlyItems(temp, parent, {sx, sy, 0}, {ex, ey, 0}, shake, count, std::move(cb));
        })
        .StaticMethod("ShowFlyItem", [](GameObject* item, engine::Transform* parent, float sx, float sy, float ex, float ey,
                                        int ease, std::function<void()> cb) {
            // Calls the plural function too, but with an ease number where the binding above
            // passes shake and count. The argument list alone selects this overload, so adding or
            // dropping a parameter may pick another one or stop compiling.
            C::ShowFlyItems(item, parent, {sx, sy, 0}, {ex, ey, 0}, ease, std::move(cb));
        })
        .StaticMethod("DoMoveVector", [id](int loops, int loopType, std::vector<float> from, std::vector<float> to, float time,
                                           float delay, int ease, std::function<void(float, float, float)> progress,
                                           std::function<void()> complete) {
            // Missing components become 0 and extra ones are ignored: {5, 2} gives (5, 2, 0), and
            // an empty list gives the origin.
            auto v3 = [](const std::vector<float>& v) {
                return engine::Vector3{v.size() > 0 ? v[0] : 0, v.size() > 1 ? v[1] : 0, v.size() > 2 ? v[2] : 0};
            };
            // The progress vector is split into three numbers for the script. As with the scroller
            // callback, the test keeps an absent callback null.
            return id(C::DoMoveVector(loops, loopType, v3(from), v3(to), time, delay, ease,
                                      progress ? std::function<void(engine::Vector3)>(
                                                     [progress](engine::Vector3 p) { progress(p.x, p.y, p.z); })
                                               : nullptr,
                                      std::move(complete)));
        })
        .StaticMethod("DOtweenAnchorPosLoop", [rect](GameObject* go, float x, float y, float time, int loops, std::function<void()> cb) {
            C::DOtweenAnchorPosLoop(rect(go), {x, y}, time, loops, std::move(cb));
        })
        .StaticMethod("DoRotate", [](engine::Transform* t, float x, float y, float z, float d, std::function<void()> cb) {
            C::DoRotate(t, {x, y, z}, d, std::move(cb));
        })
        .StaticMethod("DoLocalRotate", [](engine::Transform* t, float x, float y, float z, float d, std::function<void()> cb) {
            C::DoLocalRotate(t, {x, y, z}, d, std::move(cb));
        })
        .StaticMethod("DoLocalRotateLoop", [](engine::Transform* t, int loops, float x, float y, float z, float d,
                                              std::function<void()> cb) { C::DoLocalRotateLoop(t, loops, {x, y, z}, d, std::move(cb)); })
        .StaticMethod("DoSizeDelta", [rect, id](GameObject* go, float w, float h, float time, std::function<void()> cb, int ease) {
            // Returns a tween id, unlike the anchor position bindings above, and takes ease last,
            // after the callback.
            return id(C::DoSizeDelta(rect(go), {w, h}, time, std::move(cb), ease));
        })
        .StaticMethod("DoTransLoacalPos", [](engine::Transform* t, float x, float y, float z, float time, std::function<void()> cb) {
            C::DoTransLoacalPos(t, {x, y, z}, time, std::move(cb));
        })
        .StaticMethod("DoTransPos", [](engine::Transform* t, float x, float y, float z, float time, std::function<void()> cb,
                                       int ease) { C::DoTransPos(t, {x, y, z}, time, std::move(cb), ease); })
        .StaticMethod("DoYoyoFade", [id](GameObject* go, float alpha, float d) { return id(C::DoYoyoFade(Of<engine::Text>(go), alpha, d)); })
        .StaticMethod("DOColor", [](GameObject* go, float r, float g, float b, float a, float d) {
            // Works on the Image component of the object, while DoYoyoFade above looks for a Text.
            // The four channels are passed in the order r, g, b, a.
            C::DOColor(Of<engine::Image>(go), {r, g, b, a}, d);
        })
        .StaticMethod("GetUICenterWorld", [rect](GameObject* go) {
            engine::Vector3 c = C::GetUICenterWorld(rect(go));
            return std::vector<float>{c.x, c.y, c.z};
        })
        .StaticMethod("RectangleContainsScreenPoint", [rect](GameObject* go, float x, float y) {
            return C::RectangleContainsScreenPoint(rect(go), {x, y});
        })
        .StaticMethod("ScreenPointToUILocalPoint", [rect](GameObject* go, float x, float y, engine::UICamera* cam) {
            // The camera is the last argument here but the first in UIPointToScreenPoint. The
            // screen point has two numbers, while the result is a list of three.
            engine::Vector3 p = C::ScreenPointToUILocalPoint(rect(go), {x, y}, cam);
            return std::vector<float>{p.x, p.y, p.z};
        })
        .StaticMethod("UIPointToScreenPoint", [](engine::UICamera* cam, float x, float y, float z) {
            engine::Vector3 p = C::UIPointToScreenPoint(cam, {x, y, z});
            return std::vector<float>{p.x, p.y, p.z};
        });
}

// Binds the functions that build UI objects from script. Most match their C++ signatures and are
// bound directly; CreateCanvas and CreateText need lambdas because their last argument is
// optional, with 0 for the order and 14 for the text size.
void RegisterFactory(lua::LuaEnv& env) {
    using F = UIFactory;
    LuaClass<F>(env, "UIFactory")
        .StaticMethod("CreateCanvas", [](std::string name, std::optional<int> order) { return F::CreateCanvas(name, order.value_or(0)); })
        .StaticMethod("CreateRect", &F::CreateRect)
        .StaticMethod("CreateImage", &F::CreateImage)
        .StaticMethod("CreateText", [](GameObject* p, std::string n, float x, float y, float w, float h, std::string text,
                                       std::optional<int> size) { return F::CreateText(p, n, x, y, w, h, text, size.value_or(14)); })
        .StaticMethod("CreateList", &F::CreateList)
        .StaticMethod("CreatePager", &F::CreatePager)
        .StaticMethod("CreateToggleGroup", &F::CreateToggleGroup)
        .StaticMethod("CreateToggle", &F::CreateToggle)
        .StaticMethod("CreateGuideMask", &F::CreateGuideMask)
        .StaticMethod("SetText", &F::SetText)
        .StaticMethod("SetColor", &F::SetColor);
}

}  // namespace

// The single entry point of these bindings. A new registration function has to be called from
// here, or its classes stay unknown to scripts in env.
void RegisterUiBindings(lua::LuaEnv& env) {
    RegisterFactory(env);
    RegisterScrollers(env);
    RegisterButtons(env);
    RegisterEffects(env);
    RegisterGuide(env);
    RegisterCommonHelper(env);
}

}  // namespace horde::ui
