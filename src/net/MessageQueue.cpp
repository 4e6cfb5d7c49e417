/*
 * Passes byte arrays between threads by moving them under one mutex, with the consumer taking the
 * whole backlog at once.
 */
#include "net/MessageQueue.h"

namespace horde::net {

void MessageQueue::Add(ByteArray bytes) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(bytes));
}

void MessageQueue::MoveTo(std::vector<ByteArray>& list) {
    std::lock_guard lock(mutex_);
    for (ByteArray& a : queue_) list.push_back(std::move(a));
    queue_.clear();  // keeps its capacity: no allocation in steady state
}

bool MessageQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return queue_.empty();
}

size_t MessageQueue::Count() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MessageQueue::Dispose() {
    std::vector<ByteArray> drained;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        // Swapping the arrays out lets recycling run without the lock, so Add is not held up; the
        // swapped-in vector has no capacity, hence the reserve.
        drained.swap(queue_);
        queue_.reserve(kInitialCapacity);
    }
    for (ByteArray& a : drained) StreamBufferPool::RecycleBuffer(std::move(a));
}

}  // namespace horde::net
