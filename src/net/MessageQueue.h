#pragma once
// A locked list of byte arrays handed from one thread to another. Every operation holds the
// queue's own mutex; arrays move in and out without copying.
#include <mutex>
#include <vector>

#include "net/StreamBufferPool.h"

namespace horde::net {

class MessageQueue {
public:
    static constexpr size_t kInitialCapacity = 10;

    MessageQueue() { queue_.reserve(kInitialCapacity); }
    ~MessageQueue() { Dispose(); }
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    void Add(ByteArray bytes);
    // Appends every queued array to `list`, oldest first, and empties the queue.
    void MoveTo(std::vector<ByteArray>& list);
    bool Empty() const;
    size_t Count() const;
    // Returns every queued array to the pool. The queue stays usable; disposing an empty queue
    // does nothing.
    void Dispose();

private:
    mutable std::mutex mutex_;
    std::vector<ByteArray> queue_;
};

}  // namespace horde::net
