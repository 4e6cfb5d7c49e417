#pragma once
// Persistent threads that share one loop over [0, count) with the calling thread, in chunks taken
// from an atomic counter. Threads start in SetThreads and wait between runs: a run allocates
// nothing and starts no thread. The task is a plain function pointer, so no callable is wrapped.
//
// A run ends when its last chunk is done, not when every worker has looked in: on a busy machine a
// worker that wakes late finds the run over and goes back to sleep, instead of holding it up.
// Which lane computes which chunk varies from run to run; callers keep each index's work
// independent of the others so the result does not.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace horde::engine::crowd {

class WorkerPool {
public:
    // lane 0 is the calling thread, lanes 1.. the workers. Must not throw.
    using Task = void (*)(void* context, int begin, int end, int lane) noexcept;

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Replaces the workers with `threads` new ones (0 = the calling thread alone). Returns the
    // number actually started: fewer when the system refuses a thread.
    int SetThreads(int threads);
    int Lanes() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs task over [0, count) in chunks of `chunk`, on every lane, and returns when all are done.
    // A run too small to give each lane a couple of chunks runs on the calling thread alone.
    void Run(Task task, void* context, int count, int chunk);

private:
    struct Job {
        Task task = nullptr;
        void* context = nullptr;
        int count = 0;
        int chunk = 1;
        uint32_t generation = 0;
    };

    void WorkerLoop(int lane, uint32_t seen);
    void Drain(const Job& job, int lane);
    void StopAll();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Job job_;  // the current run, under mutex_
    bool stop_ = false;
    // The run's generation in the high half, the next unclaimed index in the low half: a worker
    // still holding an older run's job cannot claim a chunk of this one.
    std::atomic<uint64_t> claim_{0};
    std::atomic<int> remaining_{0};  // indices of the current run not yet done
};

}  // namespace horde::engine::crowd
