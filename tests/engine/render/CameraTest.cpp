/*
 * Checks an orthographic camera's projections between world, viewport and screen, and the rules
 * for its size, its stack and the choice of the main camera. Expected points are worked out by
 * hand or obtained by projecting there and back. The results depend on Screen, which is shared by
 * the whole process, and on the camera's transform at the moment of the call. Destruction goes
 * through the world, so the stack tests also depend on when a frame step takes effect.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/World.h"
#include "engine/render/Screen.h"

using namespace horde::engine;

namespace {

// Screen is reset on both sides of each test, so a size left behind by one cannot change the
// aspect in another.
struct CameraTest : testing::Test {
    void SetUp() override { Screen::Reset(); }
    void TearDown() override { Screen::Reset(); }

    Camera* MakeCamera(const char* name, Vector3 at, Transform* parent = nullptr) {
        GameObject* go = world.CreateGameObject(name, parent);
        go->transform()->SetLocalPosition(at);
        return go->AddComponent<Camera>();
    }
    World world;
};

}  // namespace

TEST_F(CameraTest, ScreenSizeRefusesNonPositiveSizes) {
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    Screen::SetSize(1920, 1080);
    Screen::SetSize(0, 500);
    Screen::SetSize(500, -1);
    // A refused call changes neither side: the valid 500 in each of the two calls is dropped as
    // well.
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    Screen::Reset();
    EXPECT_EQ(Screen::width(), 1080);
}

TEST_F(CameraTest, ProjectionsAgainstWorkedValues) {
    // Portrait 1080 x 1920: aspect 0.5625; size 5 gives a view 5.625 wide and 10 high.
    Camera* cam = MakeCamera("cam", {10, 20, -10});
    EXPECT_FLOAT_EQ(cam->aspect(), 0.5625f);
    struct Case {
        // The camera sees x from 7.1875 to 12.8125 and y from 15 to 25. For the second row (17.5 -
        // 15) / 10 = 0.25, and 0.25 * 1920 = 480. The third component is the distance in front of
        // the camera, here 0 - (-10) = 10.
        Vector3 world, viewport, screen;
    } cases[] = {
        {{10, 20, 0}, {0.5f, 0.5f, 10}, {540, 960, 10}},                       // the centre
        {{12.8125f, 17.5f, 0}, {1.0f, 0.25f, 10}, {1080, 480, 10}},            // right edge, a quarter up
        {{7.1875f, 25, -10}, {0.0f, 1.0f, 0}, {0, 1920, 0}},                   // top-left, in the camera's plane
        {{10 - 5.625f, 10, 5}, {-0.5f, -0.5f, 15}, {-540, -960, 15}},          // off screen stays linear
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(NearlyEqual(cam->WorldToViewportPoint(c.world), c.viewport)) << c.world.x << "," << c.world.y;
        // Pixel values run into the thousands, where float rounding is coarser, hence the wider
        // tolerance.
        EXPECT_TRUE(NearlyEqual(cam->WorldToScreenPoint(c.world), c.screen, 1e-2f)) << c.world.x << "," << c.world.y;
        EXPECT_TRUE(NearlyEqual(cam->ViewportToWorldPoint(c.viewport), c.world));
        EXPECT_TRUE(NearlyEqual(cam->ScreenToWorldPoint(c.screen), c.world));
    }
}

TEST_F(CameraTest, RoundTripsFollowSizeAndScreenShape) {
    Screen::SetSize(1920, 1080);
    Camera* cam = MakeCamera("cam", {-3, 4, -10});
    cam->SetOrthographicSize(2.5f);
    // Landscape: half width 2.5 * 16/9; the bottom-left pixel is the view's bottom-left corner.
    EXPECT_TRUE(NearlyEqual(cam->ScreenToWorldPoint({0, 0, 10}), {-3 - 2.5f * 16 / 9, 1.5f, 0}));
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{-7.5f, 3.25f, 2}, Vector3{100, -40, -1}}) {
        EXPECT_TRUE(NearlyEqual(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p, 1e-3f));
        EXPECT_TRUE(NearlyEqual(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p));
    }
    for (Vector3 s : {Vector3{0, 0, 10}, Vector3{1919, 1079, 10}, Vector3{321, 77, 3}})
        EXPECT_TRUE(NearlyEqual(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(s)), s, 1e-2f));
}

TEST_F(CameraTest, RefusedSizesKeepTheOldOne) {
    Camera* cam = MakeCamera("cam", {});
    cam->SetOrthographicSize(8);
    // NaN compares false with everything, so a plain test for size <= 0 would let it through.
    // Infinity passes such a test as well.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        cam->SetOrthographicSize(bad);
    EXPECT_EQ(cam->orthographicSize(), 8.0f);
}

TEST_F(CameraTest, ACameraUnderAMovedParentProjectsFromItsWorldPosition) {
    GameObject* rig = world.CreateGameObject("CameraRoot");
    rig->transform()->SetLocalPosition({100, 0, 0});
    Camera* cam = MakeCamera("BattleCamera", {0, 10, -10}, rig->transform());
    EXPECT_TRUE(NearlyEqual(cam->WorldToScreenPoint({100, 10, 0}), {540, 960, 10}, 1e-2f));
    rig->transform()->SetLocalPosition({-50, 0, 0});  // the rig follows the hero
    // Nothing is called on the camera after the rig moved, so the projection has to read the world
    // position afresh.
    EXPECT_TRUE(NearlyEqual(cam->WorldToScreenPoint({-50, 10, 0}), {540, 960, 10}, 1e-2f));
    // The top right pixel lies half a view from the centre at (-50, 10): 2.8125 across and 5 up.
    EXPECT_TRUE(NearlyEqual(cam->ScreenToWorldPoint({1080, 1920, 10}), {-50 + 2.8125f, 15, 0}));
}

TEST_F(CameraTest, StackKeepsOrderAndDropsDestroyedCameras) {
    Camera* base = MakeCamera("base", {});
    Camera* a = MakeCamera("a", {});
    Camera* b = MakeCamera("b", {});
    Camera* c = MakeCamera("c", {});
    base->InsertIntoStack(0, a);
    base->InsertIntoStack(1, b);
    base->InsertIntoStack(99, c);  // clamped to the end
    // The order goes from a, b, c to c, a, b. The null and the camera itself that follow are
    // ignored.
    base->InsertIntoStack(-5, c);  // moves to the front, never twice
    base->InsertIntoStack(0, nullptr);
    base->InsertIntoStack(0, base);
    // Each handle is dereferenced, so cameraStack must not hand out one whose camera is gone.
    auto names = [&] {
        std::string s;
        for (const auto& h : base->cameraStack()) s += h->GetName();
        return s;
    };
    EXPECT_EQ(names(), "cab");
    Handle<Camera> ha(a);
    world.Destroy(a->gameObject());
    EXPECT_EQ(names(), "cab");  // deferred: still there until the end of the frame
    world.Step(0.016f);
    EXPECT_FALSE(ha);
    EXPECT_EQ(names(), "cb");
    // Takes effect without a frame step, unlike Destroy above.
    world.DestroyImmediate(c);  // the component alone
    EXPECT_EQ(names(), "b");
    EXPECT_TRUE(base->StackContains(b));
    base->RemoveFromStack(b);
    EXPECT_FALSE(base->StackContains(b));
    EXPECT_TRUE(base->cameraStack().empty());
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* plain = MakeCamera("plain", {});
    Camera* hidden = MakeCamera("hidden", {});
    hidden->gameObject()->SetTag("MainCamera");
    hidden->gameObject()->SetActive(false);
    GameObject* rig = world.CreateGameObject("rig");
    Camera* off = MakeCamera("off", {}, rig->transform());
    off->gameObject()->SetTag("MainCamera");
    // Being disabled excludes a camera just as an inactive object does, so both tagged cameras
    // made so far are passed over.
    off->SetEnabled(false);
    Camera* main = MakeCamera("main", {}, rig->transform());
    main->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), main);
    hidden->gameObject()->SetActive(true);
    // The hidden object was created ahead of the rig, so once active it comes before the camera
    // found until now.
    EXPECT_EQ(Camera::main(), hidden);
    EXPECT_NE(Camera::main(), plain);
}
