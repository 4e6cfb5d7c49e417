/*
 * Keeps a count under a mutex and lets waiters sleep until it covers their request.
 */
#include "net/MessageSemaphore.h"

namespace horde::net {

void MessageSemaphore::ProduceResrouce(int count) {
    {
        std::lock_guard lock(mutex_);
        mResource += count;
    }
    cv_.notify_one();
}

void MessageSemaphore::WaitResource(int count) {
    std::unique_lock lock(mutex_);
    // The condition is retested after every wake-up, so a spurious one takes nothing.
    cv_.wait(lock, [&] { return mResource >= count; });
    mResource -= count;
}

int MessageSemaphore::Count() const {
    std::lock_guard lock(mutex_);
    return mResource;
}

}  // namespace horde::net
