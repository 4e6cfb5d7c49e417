/*
 * Stamps posted callbacks with the frame epoch and runs them later in posting order. A drain moves
 * the ready front of queue_ into running_ under the mutex and calls it after unlocking, so a
 * callback can Post without deadlock; that work waits for a later drain.
 */
#include "engine/core/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/FrameEpoch.h"

namespace horde::engine {

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    // The epoch is read under the lock so that stamps enter in order, which the scan in
    // DrainPostedBefore needs.
    queue_.push_back({CurrentFrameEpoch(), std::move(fn)});
}

size_t MainThreadQueue::Drain() { return DrainPostedBefore(UINT64_MAX); }

size_t MainThreadQueue::DrainPostedBefore(uint64_t now) {
    {
        std::lock_guard lock(mutex_);
        // Entries are in posting order, so epochs never decrease along the queue.
        size_t ready = 0;
        while (ready < queue_.size() && queue_[ready].epoch < now) ++ready;
        // With epochs 4, 4, 5 and now 5, ready is 2 and the third entry stays queued.
        running_.assign(std::make_move_iterator(queue_.begin()),
                        std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(ready)));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(ready));
    }
    size_t n = running_.size();
    for (auto& entry : running_) {
        try {
            entry.fn();
        } catch (const std::exception& e) {
            Debug::LogException(std::string("main-thread task failed: ") + e.what());
        }
    }
    running_.clear();
    return n;
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace horde::engine
