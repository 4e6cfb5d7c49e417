/*
 * Keeps a list of timed callbacks and runs the due ones once per pass. The thread calling Update
 * becomes the frame thread; its adds go straight into m_TaskList, while adds from elsewhere wait
 * in incoming_ under a mutex with the epoch of their add. A pass first merges the waiting tasks
 * from earlier epochs, then asks each unfinished task whether it is due, runs it, and finally
 * sweeps out the finished ones.
 */
#include "shell/TimerManager.h"

#include <algorithm>

#include "engine/core/FrameEpoch.h"
#include "engine/core/World.h"

namespace horde {

TimerManager& TimerManager::Instance() {
    static TimerManager instance;
    return instance;
}

float TimerManager::RealNow() const {
    const engine::World* w = engine::World::Current();
    // Without a current world the clock reads 0, so real-time tasks with a later start simply
    // wait.
    return w ? w->time().realtimeSinceStartup : 0.0f;
}

bool TimerManager::TimerTask::Update(float delta, float realNow) {
    if (timerType == TimerType::FIXED_DURATION) deltaTime += delta;
    if (!started) {
        if (timerType == TimerType::FIXED_REALTIME_DURATION) {
            if (realNow >= startTime) {
                // For real-time tasks deltaTime holds the next due time, not an elapsed sum: start
                // 10 with interval 2 runs at 10, then 12, then 14.
                deltaTime = startTime + interval;
                started = true;
                return true;
            }
            return false;
        }
        if (deltaTime >= startTime) {
            // Carries the overshoot into the first interval: a start of 1.0 reached at 1.25 leaves
            // 0.25 already counted.
            deltaTime -= startTime;
            started = true;
            return true;
        }
        return false;
    }
    switch (timerType) {
        case TimerType::FIXED_REALTIME_DURATION:
            if (realNow >= deltaTime) {
                deltaTime += interval;
                return true;
            }
            return false;
        case TimerType::EVERY_FRAME:
            deltaTime = 0;
            return true;
        case TimerType::FIXED_DURATION:
            if (deltaTime >= interval) {
                // Subtracting keeps the rhythm after a long frame. With interval 0.5 and 1.2
                // accumulated, this pass runs once and the remaining 0.7 makes the next pass run
                // again.
                deltaTime -= interval;
                return true;
            }
            return false;
    }
    return false;
}

bool TimerManager::OnFrameThread() const {
    // A default id means no pass has run yet, so no thread counts as the frame thread.
    std::thread::id frame = frameThread_.load(std::memory_order_acquire);
    return frame != std::thread::id{} && std::this_thread::get_id() == frame;
}

void TimerManager::Append(std::unique_ptr<TimerTask> task) {
    if (OnFrameThread()) {
        m_TaskList.push_back(std::move(task));
    } else {
        // Before the first pass every add waits here too; the pass merges them in order.
        std::lock_guard lock(incomingMutex_);
        incoming_.push_back({engine::CurrentFrameEpoch(), std::move(task), false});
    }
}

void TimerManager::MergeIncoming() {
    std::lock_guard lock(incomingMutex_);
    uint64_t now = engine::CurrentFrameEpoch();
    size_t ready = 0;
    float realNow = RealNow();
    // Entries are stamped and pushed under the lock, so the scan can stop at the first one from
    // the current epoch. A task added in epoch 7 is left by a pass in epoch 7 and taken in epoch
    // 8.
    for (; ready < incoming_.size() && incoming_[ready].epoch < now; ++ready) {
        Incoming& in = incoming_[ready];
        // Turns the delay into an absolute start: a delay of 3 merged at 20 starts at 23, so the
        // wait counts from the merge, not from the add.
        if (in.startFromMerge) in.task->startTime += realNow;
        m_TaskList.push_back(std::move(in.task));
    }
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(ready));
}

namespace {
std::unique_ptr<TimerManager::TimerTask> NewTask(TimerManager::TimerType timerType, float startTime, float interval,
                                                 int repeatTimes, TimerManager::Executable executable) {
    auto task = std::make_unique<TimerManager::TimerTask>();
    task->timerType = timerType;
    task->startTime = startTime;
    task->interval = interval;
    task->repeatTimes = repeatTimes;
    task->executable = std::move(executable);
    return task;
}
}  // namespace

void TimerManager::AddTask(TimerType timerType, float startTime, float interval, int repeatTimes, Executable executable) {
    Append(NewTask(timerType, startTime, interval, repeatTimes, std::move(executable)));
}

