/*
 * Runs a sequence of lazily made tasks as one coroutine on a host component. Execute picks the
 * host and starts Run, which makes, executes and waits out the tasks in turn, then passes to End,
 * which resets the state and reports through the callback. Stop cancels the coroutine without
 * going through End, so a stopped sequence reports nothing, and next_ keeps its place for a later
 * Execute.
 */
#include "platform/popup/Task.h"

#include "engine/core/World.h"
#include "foundation/Log.h"
#include "shell/GameLauncher.h"
#include "shell/Singleton.h"

namespace horde::platform::popup {

using GameFramework::Log;

namespace {
// Runs the driver's routine when there is no launcher (a world without the launch chain).
class TaskRoutineHost final : public GameFramework::SingletonBehaviour<TaskRoutineHost> {
public:
    const char* TypeName() const override { return "TaskRoutineHost"; }
};

engine::Component* DefaultHost() {
    if (GameLauncher* launcher = GameLauncher::Instance()) return launcher;
    return TaskRoutineHost::Instance();
}
}  // namespace

void InvalidTask::LogError() { Log::Error("Execute a invalid task"); }

Driver::Driver(TaskSequence tasks, std::function<void(bool)> callBack, engine::Component* host)
    : _enumerator(std::move(tasks)), _callBack(std::move(callBack)), host_(host) {}

Driver::~Driver() { Stop(); }

void Driver::Execute() {
    // Two routines must not walk the same sequence through next_.
    Stop();
    _interrupt = false;
    engine::Component* host = host_.Get();
    if (!host) host = DefaultHost();
    if (!host) {
        Log::Error("### Task System ### --- no object to run the tasks on");
        return;
    }
    // Remembered because Stop and IsRunning must address the component the routine was started on,
    // also when it is the default one.
    host_ = host;
    _executeCoroutine = host->StartCoroutine(Run());
}

void Driver::Stop() {
    if (!_executeCoroutine) return;
    if (engine::Component* host = host_.Get()) host->StopCoroutine(_executeCoroutine);
    _executeCoroutine = {};
}

void Driver::Dispose() {
    Stop();
    _enumerator.clear();
    next_ = 0;
}

bool Driver::IsRunning() const {
    engine::Component* host = host_.Get();
    return _executeCoroutine && host && host->world() && host->world()->IsRoutineRunning(_executeCoroutine);
}

engine::Routine Driver::Run() {
    while (next_ < _enumerator.size()) {
        // The maker is taken and next_ advanced before the task runs. A stop during the first task
        // leaves next_ at 1, so the next Execute begins with the second.
        auto make = std::move(_enumerator[next_++]);
        std::unique_ptr<ITask> task = make ? make() : nullptr;
        if (!task) {
            Log::Warning("Input a null task, ignore");
            continue;
        }
        Log::Info("<color=cyan>### Task System ### --- Execute task: {0}</color>", task->TypeName());
        task->Execute();
        while (task->IsBlock() && !task->IsFinish()) co_await engine::WaitForEndOfFrame{};
        // Asked after the wait, so a blocking task can decide by how it ended.
        if (task->InterruptSubsequent()) {
            _interrupt = true;
            Log::Info("<color=red>### Task System ### --- Interrupt by task: {0}</color>", task->TypeName());
            break;
        }
    }
    End();
}

void Driver::End() {
    _enumerator.clear();
    next_ = 0;
    _executeCoroutine = {};
    // The callback may drop this driver: nothing of it is touched afterwards.
    if (auto callback = _callBack) callback(_interrupt);
}

}  // namespace horde::platform::popup
