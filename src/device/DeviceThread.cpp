#include "device/DeviceThread.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Debug.h"

namespace horde::device {

namespace {
std::atomic<bool> gFrameTime{false};
std::atomic<int64_t> gFrameNanos{0};
const DeviceClock::Clock::time_point gFrameEpoch = DeviceClock::Clock::now();
}  // namespace

void DeviceClock::UseFrameTime(bool on) {
    gFrameNanos = 0;
    gFrameTime = on;
}

bool DeviceClock::IsFrameTime() { return gFrameTime; }

void DeviceClock::Advance(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    gFrameNanos += static_cast<int64_t>(std::min(seconds, 3600.0) * 1e9);
}

DeviceClock::Clock::time_point DeviceClock::Now() {
    if (!gFrameTime) return Clock::now();
    return gFrameEpoch + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(gFrameNanos.load()));
}

DeviceThread::~DeviceThread() { Stop(); }

void DeviceThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        items_.clear();
    }
    wake_.notify_all();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Destroying a service from its own answer is a bug of the caller; it must not hang here.
        engine::Debug::LogError("[" + name_ + "] stopped from its own thread");
        thread_.detach();
        return;
    }
    thread_.join();
}

void DeviceThread::Post(std::function<void()> fn, double delaySeconds) {
    // Bounded before the cast: a delay past the clock's range would convert to garbage (and run
    // at once); a century is as good as never here.
    constexpr double kFarSeconds = 100.0 * 365 * 24 * 3600;
    const double seconds = delaySeconds > 0 ? std::min(delaySeconds, kFarSeconds) : 0.0;
    auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        items_.push_back({DeviceClock::Now() + delay, nextSeq_++, std::move(fn)});
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    wake_.notify_all();
}

bool DeviceThread::AnyDue(Clock::time_point now) const {
    return std::any_of(items_.begin(), items_.end(), [now](const Item& i) { return i.due <= now; });
}

void DeviceThread::Loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (items_.empty() || (DeviceClock::IsFrameTime() && draining_ == 0)) {
            idle_.notify_all();
            wake_.wait(lock);
            continue;
        }
        // The earliest due item; among equal times the first posted.
        auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (next->due > DeviceClock::Now()) {
            idle_.notify_all();
            if (DeviceClock::IsFrameTime()) {
                wake_.wait(lock);  // frame time moves only between frames
                continue;
            }
            // A copy: a post while we wait may move the items, and wait_until reads its deadline again.
            const Clock::time_point due = next->due;
            wake_.wait_until(lock, due);
            continue;
        }
        std::function<void()> fn = std::move(next->fn);
        items_.erase(next);
        running_ = true;
        lock.unlock();
        try {
            fn();
        } catch (const std::exception& e) {
            engine::Debug::LogError("[" + name_ + "] " + e.what());
        } catch (...) {
            engine::Debug::LogError("[" + name_ + "] unknown error");
        }
        fn = nullptr;  // captured state dies on this thread, outside the lock
        lock.lock();
        running_ = false;
    }
    idle_.notify_all();
}

bool DeviceThread::WaitIdle(std::chrono::milliseconds timeout) {
    if (IsCurrent()) return false;  // would wait for itself
    std::unique_lock lock(mutex_);
    ++draining_;
    wake_.notify_all();  // under frame time the thread runs nothing until asked here
    bool idle = idle_.wait_for(lock, timeout, [this] { return stop_ || (!running_ && !AnyDue(DeviceClock::Now())); });
    --draining_;
    return idle;
}

bool DeviceThread::IsCurrent() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && std::this_thread::get_id() == thread_.get_id();
}

}  // namespace horde::device
