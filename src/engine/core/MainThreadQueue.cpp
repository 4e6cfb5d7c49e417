#include "engine/core/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/core/Debug.h"

namespace horde::engine {

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

size_t MainThreadQueue::Drain() {
    {
        std::lock_guard lock(mutex_);
        running_.swap(queue_);
    }
    size_t n = running_.size();
    for (auto& fn : running_) {
        try {
            fn();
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
