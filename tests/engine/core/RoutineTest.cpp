/*
 * Drives coroutines and tweens through a real World by calling Step with chosen delta times, then
 * compares what they recorded with numbers worked out beforehand. Coroutines start on a Host
 * component and write to the test's locals through pointers; tweens write to them through lambdas
 * that capture by reference. Time passes only inside Step, so the sequence of step sizes decides
 * the expected values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/World.h"

using namespace horde::engine;

namespace {
// Carries no behaviour of its own; StartCoroutine is called on a component, and the routine's life
// is tied to that component's object.
struct Host : Component {};

Routine Waits(std::vector<int>* marks, World* w) {
    marks->push_back(static_cast<int>(w->time().frameCount));
    co_await WaitForSeconds(0.5f);
    marks->push_back(static_cast<int>(w->time().frameCount));
    co_await NextFrame{};
    marks->push_back(static_cast<int>(w->time().frameCount));
    // Counts unscaled time, so at 0.1 a step it needs three steps (0.3 >= 0.25) and resumes in
    // frame 14; at the halved time scale it would need five.
    co_await WaitForSecondsRealtime(0.25f);
    marks->push_back(static_cast<int>(w->time().frameCount));
    co_await WaitForEndOfFrame{};
    marks->push_back(static_cast<int>(w->time().frameCount));
}
}  // namespace

TEST(Routine, WaitsResumeInTheRightFrames) {
    World world;
    auto* host = world.CreateGameObject("h")->AddComponent<Host>();
    std::vector<int> marks;
    world.SetTimeScale(0.5f);  // game time runs at half the real time
    host->StartCoroutine(Waits(&marks, &world));
    EXPECT_EQ(marks, (std::vector<int>{0}));  // runs at once to the first wait
    for (int i = 0; i < 20; ++i) world.Step(0.1f);
    // 0.5 s game time = 10 frames at 0.05; next frame = 11; 0.25 s real = frame 14; end of frame same frame.
    EXPECT_EQ(marks, (std::vector<int>{0, 10, 11, 14, 14}));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST(Routine, StopsWhenHostIsDestroyedOrStoppedFromInside) {
    World world;
    GameObject* go = world.CreateGameObject("h");
    auto* host = go->AddComponent<Host>();
    int ticks = 0;
    // The counter comes in as a parameter because parameters are kept in the coroutine's own
    // frame, while lambda captures stay in the lambda object.
    auto loop = [](int* t) -> Routine {
        for (;;) {
            ++*t;
            co_await NextFrame{};
        }
    };
    host->StartCoroutine(loop(&ticks));
    world.Step(0.1f);
    world.Step(0.1f);
    // One tick comes from StartCoroutine, which runs to the first wait at once, and one from each
    // of the two steps.
    EXPECT_EQ(ticks, 3);
    world.DestroyImmediate(go);
    world.Step(0.1f);
    EXPECT_EQ(ticks, 3);

    auto* host2 = world.CreateGameObject("h2")->AddComponent<Host>();
    RoutineHandle self;
    int after = 0;
    auto selfStop = [](World* w, RoutineHandle* me, int* a) -> Routine {
        // This wait has to come before *me is read: the body starts inside StartCoroutine, before
        // its result has been assigned to self.
        co_await NextFrame{};
        w->StopRoutine(*me);  // stops while running: the rest must never run
        co_await NextFrame{};
        ++*a;
    };
    self = host2->StartCoroutine(selfStop(&world, &self, &after));
    // The first step resumes the routine and stops it; the second is the one that would raise the
    // counter if the stop did not hold.
    for (int i = 0; i < 3; ++i) world.Step(0.1f);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(world.IsRoutineRunning(self));
}

TEST(Routine, ThrowingRoutineIsLoggedAndEnds) {
    World world;
    LogCapture capture;
    auto* host = world.CreateGameObject("h")->AddComponent<Host>();
    auto bad = []() -> Routine {
        // Waiting first makes the throw happen inside Step, so the exception has to be caught by
        // the world's routine loop and not by the caller of StartCoroutine.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    host->StartCoroutine(bad());
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_TRUE(capture.Contains("routine failed: boom"));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST(Tween, RunsEasesLoopsAndDiesWithTarget) {
    World world;
    float v = -1;
    bool done = false;
    world.tweens().To<float>(0.f, 10.f, [&](const float& x) { v = x; },
                             {.duration = 1.0f, .delay = 0.5f, .ease = Ease::Linear, .onComplete = [&] { done = true; }});
    world.Step(0.25f);
    EXPECT_EQ(v, -1);  // still in the delay
    // Total time is now 1.0; less the 0.5 delay, the tween is halfway through its one second,
    // giving 5. The next step overshoots to 1.1 and must land on exactly 10.
    world.Step(0.75f);
    EXPECT_NEAR(v, 5.0f, 1e-4f);
    world.Step(0.6f);
    EXPECT_EQ(v, 10.0f);
    EXPECT_TRUE(done);
    EXPECT_EQ(world.tweens().Count(), 0u);

    GameObject* target = world.CreateGameObject("t");
    int calls = 0;
    world.tweens().Play([&](float) { ++calls; }, {.duration = 5, .target = target->Id()});
    world.Step(0.1f);
    world.DestroyImmediate(target);
    world.Step(0.1f);
    // The single call is from the step before the target died; the step after it drops the tween
    // without calling back.
    EXPECT_EQ(calls, 1);

    float y = 0;
    world.tweens().Play([&](float t) { y = t; }, {.duration = 1, .ease = Ease::Linear, .loops = 2, .loopType = LoopType::Yoyo});
    world.Step(1.5f);
    EXPECT_NEAR(y, 0.5f, 1e-4f);  // coming back
    // The total of 2.1 s passes the end of the second cycle. That cycle runs backwards, so the
    // final value is 0, not 1.
    world.Step(0.6f);
    EXPECT_EQ(y, 0.0f);

    GameObject* t2 = world.CreateGameObject("t2");
    float z = 0;
    world.tweens().Play([&](float t) { z = t; }, {.duration = 5, .target = t2->Id()});
    // No step has run yet, so completing must itself deliver the end value, and it returns the
    // number of tweens completed.
    EXPECT_EQ(world.tweens().CompleteByTarget(t2->Id()), 1);
    EXPECT_EQ(z, 1.0f);
}

TEST(Tween, CyclesShorterThanTheFrameNeitherStallNorOverflow) {
    World world;
    float yoyo = -1, finite = -1;
    world.tweens().Play([&](float t) { yoyo = t; },
                        {.duration = 1e-9f, .ease = Ease::Linear, .loops = -1, .loopType = LoopType::Yoyo});
    world.tweens().Play([&](float t) { finite = t; }, {.duration = 1e-9f, .ease = Ease::Linear, .loops = 1000000000});
    for (int i = 0; i < 3; ++i) world.Step(0.5f);  // each frame is 5e8 cycles
    EXPECT_GE(yoyo, 0.0f);
    EXPECT_LE(yoyo, 1.0f);
    EXPECT_EQ(finite, 1.0f);  // counted out
    // Three steps make about 1.5e9 cycles, more than the 1e9 the finite tween was given, so only
    // the endless yoyo is left.
    EXPECT_EQ(world.tweens().Count(), 1u);

    // A forever yoyo keeps its direction across whole cycles skipped at once.
    float y = 0;
    world.tweens().Play([&](float t) { y = t; }, {.duration = 1, .ease = Ease::Linear, .loops = -1, .loopType = LoopType::Yoyo});
    world.Step(3.25f);
    EXPECT_NEAR(y, 0.75f, 1e-4f);  // three cycles done: on the way back
}
