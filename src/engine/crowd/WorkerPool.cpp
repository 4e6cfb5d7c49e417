#include "engine/crowd/WorkerPool.h"

#include <algorithm>
#include <system_error>

namespace horde::engine::crowd {
namespace {
constexpr int kMinChunksPerLane = 2;
}  // namespace

WorkerPool::~WorkerPool() { StopAll(); }

void WorkerPool::StopAll() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    stop_ = false;
}

int WorkerPool::SetThreads(int threads) {
    StopAll();
    threads = std::max(threads, 0);
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        try {
            // The current generation is handed over here: a worker that read it itself could start
            // after the first run began and take that run for an old one.
            threads_.emplace_back([this, lane = i + 1, seen = job_.generation] { WorkerLoop(lane, seen); });
        } catch (const std::system_error&) {
            break;  // run with the lanes we have
        }
    }
    return static_cast<int>(threads_.size());
}

void WorkerPool::Drain(const Job& job, int lane) {
    const uint64_t count = static_cast<uint64_t>(job.count);
    for (;;) {
        uint64_t claim = claim_.load(std::memory_order_relaxed);
        uint64_t begin = 0;
        do {
            if (static_cast<uint32_t>(claim >> 32) != job.generation) return;  // another run by now
            begin = claim & 0xffffffffu;
            if (begin >= count) return;
        } while (!claim_.compare_exchange_weak(claim, claim + static_cast<uint64_t>(job.chunk),
                                               std::memory_order_relaxed));
        const int end = static_cast<int>(std::min(begin + static_cast<uint64_t>(job.chunk), count));
        job.task(job.context, static_cast<int>(begin), end, lane);
        const int done = end - static_cast<int>(begin);
        if (remaining_.fetch_sub(done, std::memory_order_acq_rel) == done) {
            { std::lock_guard lock(mutex_); }  // the caller tests remaining_ under the lock
            done_.notify_all();
        }
    }
}

void WorkerPool::WorkerLoop(int lane, uint32_t seen) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || job_.generation != seen; });
            if (stop_) return;
            job = job_;
            seen = job.generation;
        }
        Drain(job, lane);
    }
}

void WorkerPool::Run(Task task, void* context, int count, int chunk) {
    if (count <= 0) return;
    chunk = std::max(chunk, 1);
    // Waking the workers costs more than a few chunks of work: small runs stay on this thread.
    if (threads_.empty() || int64_t{count} < int64_t{kMinChunksPerLane} * chunk * Lanes()) {
        task(context, 0, count, 0);
        return;
    }
    Job job;
    {
        std::lock_guard lock(mutex_);
        job = {task, context, count, chunk, job_.generation + 1};
        job_ = job;
        remaining_.store(count, std::memory_order_relaxed);
        claim_.store(static_cast<uint64_t>(job.generation) << 32, std::memory_order_relaxed);
    }
    wake_.notify_all();
    Drain(job, 0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return remaining_.load(std::memory_order_acquire) == 0; });
}

}  // namespace horde::engine::crowd
