#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/CallLog.h"
#include "device/DeviceThread.h"

using namespace horde::device;

namespace {

// Frame time is process-wide: every test here leaves the steady clock behind it.
struct FrameTime : ::testing::Test {
    FrameTime() { DeviceClock::UseFrameTime(true); }
    ~FrameTime() override { DeviceClock::UseFrameTime(false); }

    std::mutex mutex;
    std::vector<std::string> ran;
    void Note(std::string what) {
        std::lock_guard lock(mutex);
        ran.push_back(std::move(what));
    }
    std::vector<std::string> Ran() {
        std::lock_guard lock(mutex);
        return ran;
    }
};

TEST_F(FrameTime, ADelayEndsOnTheFrameItNamesNotOnTheWallClock) {
    DeviceThread thread("delays");
    thread.Post([this] { Note("late"); }, 0.05);
    // However long the machine takes, no frame time has passed: the delayed item waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    ASSERT_TRUE(thread.WaitIdle());
    EXPECT_TRUE(Ran().empty());
    DeviceClock::Advance(0.04);
    ASSERT_TRUE(thread.WaitIdle());
    EXPECT_TRUE(Ran().empty());
    DeviceClock::Advance(0.02);
    ASSERT_TRUE(thread.WaitIdle());
    EXPECT_EQ(Ran(), std::vector<std::string>{"late"});
}

TEST_F(FrameTime, ThreadsSettledInTurnAnswerInThatTurn) {
    // Two services answering at once would interleave by scheduling; under frame time each runs
    // its items only while it is settled, so the settling order is the answer order.
    DeviceThread a("a"), b("b");
    for (int i = 0; i < 20; ++i) {
        b.Post([this, i] { Note("b" + std::to_string(i)); });
        a.Post([this, i] { Note("a" + std::to_string(i)); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Ran().empty());
    ASSERT_TRUE(a.WaitIdle());
    ASSERT_TRUE(b.WaitIdle());
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) expected.push_back("a" + std::to_string(i));
    for (int i = 0; i < 20; ++i) expected.push_back("b" + std::to_string(i));
    EXPECT_EQ(Ran(), expected);
}

TEST(SteadyTime, ItemsRunWithoutBeingSettled) {
    std::atomic<bool> ran{false};
    DeviceThread thread("steady");
    thread.Post([&] { ran = true; });
    for (int i = 0; i < 500 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(ran);
}

}  // namespace

namespace {

TEST(CallLogTest, KeepsTheLatestCallsOnlySoALongRunDoesNotGrowIt) {
    CallLog log;
    for (size_t i = 0; i < 3 * CallLog::kMaxCalls; ++i) log.Add("GAME_SetVibrator", {std::to_string(i)});
    std::vector<RecordedCall> calls = log.All();
    EXPECT_LE(calls.size(), CallLog::kMaxCalls);
    EXPECT_GE(calls.size(), CallLog::kMaxCalls / 2);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().args, std::vector<std::string>{std::to_string(3 * CallLog::kMaxCalls - 1)});
    for (size_t i = 1; i < calls.size(); ++i)  // still in call order, with no gap
        EXPECT_EQ(std::stoul(calls[i].args[0]), std::stoul(calls[i - 1].args[0]) + 1);
}

}  // namespace
