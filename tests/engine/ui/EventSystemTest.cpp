// Pointer dispatch: the topmost target, press/click/drag routing, the drag threshold, scroll views
// and the scripted pointer text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PointerScript.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace horde::engine {
namespace {

// Logs the name followed by the event, so one vector shows both who was called and in what order.
// It takes press and drag events alike, which lets the same component stand in for a button or for
// a list.
struct Recorder : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler, IBeginDragHandler,
                  IDragHandler, IEndDragHandler {
    // Borrowed from the test body, whose vector dies before the fixture's world, so no pointer
    // event may reach a recorder once the body has ended.
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void OnPointerDown(PointerEventData&) override { log->push_back(GetName() + "down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back(GetName() + "up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back(GetName() + "click"); }
    void OnBeginDrag(PointerEventData&) override { log->push_back(GetName() + "begin"); }
    void OnDrag(PointerEventData&) override { log->push_back(GetName() + "drag"); }
    void OnEndDrag(PointerEventData&) override { log->push_back(GetName() + "end"); }
};

class EventSystemTest : public ::testing::Test {
protected:
    // The canvas is 1000 x 1000 around (500, 500), so it spans 0 to 1000 on both axes and a box at
    // local position zero lies under the point (500, 500) that the tests press.
    EventSystemTest() {
        GameObject* c = world.CreateGameObject("Canvas");
        RectTransform::Ensure(c)->sizeDelta = {1000, 1000};
        c->transform()->SetLocalPosition({500, 500, 0});
        canvas = c->AddComponent<Canvas>();
        c->AddComponent<GraphicRaycaster>();
    }
    // Without a parent the box hangs directly under the canvas; pos is relative to whichever
    // parent is used. The Image gives the raycast a graphic to hit.
    GameObject* Box(const char* name, Vector2 size, Vector3 pos, Transform* parent = nullptr) {
        GameObject* go = world.CreateGameObject(name, parent ? parent : canvas->transform());
        RectTransform::Ensure(go)->sizeDelta = size;
        go->transform()->SetLocalPosition(pos);
        go->AddComponent<Image>();
        return go;
    }
    // Must stay above events, which is constructed from it and has to be destroyed first.
    World world;
    EventSystem events{world};
    Canvas* canvas;
};

// Both boxes cover 450 to 550, so position cannot decide between them: b wins at first because it
// is the later sibling. The steps build on each other, taking away one winner at a time.
TEST_F(EventSystemTest, TopmostIsTheHighestSortingThenTheLastDrawn) {
    GameObject* a = Box("a", {100, 100}, {});
    GameObject* b = Box("b", {100, 100}, {});
    EXPECT_EQ(events.Raycast({500, 500}), b);
    // The nested canvas gets no raycaster of its own, and its box is still expected to be found.
    auto* ca = a->AddComponent<Canvas>();
    ca->overrideSorting = true;
    ca->sortingOrder = 3;
    EXPECT_EQ(events.Raycast({500, 500}), a);
    // Order 3 still puts a in front, but its graphic no longer counts as a target, so the hit
    // falls through to b.
    a->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(events.Raycast({500, 500}), b);
    b->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EXPECT_EQ(events.Raycast({500, 500}), nullptr);
    EXPECT_EQ(events.Raycast({900, 900}), nullptr);
}

// The label covers 475 to 525 and is drawn over the button, so the press lands on it and has to
// climb to the parent's recorder. The up event comes before the click.
TEST_F(EventSystemTest, ClickGoesToTheHandlerAboveTheHit) {
    std::vector<std::string> log;
    GameObject* button = Box("btn", {200, 200}, {});
    button->AddComponent<Recorder>(&log)->SetName("B");
    Box("label", {50, 50}, {}, button->transform());  // the hit, without handlers
    events.PointerDown({500, 500});
    events.PointerUp({500, 500});
    EXPECT_EQ(log, (std::vector<std::string>{"Bdown", "Bup", "Bclick"}));
}

// Press and drag find their handlers separately: the Button takes the press, so no "Ldown" is
// logged, while the drag climbs past it to the list.
TEST_F(EventSystemTest, DragPastTheThresholdTakesThePressAwayFromAButtonInAList) {
    std::vector<std::string> log;
    GameObject* list = Box("list", {400, 400}, {});
    list->AddComponent<Recorder>(&log)->SetName("L");
    GameObject* item = Box("item", {100, 100}, {}, list->transform());
    auto* button = item->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    events.PointerDown({500, 500});
    events.PointerMove({500, 509});  // under the 10 px threshold
    EXPECT_TRUE(log.empty());
    // At 20 px the drag starts, and this single move yields both "Lbegin" and "Ldrag". The release
    // at 520 is still inside the item (450 to 550), so it is the drag, not the release point, that
    // cancels the click.
    events.PointerMove({500, 520});
    events.PointerUp({500, 520});
    EXPECT_EQ(log, (std::vector<std::string>{"Lbegin", "Ldrag", "Lend"}));
    EXPECT_EQ(clicks, 0);
    // A press without movement clicks again, so the cancelled one left nothing behind.
    events.PointerDown({500, 500});
    events.PointerUp({500, 500});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ScrollViewDragsItsContentAndReportsOnce) {
    GameObject* view = Box("view", {200, 200}, {});
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* c = world.CreateGameObject("content", view->transform());
    auto* content = RectTransform::Ensure(c);
    content->sizeDelta = {200, 1000};
    // With pivot and anchors at the top centre, anchoredPosition().y is the distance scrolled: 0
    // at the top and 1000 - 200 = 800 at the end.
    content->pivot = {0.5f, 1};
    content->anchorMin = content->anchorMax = {0.5f, 1};
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    scroll->horizontal = false;
    std::vector<float> reported;
    scroll->onValueChanged.AddListener([&](Vector2 p) { reported.push_back(p.y); });
    world.Step(0.02f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-5f);
    events.PointerDown({500, 500});
    events.PointerMove({500, 600});
    events.PointerMove({500, 900});
    // Checked before the next Step, so the drag itself must move the content: 900 - 600 = 300.
    events.PointerUp({500, 900});
    // The drag starts where it crossed the threshold (600), as the engine's does.
    EXPECT_NEAR(content->anchoredPosition().y, 300, 1e-3f);
    world.Step(0.02f);
    // One report for the whole drag, and none from the first Step, when nothing had moved. The
    // value is 1 - 300 / 800 = 0.625, as 1 means the top.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NEAR(reported[0], 0.625f, 1e-5f);
    // Clamped: no further than the end.
    events.PointerDown({500, 500});
    // Crosses the threshold and so sets the drag's start. The next move would add 2000 - 520 =
    // 1480 to the 300 already scrolled, far past the limit of 800.
    events.PointerMove({500, 520});
    events.PointerMove({500, 2000});
    events.PointerUp({500, 2000});
    EXPECT_NEAR(content->anchoredPosition().y, 800, 1e-3f);
    scroll->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3f);
}

TEST(LayoutRebuild, DeepAndWideTreesRebuildChildrenFirst) {
    World world;
    GameObject* root = world.CreateGameObject("root");
    RectTransform::Ensure(root);
    Transform* parent = root->transform();
    for (int i = 0; i < 3000; ++i) {  // deep enough to overflow a recursive walk's stack frames
        GameObject* go = world.CreateGameObject("n", parent);
        // The starting height of 10 must be overwritten: a parent rebuilt before its child would
        // wrap this stale 10 instead of the final 0.
        RectTransform::Ensure(go)->sizeDelta = {10, 10};
        go->AddComponent<VerticalLayoutGroup>();
        go->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        parent = go->transform();
    }
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform::Of(root));
    // The innermost has no children (height 0); every outer one wraps its child with 0 padding.
    EXPECT_FLOAT_EQ(RectTransform::Of(root->transform()->GetChild(0)->gameObject())->size().y, 0);

