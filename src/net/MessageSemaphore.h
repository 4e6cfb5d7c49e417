#pragma once
// A counting semaphore: producers add resources, a consumer blocks until enough are there. The
// count test and the wait happen under one mutex, so a wake-up between them is never lost.
#include <condition_variable>
#include <mutex>

namespace horde::net {

class MessageSemaphore {
public:
    // Adds `count` and wakes one waiter.
    void ProduceResrouce(int count = 1);
    // Blocks until at least `count` are there, then takes them.
    void WaitResource(int count = 1);
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int mResource = 0;
};

}  // namespace horde::net
