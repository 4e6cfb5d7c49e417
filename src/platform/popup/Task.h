#pragma once
// A small runner of tasks in sequence. A blocking task holds the sequence until it reports
// finished (tested once a frame, at the end of the frame); a task may stop the rest.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace horde::platform::popup {

class ITask {
public:
    virtual ~ITask() = default;
    virtual void Execute() = 0;
    virtual bool IsBlock() = 0;
    virtual bool IsFinish() = 0;
    virtual bool InterruptSubsequent() = 0;
    // The task's type, for the runner's log lines.
    virtual const char* TypeName() const = 0;
};

// A task that cannot run: it logs why and finishes at once.
class InvalidTask : public ITask {
public:
    void Execute() override {
        LogError();
        _isFinish = true;
    }
    bool IsBlock() override { return false; }
    bool IsFinish() override { return _isFinish; }
    bool InterruptSubsequent() override { return false; }
    const char* TypeName() const override { return "InvalidTask"; }

protected:
    virtual void LogError();
    bool _isFinish = false;
};

// The tasks, each made when the runner reaches it (a maker may give null: skipped with a warning).
using TaskSequence = std::vector<std::function<std::unique_ptr<ITask>()>>;

class Driver {
public:
    // `callBack` (may be empty) hears at the end whether a task interrupted the sequence.
    Driver(TaskSequence tasks, std::function<void(bool)> callBack, engine::Component* host = nullptr);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Starts the routine on the host: the launcher's object unless another host was given.
    void Execute();
    void Stop();
    void Dispose();  // stop, then drop the sequence
    bool IsRunning() const;

private:
    engine::Routine Run();
    void End();

    TaskSequence _enumerator;
    size_t next_ = 0;
    std::function<void(bool)> _callBack;
    bool _interrupt = false;
    engine::RoutineHandle _executeCoroutine;
    engine::Handle<engine::Component> host_;
};

class TaskUtils {
public:
    static std::unique_ptr<Driver> CreateDriver(TaskSequence tasks, std::function<void(bool)> callback,
                                                engine::Component* host = nullptr) {
        return std::make_unique<Driver>(std::move(tasks), std::move(callback), host);
    }
};

}  // namespace horde::platform::popup
