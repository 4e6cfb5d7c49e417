// The script shortcuts: each value tween at known times, kills by target, the object tweens the
// scripts lean on, the archive readers and the flying rewards.
#include <cmath>
#include <vector>

#include "UiFixture.h"
#include "ui/common/CommonHelper.h"

namespace horde::ui::test {
namespace {

// Checks the script shortcuts by starting tweens and flights whose callbacks write to local
// variables, then comparing those locals with hand-worked values. Time moves only when a test
// steps the world, mostly through Run, so start, step and check must stay in that order. The
// callbacks capture locals by reference, so the tweens depend on variables of the test that
// started them. The reader, ray and coordinate tests need no time and check results straight after
// the call.
constexpr int kLinear = 1, kInQuad = 5;

class CommonHelperTest : public UiTest {
protected:
    // Rounds to the nearest whole number of steps, because a float quotient such as 0.5 / 0.1 can
    // fall just short of 5 and a plain cast would then lose a step.
    void Run(float seconds, float step = 0.1f) {
        int n = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < n; ++i) world.Step(step);
    }
};

TEST_F(CommonHelperTest, EaseCodesFollowTheScriptsNumbering) {
    EXPECT_EQ(CommonHelper::EaseFromCode(0), Ease::OutQuad);
    EXPECT_EQ(CommonHelper::EaseFromCode(1), Ease::Linear);
    EXPECT_EQ(CommonHelper::EaseFromCode(5), Ease::InQuad);
    EXPECT_EQ(CommonHelper::EaseFromCode(27), Ease::OutBack);
    EXPECT_EQ(CommonHelper::EaseFromCode(31), Ease::InOutBounce);
    EXPECT_EQ(CommonHelper::EaseFromCode(99), Ease::OutQuad);
    EXPECT_EQ(CommonHelper::LoopTypeFromCode(1), LoopType::Yoyo);
}

TEST_F(CommonHelperTest, ValueTweensAtKnownTimes) {
    std::vector<int> ints;
    bool intDone = false;
    // Waits 0.5 s, then runs 0 to 100 over 1 s: still 0 at 0.5 s, 50 at 1 s and 100 at 1.5 s.
    CommonHelper::DoMoveInt(1, 0, 0, 100, 1, 0.5f, kLinear, [&](int v) { ints.push_back(v); }, [&] { intDone = true; });
    float f = -1;
    int steps = 0, floatDone = 0;
    // Two one-second passes in yoyo order, 0 to 10 and back. The last callback counts finished
    // passes, the one before it counts the end of the whole tween.
    CommonHelper::DoMoveFloat(2, 1, 0, 10, 1, 0, kInQuad, [&](float v) { f = v; }, [&] { ++floatDone; }, [&] { ++steps; });
    Vector3 v{};
    CommonHelper::DoMoveVector(1, 0, {0, 0, 0}, {10, 20, 30}, 2, 0, kLinear, [&](Vector3 x) { v = x; }, nullptr);
    Run(0.5f);
    EXPECT_TRUE(ints.empty() || ints.back() == 0);  // at most at the end of its delay
    EXPECT_NEAR(f, 2.5f, 1e-3f);  // InQuad at 0.5
    EXPECT_TRUE(NearlyEqual(v, {2.5f, 5, 7.5f}, 1e-3f));
    Run(0.5f);
    EXPECT_EQ(ints.back(), 50);
    Run(0.5f);  // the float yoyo is on its way back: 1.5 s -> 0.5 of the way back
    // The way back retraces the curve: 1.5 s mirrors 0.5 s, so 10 * 0.5^2 = 2.5. Easing the return
    // afresh would give 7.5.
    EXPECT_NEAR(f, 2.5f, 1e-3f);
    EXPECT_EQ(steps, 1);
    // Brings the clock to 2.5 s, past all three ends: 1.5 s for the ints, 2 s for the float and
    // the vector.
    Run(1);
    EXPECT_EQ(ints.back(), 100);
    EXPECT_TRUE(intDone);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(floatDone, 1);
    EXPECT_NEAR(f, 0, 1e-3f);  // an even yoyo ends at its start
    EXPECT_TRUE(NearlyEqual(v, {10, 20, 30}, 1e-3f));
}

TEST_F(CommonHelperTest, ToAndKillByTarget) {
    GameObject* target = world.CreateGameObject("target");
    float a = -1, b = -1, c = -1;
    CommonHelper::To([&](float x) { a = x; }, 0, 1, 1);
    CommonHelper::To([&](float x) { b = x; }, 0, 10, 1, 1, kLinear);
    CommonHelper::To(target, [&](float x) { c = x; }, 5, 6, 1);
    // Tied to the transform rather than the object; killing by the object must find this one as
    // well.
    CommonHelper::To(target->transform(), [&](float) {}, 5, 6, 1);
    Run(0.5f);
    EXPECT_NEAR(a, 0.75f, 1e-4f);  // the default ease, OutQuad
    EXPECT_NEAR(b, 5, 1e-4f);
    EXPECT_EQ(CommonHelper::Kill(target), 2);  // the object's and its transform's
    float frozen = c;
    Run(0.3f);
    // Exact equality is right here: after the kill nothing may write to c again.
    EXPECT_EQ(c, frozen);
    // The first tween, started without a target, still has 0.2 s to run, so a null target must not
    // be taken to match it.
    EXPECT_EQ(CommonHelper::Kill(nullptr), 0);
}

TEST_F(CommonHelperTest, FadeInAddsACanvasGroupFromPointThree) {
    RectTransform* r = MakeRect("Panel", {10, 10});
    CommonHelper::DotweenAllFadeIn(r);
    auto* g = r->gameObject()->GetComponent<CanvasGroup>();
    ASSERT_NE(g, nullptr);
    // Read before any step: the fade sets its starting alpha in the call itself, so the panel is
    // not drawn at full strength first.
    EXPECT_FLOAT_EQ(g->alpha, 0.3f);
    Run(1.0f);
    EXPECT_NEAR(g->alpha, 1, 1e-4f);
    CommonHelper::DotweenAllFadeOut(r);
    Run(0.5f);
    EXPECT_NEAR(g->alpha, 0, 1e-4f);
}

TEST_F(CommonHelperTest, ObjectTweensEndExactlyAndCallBack) {
    RectTransform* r = MakeRect("R", {10, 10});
    int done = 0;
    CommonHelper::DOtweenAnchorPos(r, {33, 44}, 0.5f, [&] { ++done; });
    CommonHelper::DotweenScale(r->transform(), 2.0f, 0.5f, [&] { ++done; });
    CommonHelper::DoSizeDelta(r, {50, 60}, 0.5f, [&] { ++done; }, kLinear);
    // One step longer than the 0.5 s tweens, so rounding in the summed steps cannot leave them
    // just short of their end.
    Run(0.6f);
    // Compared exactly, so the last step has to land on the given end value and not merely close
    // to it.
    EXPECT_EQ(r->anchoredPosition(), (Vector2{33, 44}));
    EXPECT_TRUE(NearlyEqual(r->transform()->localScale(), {2, 2, 2}));
    EXPECT_EQ(r->sizeDelta, (Vector2{50, 60}));
    EXPECT_EQ(done, 3);
    // A scale whose object dies never calls back.
    CommonHelper::DotweenScale(r->transform(), 1.0f, 0.5f, [&] { ++done; });
    world.DestroyImmediate(r->gameObject());
    Run(0.6f);
    EXPECT_EQ(done, 3);
    LogCapture log;
    CommonHelper::DoTransPos(nullptr, {}, 1, nullptr, 0);
    CommonHelper::DoCamField(nullptr, 1, 1, nullptr);
    EXPECT_EQ(log.Lines().size(), 2u);
    // Comes after the line count, so the two lines belong to the two calls above; here the null is
    // reported through the return value.
    EXPECT_FALSE(CommonHelper::DoYoyoFade(nullptr, 0, 1));
}

TEST_F(CommonHelperTest, YoyoFadeAndRestart) {
    auto* text = MakeRect("T", {10, 10})->gameObject()->AddComponent<Text>();
    CommonHelper::DoYoyoFade(text, 0, 1);
    Run(1.5f, 0.05f);
    EXPECT_NEAR(text->color.a, 0.25f, 0.01f);  // OutQuad back up: 1 - (1 - 0.5)^2 = 0.75 down, a = 0.25
    // The tween is found by the text it fades, and the rewind shows at once: alpha is back at 1
    // with no step in between.
    EXPECT_EQ(CommonHelper::DotweenRestart(text), 1);
    EXPECT_NEAR(text->color.a, 1, 1e-5f);
}

TEST_F(CommonHelperTest, ArchiveReaders) {
    EXPECT_EQ(CommonHelper::GetEndGameLevel(R"({"curGameLevel": 12, "curTime": 93.5})"), 12);
    EXPECT_FLOAT_EQ(CommonHelper::GetEndGameTime(R"({"curGameLevel": 12, "curTime": 93.5})"), 93.5f);
    LogCapture log;
    // In order: empty, cut short, an array where an object is needed, a value of the wrong type,
    // and a number too large for an int. The last two also lack curTime, so a missing key has to
    // read as 0.
    for (const char* bad : {"", "{", "[1,2]", R"({"curGameLevel": "x"})", R"({"curGameLevel": 1e40})"}) {
        EXPECT_EQ(CommonHelper::GetEndGameLevel(bad), 0) << bad;
        EXPECT_EQ(CommonHelper::GetEndGameTime(bad), 0) << bad;
    }
    // Five inputs through two readers make ten calls, so the bound lets at most two pass without a
    // line of their own.
    EXPECT_GE(log.Lines().size(), 8u);
    for (const auto& l : log.Lines()) EXPECT_EQ(l.type, LogType::Warning);
}

TEST_F(CommonHelperTest, FlyItemsCallBackOncePerArrivalAndShakeTheTarget) {
    GameObject* temp = world.CreateTemplate("Coin");
    RectTransform* bag = MakeRect("Bag", {10, 10});
    int arrived = 0;
    CommonHelper::ShowFlyItems(temp, canvasGo->transform(), {0, 0, 0}, {5, 5, 0}, bag->transform(), 3, [&] { ++arrived; });
    // Taken after the launch, so the count includes the flying copies and must drop once they
    // arrive.
    size_t before = world.ObjectCount();
    Run(2.0f, 0.02f);
    EXPECT_EQ(arrived, 3);
    EXPECT_LT(world.ObjectCount(), before);  // the copies are gone
    // The shake changes the bag's scale for a while; it has to end at exactly the size it began
    // with, or repeated rewards would distort the bag.
    EXPECT_TRUE(NearlyEqual(bag->transform()->localScale(), {1, 1, 1}));
    GameObject* one = MakeRect("One", {10, 10})->gameObject();
    CommonHelper::ShowFlyItems(one, canvasGo->transform(), {0, 0, 0}, {1, 1, 0}, kLinear, [&] { ++arrived; });
    // The object passed in goes inactive in the call itself, before any step.
    EXPECT_FALSE(one->activeSelf());
    Run(1.2f, 0.02f);
    EXPECT_EQ(arrived, 4);
}

TEST_F(CommonHelperTest, RayIsNotCastWhileTouchingUI) {
    RectTransform* button = MakeTarget("B", {100, 100});
    int casts = 0;
    CommonHelper::raycaster() = [&](Vector3, Vector3, float, int) -> std::optional<RaycastHit> {
        ++casts;
        return RaycastHit{};
    };
    UICamera* cam = world.CreateGameObject("cam")->AddComponent<UICamera>();
    // The pointer stays down on the button until PointerUp below, which is what makes the first
    // ray call refuse.
    events.PointerDown(Screen(button));
    EXPECT_TRUE(CommonHelper::isTouchingUI());
    EXPECT_FALSE(CommonHelper::CameraScreenPointToRay(cam, Screen(button), 100, nullptr, 0));
    EXPECT_EQ(casts, 0);
    events.PointerUp(Screen(button));
    int hits = 0;
    EXPECT_TRUE(CommonHelper::CameraScreenPointToRay(cam, {1, 1}, 100, [&](const RaycastHit&) { ++hits; }, 0));
    EXPECT_EQ(casts, 1);
    EXPECT_EQ(hits, 1);
    // The function captures locals of this test by reference, so it has to be taken out before
    // they go out of scope.
    CommonHelper::raycaster() = nullptr;
}

TEST_F(CommonHelperTest, CoordinateConversions) {
    RectTransform* r = MakeRect("R", {100, 50}, {100, 200, 0});
    // The canvas centre is at (540, 960) on screen, so an offset of (100, 200) puts the
    // rectangle's centre at (640, 1160).
    EXPECT_EQ(CommonHelper::GetUICenterWorld(r), (Vector3{640, 1160, 0}));
    EXPECT_TRUE(CommonHelper::RectangleContainsScreenPoint(r, {640, 1160}));
    // The rectangle is 100 wide, so it spans x from 590 to 690 and 700 lies just outside.
    EXPECT_FALSE(CommonHelper::RectangleContainsScreenPoint(r, {700, 1160}));
    EXPECT_EQ(CommonHelper::ScreenPointToUILocalPoint(r, {650, 1170}, nullptr), (Vector3{10, 10, 0}));
    Vector3 world3;
    EXPECT_TRUE(CommonHelper::ScreenPointToUIWorldPoint(r, {650, 1170}, nullptr, world3));
    EXPECT_TRUE(NearlyEqual(world3, {650, 1170, 0}));
    // With no canvas the point passes through unchanged except for z, which drops from 9 to 0.
    EXPECT_EQ(CommonHelper::UIPointToScreenPoint(nullptr, {3, 4, 9}), (Vector3{3, 4, 0}));
}

}  // namespace
}  // namespace horde::ui::test