    GameObject* list = world.CreateGameObject("list");
    RectTransform::Ensure(list);
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->spacing = 5;
    group->padding.top = 10;
    list->AddComponent<ContentSizeFitter>();
    for (int i = 0; i < 3; ++i) RectTransform::Ensure(world.CreateGameObject("row", list->transform()))->sizeDelta = {50, 20};
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform::Of(list));
    // Top padding 10, three rows of 20, and two gaps of 5 between them, 80 in all.
    EXPECT_FLOAT_EQ(RectTransform::Of(list)->size().y, 10 + 60 + 10);
}

TEST(PointerScript, ParsesAndRefusesMalformedLines) {
    // The comment line, the trailing comment and the blank line yield no events, which leaves
    // five, with scroll at index 3 and axis at index 4.
    auto ok = ParsePointerScript("# a drag\n0.5 down 10 20\n0.6 move 10 40  # up\n\n0.7 up 10 40\n1 scroll 1 2 -1\n1.2 axis Horizontal 0.5\n");
    ASSERT_TRUE(ok.error.empty()) << ok.error;
    ASSERT_EQ(ok.events.size(), 5u);
    EXPECT_EQ(ok.events[1].kind, PointerScriptEvent::Kind::Move);
    EXPECT_EQ(ok.events[1].position, (Vector2{10, 40}));
    EXPECT_EQ(ok.events[3].value, -1);
    EXPECT_EQ(ok.events[4].axis, "Horizontal");
    // In order: a time that is no number, an unknown verb, a missing coordinate, time running
    // backwards, a non-finite coordinate and a negative time. The fourth starts with a valid line,
    // yet its event must be dropped too.
    for (const char* bad : {"x down 1 2", "1 jump 1 2", "1 down 1", "2 up 1 2\n1 down 1 2", "1 down nan 2", "-1 up 0 0"}) {
        auto r = ParsePointerScript(bad);
        EXPECT_FALSE(r.error.empty()) << bad;
        EXPECT_TRUE(r.events.empty()) << bad;
    }
    // Lines count from 1, and just the seven-character prefix is compared, leaving the rest of the
    // message free to change.
    EXPECT_EQ(ParsePointerScript("1 up 0 0\nbad").error.substr(0, 7), "line 2:");
}

TEST_F(EventSystemTest, ScriptPlayerDrivesThePointer) {
    std::vector<std::string> log;
    GameObject* b = Box("b", {100, 100}, {});
    b->AddComponent<Recorder>(&log)->SetName("B");
    PointerScriptPlayer player(ParsePointerScript("0.1 down 500 500\n0.2 up 500 500\n0.3 axis Vertical 1\n").events);
    float axis = 0;
    player.setAxis = [&](std::string_view, float v) { axis = v; };
    // Time 0.15 lies between the first two events, so the press is played and the release stays
    // queued.
    player.AdvanceTo(0.15, events);
    EXPECT_EQ(log, std::vector<std::string>{"Bdown"});
    // Plays both remaining events: the release, which ends in a click, and the axis line, which
    // goes to setAxis instead of the pointer.
    player.AdvanceTo(1, events);
    EXPECT_EQ(log.back(), "Bclick");
    EXPECT_EQ(axis, 1);
    EXPECT_TRUE(player.Done());
}

}  // namespace
}  // namespace horde::engine
