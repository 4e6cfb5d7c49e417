#pragma once
// The pop-ups shown after login. Each asks the scripts to open its pop-up, passing a callback the
// scripts call when the pop-up closes; the task blocks the chain until then.
#include <memory>
#include <string>
#include <string_view>

#include "platform/popup/Task.h"

namespace horde::platform::popup {

class LoginPopupTask : public ITask {
public:
    bool IsBlock() override { return true; }
    virtual void SetData(const std::string& /*data*/) {}
    bool InterruptSubsequent() override { return false; }
};

// A pop-up opened by one script function that takes the "done" callback.
class ScriptPopupTask : public LoginPopupTask {
public:
    void Execute() override;
    bool IsFinish() override { return *_isFinish; }
    bool InterruptSubsequent() override { return _interrupt; }

protected:
    ScriptPopupTask(const char* table, const char* function) : table_(table), function_(function) {}

private:
    const char* table_;
    const char* function_;
    // Shared with the callback the scripts hold, which may be called after the task is gone.
    std::shared_ptr<bool> _isFinish = std::make_shared<bool>(false);
    bool _interrupt = false;
};

class FirstPayPopupTask final : public ScriptPopupTask {
public:
    FirstPayPopupTask();
    const char* TypeName() const override { return "FirstPayPopupTask"; }
};

class FirstChargeBuyPopupTask final : public ScriptPopupTask {
public:
    FirstChargeBuyPopupTask();
    const char* TypeName() const override { return "FirstChargeBuyPopupTask"; }
};

class SavePotPopupTask final : public ScriptPopupTask {
public:
    SavePotPopupTask();
    const char* TypeName() const override { return "SavePotPopupTask"; }
};

// The seven-day login reward has no pop-up of its own here: it finishes at once.
class SevenDayLoginPopupTask final : public LoginPopupTask {
public:
    void Execute() override { _isFinish = true; }
    bool IsFinish() override { return _isFinish; }
    bool InterruptSubsequent() override { return _interrupt; }
    const char* TypeName() const override { return "SevenDayLoginPopupTask"; }

private:
    bool _isFinish = false;
    bool _interrupt = false;
};

class InvalidPopupTask final : public InvalidTask {
public:
    explicit InvalidPopupTask(std::string type) : _type(std::move(type)) {}
    const char* TypeName() const override { return "InvalidPopupTask"; }

protected:
    void LogError() override;

private:
    std::string _type;
};

class PopupTaskFactory {
public:
    // "firstPay", "firstchargegift", "piggybank", "sevenDayLogin"; anything else is invalid.
    static std::unique_ptr<ITask> Create(std::string_view type);
};

}  // namespace horde::platform::popup
