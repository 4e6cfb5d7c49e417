#pragma once
// One thread of the phone side: runs posted work in order, each item when its delay has passed.
// A posted item that throws is logged; nothing escapes the thread. The thread starts with the
// first post and is joined on destruction (items not yet run are dropped).
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace horde::device {

// Where the phone side's delays are measured: the steady clock by default. A headless run
// switches to frame time, advanced by the frame loop, so an answer posted with a delay comes due
// on the same frame however fast or loaded the machine is. Under frame time a thread also runs
// its items only inside WaitIdle, so services settled one after another in a fixed order answer
// in that order, and a run can be reproduced. Switch before anything is posted.
class DeviceClock {
public:
    using Clock = std::chrono::steady_clock;
    static void UseFrameTime(bool on);
    static bool IsFrameTime();
    // Frame time only: moves the clock on and wakes nobody (WaitIdle does).
    static void Advance(double seconds);
    static Clock::time_point Now();
};

class DeviceThread {
public:
    explicit DeviceThread(std::string name) : name_(std::move(name)) {}
    ~DeviceThread();
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    void Post(std::function<void()> fn, double delaySeconds = 0);
    // Drops what has not run, waits for the running item and joins; later posts are ignored.
    void Stop();

    // Blocks until no item is running and none is due; items whose delay has not passed are not
    // waited for. False when the timeout passed first. Under frame time this is what runs the
    // items that came due since the last call.
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Whether the caller is this thread.
    bool IsCurrent() const;
    const std::string& name() const { return name_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Item {
        Clock::time_point due;
        uint64_t seq;
        std::function<void()> fn;
    };
    void Loop();
    bool AnyDue(Clock::time_point now) const;

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Item> items_;
    uint64_t nextSeq_ = 0;
    bool running_ = false;  // an item is executing
    int draining_ = 0;      // WaitIdle calls in progress (frame time runs items only then)
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace horde::device
