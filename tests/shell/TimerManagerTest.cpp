/*
 * Checks delayed, repeating, real-time and per-frame tasks on the shared timer manager. Tasks may
 * be added from any thread, but they run inside Update, which the fixture calls once per simulated
 * frame. A callback returning true ends its task; otherwise the task lasts until its run count is
 * used up. The manager is a singleton, so it is reset before and after each test.
 */
#include "shell/TimerManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/core/World.h"

using namespace horde;

namespace {
// Drives the timer manager as the launcher does, with the world's clocks.
struct TimerFixture : ::testing::Test {
    engine::World world;
    TimerManager& timers = TimerManager::Instance();
    TimerFixture() { timers.ResetForTests(); }
    ~TimerFixture() override { timers.ResetForTests(); }
    void Frame(float dt) {
        // The world steps first, so the real-time reading passed to the manager already includes
        // this frame.
        world.Step(dt);
        timers.Update(dt, world.time().realtimeSinceStartup);
    }
};
}  // namespace

TEST_F(TimerFixture, OneShotRunsOnceInTheFrameItBecomesDue) {
    int runs = 0, frame = 0, at = 0;
    timers.AddOneShotTask(0.5f, [&] { ++runs; at = frame; return false; });
    // Frames of 0.2 s add up to 0.4 after the second and 0.6 after the third, so the 0.5 s task is
    // due in frame 3.
    for (frame = 1; frame <= 6; ++frame) Frame(0.2f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(at, 3);
    EXPECT_EQ(timers.TaskCount(), 0u);
}

TEST_F(TimerFixture, RepeatCountsAndCallbackEnds) {
    int a = 0, b = 0;
    timers.AddRepeatTask(0, 1, 3, [&] { ++a; return false; });
    // A count of 0 means no limit, so only the true returned on the fifth run ends this task.
    timers.AddRepeatTask(0, 1, 0, [&] { return ++b == 5; });
    for (int i = 0; i < 20; ++i) Frame(1.0f);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
}

TEST_F(TimerFixture, LongFrameRunsOncePerPassAndCarriesTheSurplus) {
    int runs = 0;
    timers.AddRepeatTask(1, 1, 0, [&] { ++runs; return false; });
    // The task is due at 1 s, so 2.5 s would cover two runs, yet a pass makes only one. The next
    // frame adds no time and still runs it from the surplus: 1.5 - 1 = 0.5, which is too little
    // for a third.
    Frame(2.5f);  // first run; 1.5 s carried
    EXPECT_EQ(runs, 1);
    Frame(0.0f);
    EXPECT_EQ(runs, 2);  // 0.5 left
    Frame(0.0f);
    EXPECT_EQ(runs, 2);
}

TEST_F(TimerFixture, RealtimeTasksFollowTheRealClock) {
    world.SetTimeScale(0);  // game time stands still; real time does not
    int runs = 0;
    Frame(0.1f);
    // Added at about 0.1 s on the real clock, it is due near 0.4 and again near 0.6. Three more
    // frames give one run, and the later frames give only the second because the count is 2.
    timers.AddRealtimeRepeatTask(0.3f, 0.2f, 2, [&] { ++runs; return false; });
    for (int i = 0; i < 3; ++i) Frame(0.1f);
    EXPECT_EQ(runs, 1);
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    EXPECT_EQ(runs, 2);
}

TEST_F(TimerFixture, FrameTaskAddedDuringAPassRunsInThatPass) {
    int outer = 0, inner = 0;
    timers.AddFrameExecuteTask([&] {
        // Only the first outer run adds the inner task. The inner one runs in frames 1, 2 and 3,
        // then ends itself, while the outer one goes on to 4.
        if (++outer == 1) timers.AddFrameExecuteTask([&] { return ++inner == 3; });
        return false;
    });
    Frame(0.1f);
    EXPECT_EQ(inner, 1);
    Frame(0.1f);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(inner, 3);
    EXPECT_EQ(outer, 4);
}

TEST_F(TimerFixture, NullCallbackTaskIsRemovedAtItsDueTime) {
    // The missing callback is tolerated until the task falls due: it is still counted after 0.05 s
    // and gone at 0.1 s.
    timers.AddRepeatTask(0.1f, 1, 0, nullptr);
    Frame(0.05f);
    EXPECT_EQ(timers.TaskCount(), 1u);
    Frame(0.05f);
    EXPECT_EQ(timers.TaskCount(), 0u);
}

TEST_F(TimerFixture, ThrowingCallbackNeverMakesAFinishedOneShotRunTwice) {
    int a = 0, thrower = 0;
    timers.AddOneShotTask(0, [&] { ++a; return false; });
    // The unreachable return gives the lambda a bool result, as the task's callback type needs.
    timers.AddOneShotTask(0, [&] { ++thrower; throw std::runtime_error("bad"); return false; });
    // The exception travels out of Update to the caller. Whichever one-shot has already run must
    // still be forgotten, or the following frames would run it again.
    EXPECT_THROW(Frame(0.1f), std::runtime_error);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(thrower, 1);
    EXPECT_EQ(timers.TaskCount(), 0u);
}

TEST_F(TimerFixture, TasksAddedFromOtherThreadsRunOnTheFrameThread) {
    Frame(0.1f);
    std::atomic<int> ran{0};
    std::thread::id seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // seen needs no lock because callbacks run only in the frame thread's pass, not in the
            // threads that add them.
            for (int i = 0; i < 250; ++i) timers.AddOneShotTask(0, [&] { ++ran; seen = std::this_thread::get_id(); return false; });
        });
    for (auto& t : threads) t.join();
    Frame(0.1f);
    EXPECT_EQ(ran.load(), 1000);
    EXPECT_EQ(seen, std::this_thread::get_id());
}

TEST_F(TimerFixture, QuitDropsPendingTasks) {
    int runs = 0;
    timers.AddOneShotTask(1, [&] { ++runs; return false; });
    timers.OnApplicationQuit();
    // The 2 s frame goes well past the task's 1 s delay, so a surviving task would have run.
    Frame(2);
    EXPECT_EQ(runs, 0);
}

TEST_F(TimerFixture, WorkersAddWhileFramesRun) {
    Frame(0.1f);
    std::atomic<int> ran{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            timers.AddOneShotTask(0, [&] { ++ran; return false; });
            timers.AddRealtimeOneShotTask(0.05f, [&] { ++ran; return false; });
            std::this_thread::yield();
        }
        done = true;
    });
    while (!done) Frame(0.1f);
    worker.join();
    // Tasks added just before done was set may have missed the last looped frame. Two more frames
    // cover them, and the 0.05 s real-time delay as well, giving 200 x 2 = 400 runs.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(ran.load(), 400);
}
