// Toggle groups, check boxes, double clicks, press-and-hold and the listener's long press, driven
// through the event system as a finger would.
#include <vector>

#include "UiFixture.h"
#include "ui/buttons/InputTriggers.h"
#include "ui/buttons/ToggleButton.h"

namespace horde::ui::test {
namespace {

// Adds a toggle group and a toggle builder to the UI fixture. The group is created by a member
// initialiser, which can use world because the base class is constructed first.
class ButtonsTest : public UiTest {
protected:
    using S = ToggleButton::E_State;
    // Builds a clickable 100 x 100 target at the given x, with separate child nodes for the
    // checked and unchecked looks. Tests space the toggles 200 apart so that a click lands on one
    // of them only.
    ToggleButton* MakeToggle(const char* name, ToggleButtonGroup* group, S state, float x) {
        RectTransform* r = MakeTarget(name, {100, 100}, {x, 0, 0});
        GameObject* go = r->gameObject();
        go->SetActive(false);  // set the editor values before it wakes
        auto* t = go->AddComponent<ToggleButton>();
        t->group = group;
        t->state = state;
        t->CheckedNode = world.CreateGameObject("on", go->transform());
        t->UncheckNode = world.CreateGameObject("off", go->transform());
        go->SetActive(true);
        return t;
    }
    ToggleButtonGroup* group = world.CreateGameObject("Group")->AddComponent<ToggleButtonGroup>();
};

TEST_F(ButtonsTest, GroupKeepsOneCheckedAndClicksMoveIt) {
    auto* a = MakeToggle("a", group, S::UnChecked, -200);
    auto* b = MakeToggle("b", group, S::Checked, 0);
    auto* c = MakeToggle("c", group, S::UnChecked, 200);
    auto* d = MakeToggle("d", group, S::Disable, 400);
    EXPECT_EQ(a->GetState(), S::UnChecked);
    EXPECT_EQ(b->GetState(), S::Checked);
    EXPECT_TRUE(b->CheckedNode->activeSelf());
    EXPECT_FALSE(b->UncheckNode->activeSelf());
    int clicks = 0;
    c->onClick.AddListener([&] { ++clicks; });
    // The click checks c and the group unchecks b, so one toggle stays checked. The disabled d is
    // passed over and even ignores a direct RefreshState to Checked.
    Click(Screen(RectTransform::Of(c->gameObject())));
    EXPECT_EQ(c->GetState(), S::Checked);
    EXPECT_EQ(b->GetState(), S::UnChecked);
    EXPECT_EQ(d->GetState(), S::Disable);  // never changed through the group
    EXPECT_EQ(clicks, 1);                  // the ordinary click event too
    // Clicking the checked one changes nothing (but still clicks).
    Click(Screen(RectTransform::Of(c->gameObject())));
    EXPECT_EQ(c->GetState(), S::Checked);
    EXPECT_EQ(clicks, 2);
    d->RefreshState(S::Checked);
    EXPECT_EQ(d->GetState(), S::Disable);
}

TEST_F(ButtonsTest, DestroyedToggleLeavesItsGroup) {
    auto* a = MakeToggle("a", group, S::Checked, 0);
    auto* b = MakeToggle("b", group, S::UnChecked, 200);
    // Immediate destruction takes the toggle out of the group's list before the next line reads
    // its size.
    world.DestroyImmediate(a->gameObject());
    EXPECT_EQ(group->btnToggleList.size(), 1u);
    b->SetState(S::Checked, true);  // walks the group: no destroyed button is touched
    EXPECT_TRUE(group->Contains(b));
}

TEST_F(ButtonsTest, ToggleWithoutGroupLogs) {
    LogCapture log;
    auto* t = MakeToggle("lonely", nullptr, S::UnChecked, 0);
    t->SetState(S::Checked, true);
    // A missing group is reported but does not block the change, so the toggle still ends up
    // checked. Only a lower bound is set, as set-up and the state change may both log.
    EXPECT_GE(log.Count("ToggleButtonGroup is not bind."), 2u);
    EXPECT_EQ(t->GetState(), S::Checked);
    // The toggle was built without a group, so validation against the fixture's group fails and
    // logs both names.
    EXPECT_FALSE(group->ValidateToggleIsInGroup(t));
    EXPECT_TRUE(log.Contains("Toggle lonely is not part of ToggleGroup Group"));
}

TEST_F(ButtonsTest, CheckBoxFlipsOnClick) {
    RectTransform* r = MakeTarget("box", {100, 100});
    auto* box = r->gameObject()->AddComponent<CheckBoxButton>();
    box->CheckedNode = world.CreateGameObject("tick", r->transform());
    // Sets a known starting state, so the first click must check the box and show its tick, and
    // the second must clear it.
    box->Checked(false);
    int clicks = 0;
    box->onClick.AddListener([&] { ++clicks; });
    Click(Screen(r));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(box->CheckedNode->activeSelf());
    Click(Screen(r));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(clicks, 2);
}

// A click that completes a pair is used up by it. Clicks at 0 and 0.3 form the first pair, so the
// one at 0.5 starts afresh and the one at 0.7 completes the second. Sliding pairs would have fired
// at 0.5 as well.
TEST_F(ButtonsTest, DoubleClickFiresOnTheSecondOfTwoQuickClicks) {
    RectTransform* r = MakeTarget("dbl", {100, 100});
    auto* trig = r->gameObject()->AddComponent<ClickEventTrigger>();
    std::vector<float> fired;
    ClickEventTriggerLuaHelper::OnDoubleClick(r->gameObject(), [&] { fired.push_back(world.time().realtimeSinceStartup); });
    (void)trig;
    float now = 0;
    for (float at : {0.0f, 0.3f, 0.5f, 0.7f}) {
        // The small tolerance absorbs rounding in the summed 0.05 steps, which could otherwise add
        // an extra step and shift the click times.
        while (now < at - 1e-4f) {
            world.Step(0.05f);
            now += 0.05f;
        }
        Click(Screen(r));
    }
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[0], 0.3f, 1e-3f);
    EXPECT_NEAR(fired[1], 0.7f, 1e-3f);
}

// The first hold and the interval come from the component's own defaults: about 1.0 s, then every
// 0.3 s. A 1.7 s press therefore gives 1.0, 1.3 and 1.6, and the next would fall at 1.9, after the
// release.
TEST_F(ButtonsTest, HoldRepeatsEveryIntervalUntilRelease) {
    RectTransform* r = MakeTarget("hold", {100, 100});
    auto* hold = r->gameObject()->AddComponent<HoldEventTrigger>();
    hold->IsRepeatTrigger = true;
    std::vector<float> holds;
    int downs = 0, ups = 0, delays = 0;
    HoldEventTriggerLuaHelper::AddHoldTriggerHoldEvent(r->gameObject(), [&] { holds.push_back(world.time().time); });
    HoldEventTriggerLuaHelper::AddHoldTriggerPressDownEvent(r->gameObject(), [&] { ++downs; });
    HoldEventTriggerLuaHelper::AddHoldTriggerPressUpEvent(r->gameObject(), [&] { ++ups; });
    HoldEventTriggerLuaHelper::AddHoldTriggerDelayEvent(r->gameObject(), [&] { ++delays; });
    events.PointerDown(Screen(r));
    for (int i = 0; i < 85; ++i) world.Step(0.02f);  // 1.7 s
    events.PointerUp(Screen(r));
    // Another second passes with the pointer up, to show that releasing really stops the repeats.
    for (int i = 0; i < 50; ++i) world.Step(0.02f);
    ASSERT_EQ(holds.size(), 3u);  // ~1.0, 1.3, 1.6
    EXPECT_NEAR(holds[0], 1.0f, 0.03f);
    EXPECT_NEAR(holds[1], 1.3f, 0.03f);
    EXPECT_NEAR(holds[2], 1.6f, 0.03f);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // More than 40 calls within 85 pressed steps show that the delay event is raised again and
    // again, not once per press.
    EXPECT_GT(delays, 40);
    // Without repeat: once.
    hold->IsRepeatTrigger = false;
    holds.clear();
    events.PointerDown(Screen(r));
    for (int i = 0; i < 100; ++i) world.Step(0.02f);
    // Ends the press through the script helper instead of the event system. The up callback runs
    // for it too, taking the count to 2, and 2 s of holding gave a single hold event.
    HoldEventTriggerLuaHelper::HoldTriggerPressUp(r->gameObject());
    EXPECT_EQ(holds.size(), 1u);
    EXPECT_EQ(ups, 2);
}

TEST_F(ButtonsTest, LongPressFiresOnceUnlessThePointerStrays) {
    RectTransform* r = MakeTarget("press", {200, 200});
    auto* l = EventTriggerListener::Get(r->gameObject());
    int longs = 0, downs = 0, ups = 0;
    l->AddLongPressAc(0.5f, [&](GameObject*) { ++longs; });
    l->onDown.AddListener([&](GameObject*) { ++downs; });
    l->onUp.AddListener([&](GameObject*) { ++ups; });
    Vector2 at = Screen(r);
    events.PointerDown(at);
    // 40 steps of 0.02 s hold for 0.8 s, past the 0.5 s threshold, yet the callback runs once.
    for (int i = 0; i < 40; ++i) world.Step(0.02f);
    events.PointerUp(at);
    EXPECT_EQ(longs, 1);
    // A press that moves 11 px never fires, even back at its start; 9 px still does.
    struct Case { float move; int expected; };
    // The offset is measured from where the press began, with the limit somewhere between 9 and 11
    // px. A frame passes while the pointer is away, then it returns, so straying has to cancel the
    // press for good and not just pause it.
    for (auto c : {Case{11, 0}, Case{9, 1}}) {
        longs = 0;
        events.PointerDown(at);
        world.Step(0.02f);
        events.PointerMove({at.x + c.move, at.y});
        world.Step(0.02f);
        events.PointerMove(at);
        for (int i = 0; i < 40; ++i) world.Step(0.02f);
        events.PointerUp(at);
        EXPECT_EQ(longs, c.expected) << c.move;
    }
    // One plain press plus the two cases make three. A cancelled long press still raises the
    // ordinary down and up events.
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
}

TEST_F(ButtonsTest, ListenerRemoveClearsAndDestroys) {
    RectTransform* r = MakeTarget("l", {100, 100});
    auto* l = EventTriggerListener::Get(r->gameObject());
    // Get returns the listener already on the object, so callbacks added through separate calls
    // end up on one component.
    EXPECT_EQ(EventTriggerListener::Get(r->gameObject()), l);
    int clicks = 0, drags = 0;
    l->onClick.AddListener([&](GameObject*) { ++clicks; });
    // The three drag callbacks share a counter, and a press, one 30 px move and a release raise it
    // to 3.
    l->AddDrag([&](PointerEventData&) { ++drags; }, [&](PointerEventData&) { ++drags; }, [&](PointerEventData&) { ++drags; });
    Click(Screen(r));
    events.PointerDown(Screen(r));
    events.PointerMove(Screen(r) + Vector2{30, 0});
    events.PointerUp(Screen(r) + Vector2{30, 0});
    EXPECT_EQ(clicks, 2);  // released over the object it dragged: still a click, as the engine does
    EXPECT_EQ(drags, 3);
    EventTriggerListener::Remove(r->gameObject());
    // The component is looked up after a step, which gives its removal a frame to complete.
    world.Step(0.02f);
    EXPECT_EQ(r->gameObject()->GetComponent<EventTriggerListener>(), nullptr);
}

}  // namespace
}  // namespace horde::ui::test
