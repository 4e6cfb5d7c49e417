/*
 * Exercises the helper functions on small inputs and throwaway worlds. Parsing is checked through
 * return values alone, while the object helpers are checked by reading back the transforms and
 * objects they changed. The delay test drives time itself by stepping the world, so nothing waits
 * on a real clock. Each test makes its own world where it needs one.
 */
#include "foundation/EngineExtension.h"

#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "foundation/YieldUtils.h"

using namespace horde;

TEST(EngineExtension, ParsesNumbersAndLists) {
    // The fraction is cut towards zero, not rounded: 12.9 gives 12 and -3.7 gives -3.
    EXPECT_EQ(EngineExtension::ToLong("12.9"), 12);
    EXPECT_EQ(EngineExtension::ToLong("-3.7"), -3);
    EXPECT_EQ(EngineExtension::ToLong("abc"), 0);
    EXPECT_EQ(EngineExtension::ToLong("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(EngineExtension::ToInt("2147483648"), 0);  // does not fit: 0
    EXPECT_EQ(EngineExtension::ToInt(" +7 "), 7);
    EXPECT_FLOAT_EQ(EngineExtension::ToFloat("1.5"), 1.5f);
    EXPECT_EQ(EngineExtension::ToFloat("1.5x"), 0.0f);
    // The C library's strtof accepts hexadecimal floats, so these strings check that such text
    // still yields 0.
    for (const char* hex : {"0x10", "-0X1p3", " +0x1 "}) EXPECT_EQ(EngineExtension::ToFloat(hex), 0.0f) << hex;
    EXPECT_EQ(EngineExtension::ToInt("+-5"), 0);
    EXPECT_EQ(EngineExtension::ToLong("+-5.5"), 0);
    // An empty entry is dropped, but one that does not parse stays as 0, so four pieces give three
    // numbers.
    EXPECT_EQ(EngineExtension::ToIntList("1,,2,x", ','), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(EngineExtension::ToStrList("", ','), std::vector<std::string>{});
}

TEST(EngineExtension, SceneObjectChores) {
    engine::World world;
    engine::Transform* root = world.CreateGameObject("Root")->transform();
    engine::Transform* c = TransformExtentions::GetOrAddTransform(root, "a/b/c");
    // Root, a, b and c make four; the second lookup must leave this count alone.
    size_t count = world.ObjectCount();
    EXPECT_EQ(TransformExtentions::GetOrAddTransform(root, "a/b/c"), c);
    EXPECT_EQ(world.ObjectCount(), count);  // found, nothing created twice
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(TransformExtentions::GetOrAddTransform(root, ""), root);
    EXPECT_EQ(EngineExtension::GetPath(c), "Root/a/b/c");
    EXPECT_EQ(EngineExtension::GetPath(nullptr), "");
    // Switched off first, to show that the layer change reaches inactive descendants too.
    c->gameObject()->SetActive(false);
    EngineExtension::SetLayerRecursively(root->gameObject(), 5);
    EXPECT_EQ(c->gameObject()->layer(), 5);
    EngineExtension::SetLocalPositionY(c, 3);
    EngineExtension::AddLocalPositionY(c, 1);
    EXPECT_EQ(c->localPosition().y, 4);
    engine::Transform* posed = TransformExtentions::GetOrAddTransform(root, "p", {1, 2, 3}, engine::Vector3{0, 90, 0});
    EXPECT_EQ(posed->localPosition(), (engine::Vector3{1, 2, 3}));
    // A quarter turn about y carries +z onto +x, which fixes both the angle unit (degrees) and the
    // direction of the turn.
    EXPECT_TRUE(NearlyEqual(posed->localRotation() * engine::Vector3{0, 0, 1}, {1, 0, 0}));
}

TEST(EngineExtension, LookAt2DTurnsAlongTheGroundPlaneOnly) {
    engine::World world;
    engine::Transform* t = world.CreateGameObject("Looker")->transform();
    t->SetPosition({1, 7, 2});  // the height must not tilt the look
    struct Case {
        engine::Vector2 point;
        engine::Vector3 forward;
    };
    // The cases share one transform and depend on their order: the last one expects the look left
    // by the third. For the first, (4, 6) minus the ground position (1, 2) is (3, 4), of length 5,
    // hence 0.6 and 0.8.
    for (const Case& c : std::initializer_list<Case>{
             {{4, 6}, {0.6f, 0, 0.8f}},   // the point's y stands for z
             {{1, -3}, {0, 0, -1}},       // behind
             {{-2, 2}, {-1, 0, 0}},       // to the left
             {{1, 2}, {-1, 0, 0}},        // its own spot: the look stays as it was
         }) {
        EngineExtension::LookAt2D(t, c.point);
        EXPECT_TRUE(NearlyEqual(t->forward(), c.forward, 1e-5f))
            << c.point.x << "," << c.point.y << " -> " << t->forward().x << "," << t->forward().y << ","
            << t->forward().z;
    }
    EXPECT_TRUE(NearlyEqual(t->position(), {1, 7, 2}));
}

TEST(YieldUtils, CachesWaitsAndRunsDelayedActions) {
    engine::World world;
    // Addresses are compared, not values: the same duration must return the same cached object.
    EXPECT_EQ(&YieldUtils::WaitSeconds(0.5f), &YieldUtils::WaitSeconds(0.5f));
    engine::LogCapture log;
    YieldUtils::WaitSeconds(7.25f);
    EXPECT_TRUE(log.Contains("wait for too long ??? time : 7.25"));
    int fired = 0;
    YieldUtils::DelayActionWithOutContext([&] { ++fired; }, 0.3f);
    // Adds 100 rather than 1, so a stop that failed would show up as 101 in the count.
    auto stopped = YieldUtils::DelayActionWithOutContext([&] { fired += 100; }, 0.3f);
    YieldUtils::StopDelayActionWithOutContext(stopped);
    // Five steps of 0.1 reach 0.5, well past the 0.3 delay, so the live action has time to fire
    // and to prove that it does not repeat.
    for (int i = 0; i < 5; ++i) world.Step(0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(YieldUtils::DelayAction(nullptr, nullptr, 1));
    EXPECT_TRUE(log.Contains("YieldUtils -> DelayAction Para null ...... Context: null"));
    EXPECT_NE(world.Find("YieldUtil"), nullptr);
}
