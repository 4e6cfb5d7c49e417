// The tween engine's bookkeeping: kills by target, restarts, step notices, scale and float tweens.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"

namespace horde::engine {
namespace {

TEST(TweenEngine, KillByTargetStopsOnlyThatTargetsTweens) {
    World world;
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    float va = 0, vb = 0;
    for (int i = 0; i < 3; ++i) world.tweens().Float([&](float v) { va = v; }, 0, 1, {.duration = 1, .target = a->Id()});
    world.tweens().Float([&](float v) { vb = v; }, 0, 1, {.duration = 1, .ease = Ease::Linear, .target = b->Id()});
    EXPECT_EQ(world.tweens().KillByTarget(a->Id()), 3);
    EXPECT_EQ(world.tweens().KillByTarget(a->Id()), 0);
    world.Step(0.5f);
    EXPECT_EQ(va, 0);
    EXPECT_NEAR(vb, 0.5f, 1e-5f);
    EXPECT_EQ(world.tweens().Count(), 1u);
}

TEST(TweenEngine, KilledSlotsAreReusedAndOldIdsStayDead) {
    World world;
    TweenId first = world.tweens().Float([](float) {}, 0, 1, {.duration = 1});
    world.tweens().Kill(first);
    world.Step(0.01f);
    TweenId second = world.tweens().Float([](float) {}, 0, 1, {.duration = 1});
    EXPECT_FALSE(world.tweens().IsPlaying(first));
    EXPECT_TRUE(world.tweens().IsPlaying(second));
}

TEST(TweenEngine, ScaleTweenAndDeadTarget) {
    World world;
    GameObject* go = world.CreateGameObject("s");
    world.tweens().Scale(go->transform(), {2, 2, 2}, {.duration = 1, .ease = Ease::Linear});
    world.Step(0.5f);
    EXPECT_TRUE(NearlyEqual(go->transform()->localScale(), {1.5f, 1.5f, 1.5f}));
    world.DestroyImmediate(go);
    world.Step(0.1f);  // the tween dies with its object, never touching it
    EXPECT_EQ(world.tweens().Count(), 0u);
}

TEST(TweenEngine, StepCompleteAfterEachLoopAndRestart) {
    World world;
    GameObject* go = world.CreateGameObject("t");
    int steps = 0, done = 0;
    float v = -1;
    world.tweens().Float([&](float x) { v = x; }, 0, 10, {.duration = 1, .ease = Ease::Linear, .loops = 3,
                                                          .target = go->Id(), .onComplete = [&] { ++done; },
                                                          .onStepComplete = [&] { ++steps; }});
    world.Step(0.5f);
    EXPECT_EQ(world.tweens().RestartByTarget(go->Id()), 1);
    EXPECT_EQ(v, 0);
    for (int i = 0; i < 30; ++i) world.Step(0.1f);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(v, 10, 1e-4f);
}

TEST(TweenEngine, CompletingATargetsTweensWhileTheirCallbacksKillAndStartOthers) {
    World world;
    GameObject* go = world.CreateGameObject("t");
    int completed = 0;
    TweenId second;
    TweenId restarted;
    world.tweens().Float([](float) {}, 0, 1, {.duration = 1, .target = go->Id(), .onComplete = [&] {
        ++completed;
        world.tweens().Kill(second);  // a later one in the chain
        restarted = world.tweens().Float([](float) {}, 0, 1, {.duration = 1, .target = go->Id()});
    }});
    second = world.tweens().Float([](float) {}, 0, 1, {.duration = 1, .target = go->Id(), .onComplete = [&] { ++completed; }});
    world.tweens().Float([](float) {}, 0, 1, {.duration = 1, .target = go->Id(), .onComplete = [&] { ++completed; }});
    // Oldest first: the first kills the second, which is then neither counted nor completed.
    EXPECT_EQ(world.tweens().CompleteByTarget(go->Id()), 2);
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(world.tweens().IsPlaying(restarted));  // started behind the walk, survives it
    EXPECT_EQ(world.tweens().KillByTarget(go->Id()), 1);
    world.Step(0.1f);
    EXPECT_EQ(world.tweens().Count(), 0u);
}

// The transform kinds are plain records in reused slots: killing with completion still lands on
// the end value and calls back, and a slot taken over by a new tween never answers to the old id.
TEST(TweenEngine, TransformRecordsKeepKillAndCompleteSemantics) {
    World world;
    GameObject* go = world.CreateGameObject("m");
    int done = 0;
    TweenId scale = world.tweens().Scale(go->transform(), {3, 3, 3},
                                         {.duration = 1, .ease = Ease::Linear, .onComplete = [&] { ++done; }});
    TweenId move = world.tweens().Move(go->transform(), {4, 0, 0}, {.duration = 1, .ease = Ease::Linear});
    world.Step(0.5f);
    EXPECT_TRUE(NearlyEqual(go->transform()->localScale(), {2, 2, 2}));
    EXPECT_TRUE(NearlyEqual(go->transform()->localPosition(), {2, 0, 0}));
    world.tweens().Kill(scale, true);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(NearlyEqual(go->transform()->localScale(), {3, 3, 3}));
    world.tweens().Kill(move);  // no completion: stays where it was
    world.Step(0.1f);
    EXPECT_TRUE(NearlyEqual(go->transform()->localPosition(), {2, 0, 0}));
    // Both slots are free again; the new tweens take them and the old ids stay dead.
    TweenId again = world.tweens().Scale(go->transform(), {1, 1, 1}, {.duration = 1});
    TweenId again2 = world.tweens().Move(go->transform(), {0, 0, 0}, {.duration = 1});
    EXPECT_FALSE(world.tweens().IsPlaying(scale));
    EXPECT_FALSE(world.tweens().IsPlaying(move));
    EXPECT_TRUE(world.tweens().IsPlaying(again));
    EXPECT_TRUE(world.tweens().IsPlaying(again2));
    world.tweens().Kill(scale, true);  // a stale id completes nothing
    EXPECT_EQ(done, 1);
    EXPECT_EQ(world.tweens().KillByTarget(go->Id()), 2);
}

// Many targets at once, with targets dropping out of the chain table in an order that makes its
// probe runs shift: each target must still find exactly its own tweens.
TEST(TweenEngine, ChainTableKeepsEveryTargetsTweensThroughChurn) {
    World world;
    std::vector<GameObject*> objects;
    for (int i = 0; i < 200; ++i) objects.push_back(world.CreateGameObject("o"));
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t k = 0; k <= i % 3; ++k)
                world.tweens().Scale(objects[i]->transform(), {2, 2, 2}, {.duration = 1});
        // Every third target loses its tweens now, the rest by kill-by-target in reverse.
        for (size_t i = 0; i < objects.size(); i += 3) EXPECT_EQ(world.tweens().KillByTarget(objects[i]->Id()), 1) << i;
        for (size_t i = objects.size(); i-- > 0;) {
            const int expected = i % 3 == 0 ? 0 : static_cast<int>(i % 3) + 1;
            EXPECT_EQ(world.tweens().KillByTarget(objects[i]->Id()), expected) << round << " " << i;
        }
        EXPECT_EQ(world.tweens().Count(), 0u);
        world.Step(0.01f);
    }
}

}  // namespace
}  // namespace horde::engine