void TimerManager::AddOneShotTask(float startTime, Executable executable) {
    AddTask(TimerType::FIXED_DURATION, startTime, 0, 1, std::move(executable));
}

void TimerManager::AddRealtime(float delay, float interval, int repeatTimes, Executable executable) {
    if (OnFrameThread()) {
        AddTask(TimerType::FIXED_REALTIME_DURATION, RealNow() + delay, interval, repeatTimes, std::move(executable));
        return;
    }
    // The world's clock belongs to the frame thread: the delay is turned into a start when merged.
    auto task = NewTask(TimerType::FIXED_REALTIME_DURATION, delay, interval, repeatTimes, std::move(executable));
    // Does not go through Append, which would record startFromMerge as false and leave the delay
    // to be read as an absolute time.
    std::lock_guard lock(incomingMutex_);
    incoming_.push_back({engine::CurrentFrameEpoch(), std::move(task), true});
}

void TimerManager::AddRealtimeOneShotTask(float startTime, Executable executable) {
    AddRealtime(startTime, 0, 1, std::move(executable));
}

void TimerManager::AddRepeatTask(float startTime, float interval, int repeatTimes, Executable executable) {
    AddTask(TimerType::FIXED_DURATION, startTime, interval, repeatTimes, std::move(executable));
}

void TimerManager::AddRealtimeRepeatTask(float startTime, float interval, int repeatTimes, Executable executable) {
    AddRealtime(startTime, interval, repeatTimes, std::move(executable));
}

void TimerManager::AddFrameExecuteTask(Executable executable) {
    // A zero start makes the first check succeed. The zero repeat count never equals executeTimes,
    // which is at least 1 when compared, so only the callback's result or quit ends the task.
    AddTask(TimerType::EVERY_FRAME, 0, 0, 0, std::move(executable));
}

void TimerManager::Update(float elapsedTime, float /*realElapsedTime*/) {
    // Must come before the merge and the callbacks, so that tasks added by a callback go directly
    // into the list.
    if (!OnFrameThread()) frameThread_.store(std::this_thread::get_id(), std::memory_order_release);
    MergeIncoming();
    float realNow = RealNow();
    inPass_ = true;
    // The destructor clears inPass_ on a throw too; otherwise a later quit would only mark tasks
    // and wait for a sweep.
    struct PassEnd {
        bool& flag;
        ~PassEnd() { flag = false; }
    } passEnd{inPass_};
    // A callback may add tasks (examined in this same pass) or throw (the pass stops there; tasks
    // already finished are marked so they never run again, and are removed by a later pass).
    for (size_t i = 0; i < m_TaskList.size(); ++i) {
        // A task added by a callback is reached by this same loop and receives the full
        // elapsedTime of the pass, even though it was added partway through.
        TimerTask* task = m_TaskList[i].get();
        if (task->finished || !task->Update(elapsedTime, realNow)) continue;
        ++task->executeTimes;
        // Decided before the call, so a last run that throws is still marked finished and is not
        // repeated.
        bool exhausted = task->executeTimes == task->repeatTimes;
        if (exhausted || !task->executable) {
            task->finished = true;
            m_ToBeRemoved.push_back(task);
        }
        // Tasks live on the heap, so the list may grow during the call; quit during a pass only
        // marks tasks finished, so this one stays alive until the pass ends.
        if (task->executable && task->executable() && !task->finished) {
            task->finished = true;
            m_ToBeRemoved.push_back(task);
        }
    }
    // The pointers serve only as a sign that a sweep is due and are not followed. Entries left by
    // a pass that threw trigger it in a later pass.
    if (!m_ToBeRemoved.empty()) {
        std::erase_if(m_TaskList, [](const auto& t) { return t->finished; });
        m_ToBeRemoved.clear();
    }
}

void TimerManager::OnApplicationQuit() {
    if (inPass_) {
        // Clearing the list here would destroy the callback that may be running right now.
        for (auto& t : m_TaskList) t->finished = true;
        m_ToBeRemoved.push_back(nullptr);  // makes the pass sweep the list when it ends
    } else {
        m_TaskList.clear();
        m_ToBeRemoved.clear();
    }
    std::lock_guard lock(incomingMutex_);
    incoming_.clear();
}

void TimerManager::ResetForTests() {
    // After this, adds from every thread queue in incoming_ until the next Update names a frame
    // thread.
    OnApplicationQuit();
    frameThread_.store({}, std::memory_order_release);
}

}  // namespace horde
