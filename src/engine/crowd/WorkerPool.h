#pragma once
// Persistent threads that share one loop over [0, count) with the calling thread, in chunks taken
// from an atomic counter. Threads start in SetThreads and wait between runs: a run allocates
// nothing and starts no thread. The task is a plain function pointer, so no callable is wrapped.
//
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
    void Run(Task task, void* context, int count, int chunk);

private:
    void WorkerLoop(int lane, uint64_t seen);
    void Drain(int lane);
    void StopAll();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t generation_ = 0;  // bumped per run; a worker runs once per bump
    int busy_ = 0;             // workers still inside the current run
    bool stop_ = false;

    Task task_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    int chunk_ = 1;
    std::atomic<int> next_{0};
};

}  // namespace horde::engine::crowd
