#pragma once
// Work handed to the main thread from any thread; the frame driver drains it at the start of each
// frame. A posted callback that throws is logged and does not stop the others.
#include <functional>
#include <mutex>
#include <vector>

namespace horde::engine {

class MainThreadQueue {
public:
    void Post(std::function<void()> fn);
    size_t Drain();  // runs everything posted so far, returns how many ran
    size_t Pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
};

}  // namespace horde::engine
