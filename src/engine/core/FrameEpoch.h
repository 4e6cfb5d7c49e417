#pragma once
// The frame epoch: a process-wide counter the frame driver advances as each frame begins. Work
// other threads hand to the main thread is stamped with the epoch it was posted in and taken only
// by a later frame, so whether it runs in this frame or the next never depends on thread timing.
#include <atomic>
#include <cstdint>

namespace horde::engine {

inline std::atomic<uint64_t>& FrameEpochCounter() {
    static std::atomic<uint64_t> epoch{0};
    return epoch;
}
inline uint64_t CurrentFrameEpoch() { return FrameEpochCounter().load(std::memory_order_acquire); }
inline void AdvanceFrameEpoch() { FrameEpochCounter().fetch_add(1, std::memory_order_acq_rel); }

}  // namespace horde::engine
