/*
 * Builds a login task from its type text and runs the ones that open a script pop-up. The
 * constructors fix which script function is called; Execute passes it a callback that sets the
 * flag IsFinish reports.
 */
#include "platform/popup/LoginPopupTask.h"

#include <functional>

#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::platform::popup {

using GameFramework::Log;

void ScriptPopupTask::Execute() {
    // Held weakly, so a callback the scripts call after the task is destroyed finds no flag and
    // does nothing.
    std::weak_ptr<bool> finish = _isFinish;
    std::function<void()> done = [finish] {
        if (auto f = finish.lock()) *f = true;
    };
    script::LuaManager::CallLuaFunc(table_, function_, done);
}

// The base keeps the two names as bare pointers, so they must outlive the task.
FirstPayPopupTask::FirstPayPopupTask()
    : ScriptPopupTask(script::GiftPackCSHelper::Table, script::GiftPackCSHelper::tryOpenFirstPay) {}

FirstChargeBuyPopupTask::FirstChargeBuyPopupTask()
    : ScriptPopupTask(script::GiftPackCSHelper::Table, script::GiftPackCSHelper::PopFirstChargeGift) {}

SavePotPopupTask::SavePotPopupTask() : ScriptPopupTask(script::ActivityHelper::Table, script::ActivityHelper::PopActSavePot) {}

void InvalidPopupTask::LogError() { Log::Error("Execute a invalid task type: " + _type); }

// Matching is exact, including case: "FirstPay" is logged and becomes an InvalidPopupTask, so the
// caller gets a task, not null.
std::unique_ptr<ITask> PopupTaskFactory::Create(std::string_view type) {
    if (type == "firstPay") return std::make_unique<FirstPayPopupTask>();
    if (type == "firstchargegift") return std::make_unique<FirstChargeBuyPopupTask>();
    if (type == "piggybank") return std::make_unique<SavePotPopupTask>();
    if (type == "sevenDayLogin") return std::make_unique<SevenDayLoginPopupTask>();
    Log::Error("Un fix popup task type: " + std::string(type));
    return std::make_unique<InvalidPopupTask>(std::string(type));
}

}  // namespace horde::platform::popup
