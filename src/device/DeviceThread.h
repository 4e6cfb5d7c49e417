#pragma once
// One thread of the phone side: runs posted work in order, each item when its delay has passed.
// A posted item that throws is logged; nothing escapes the thread. The thread starts with the
// first post and is joined on destruction (items not yet run are dropped).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace horde::device {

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
    // waited for. False when the timeout passed first.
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
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace horde::device
