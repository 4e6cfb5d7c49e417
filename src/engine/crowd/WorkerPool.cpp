#include "engine/crowd/WorkerPool.h"

#include <algorithm>
#include <system_error>

namespace horde::engine::crowd {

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
            // The current generation is handed over here: a worker that reads it itself could
            // start after the first run began and then wait for that run forever.
            threads_.emplace_back([this, lane = i + 1, seen = generation_] { WorkerLoop(lane, seen); });
        } catch (const std::system_error&) {
            break;  // run with the lanes we have
        }
    }
    return static_cast<int>(threads_.size());
}

void WorkerPool::Drain(int lane) {
    for (;;) {
        const int begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (begin >= count_) return;
        task_(context_, begin, std::min(begin + chunk_, count_), lane);
    }
}

void WorkerPool::WorkerLoop(int lane, uint64_t seen) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
        }
        Drain(lane);
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

void WorkerPool::Run(Task task, void* context, int count, int chunk) {
    if (count <= 0) return;
    chunk = std::max(chunk, 1);
    if (threads_.empty() || count <= chunk) {
        task(context, 0, count, 0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        task_ = task;
        context_ = context;
        count_ = count;
        chunk_ = chunk;
        next_.store(0, std::memory_order_relaxed);
        busy_ = static_cast<int>(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    Drain(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace horde::engine::crowd
