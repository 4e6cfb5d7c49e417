#pragma once
// Work handed to the main thread from any thread; the frame driver drains it at the start of each
// frame, taking what was posted before that frame began (see FrameEpoch.h), so a post that races
// with the frame's start always waits for the next one. A posted callback that throws is logged
// and does not stop the others.
#include <functional>
#include <mutex>
#include <cstdint>
#include <vector>

namespace horde::engine {

class MainThreadQueue {
public:
    void Post(std::function<void()> fn);
    size_t Drain();  // runs everything posted so far, returns how many ran
    size_t DrainPostedBefore(uint64_t epoch);  // runs what was posted in earlier epochs
    size_t Pending() const;

private:
    mutable std::mutex mutex_;
    struct Entry {
        uint64_t epoch;
        std::function<void()> fn;
    };
    std::vector<Entry> queue_;
    std::vector<Entry> running_;
};

}  // namespace horde::engine
