#pragma once
// Delayed, repeating, real-time and per-frame callbacks, run in the frame pass on the main thread.
// Adding a task is safe from any thread: that is how other threads hand work to the main thread
// (a zero-delay one-shot task). There is no cancel: a task ends through its callback returning
// true, its run count, or application quit.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/GameModule.h"

namespace horde {

class TimerManager final : public GameBaseModule {
public:
    enum class TimerType { FIXED_DURATION = 0, FIXED_REALTIME_DURATION = 1, EVERY_FRAME = 2 };
    using Executable = std::function<bool()>;  // true ends the task

    struct TimerTask {
        TimerType timerType = TimerType::FIXED_DURATION;
        float startTime = 0;
        float interval = 0;
        int repeatTimes = 0;  // 0: no limit
        Executable executable;
        int executeTimes = 0;
        float deltaTime = 0;
        bool started = false;
        bool finished = false;  // never runs again, even if a failed pass left it in the list

        // The due test; true means run now. `realNow` is the real time since start-up.
        bool Update(float delta, float realNow);
    };

    static TimerManager& Instance();

    void AddOneShotTask(float startTime, Executable executable);
    void AddRealtimeOneShotTask(float startTime, Executable executable);
    void AddRepeatTask(float startTime, float interval, int repeatTimes, Executable executable);
    void AddRealtimeRepeatTask(float startTime, float interval, int repeatTimes, Executable executable);
    void AddFrameExecuteTask(Executable executable);
    void AddTask(TimerType timerType, float startTime, float interval, int repeatTimes, Executable executable);

    bool Updatable() const override { return true; }
    void Initialize() override {}
    void Update(float elapsedTime, float realElapsedTime) override;
    void OnApplicationQuit() override;

    size_t TaskCount() const { return m_TaskList.size(); }
    // Drops every task and forgets the frame thread (tests; the run ends with quit instead).
    void ResetForTests();

private:
    bool OnFrameThread() const;
    void Append(std::unique_ptr<TimerTask> task);
    void AddRealtime(float delay, float interval, int repeatTimes, Executable executable);
    void MergeIncoming();
    float RealNow() const;

    std::vector<std::unique_ptr<TimerTask>> m_TaskList;
    std::vector<TimerTask*> m_ToBeRemoved;
    std::mutex incomingMutex_;
    // Added from other threads, with the frame epoch of the add: a pass takes only the tasks
    // added before its frame began, so thread timing never decides the frame a task first runs in.
    struct Incoming {
        uint64_t epoch;
        std::unique_ptr<TimerTask> task;
        bool startFromMerge;  // a real-time start given as a delay: only the frame thread reads the clock
    };
    std::vector<Incoming> incoming_;
    std::atomic<std::thread::id> frameThread_{};  // the thread that runs the passes; read by adders
    bool inPass_ = false;
};

}  // namespace horde
