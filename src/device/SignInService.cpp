/*
 * Decides how each sign-in ends and sends the resulting task to the caller's callback. SignIn and
 * SignInSilently both go through Run, which settles the result during the call, under this class's
 * own mutex_, and leaves delivery to Respond; a held or delayed answer thus carries the state from
 * the time of the call. A success passes through Complete, which sets authorized_, and that flag
 * lets later silent sign-ins succeed until it is cleared.
 */
#include "device/SignInService.h"

#include <fmt/format.h>

#include <random>

namespace horde::device {

SignInService::SignInService() : PhoneService("sign-in") {}

SignInService::~SignInService() { StopThread(); }

void SignInService::SetConfiguration(SignInConfiguration configuration) {
    Enter("SetConfiguration", {configuration.webClientId, configuration.requestIdToken ? "idToken" : "",
                               configuration.useGameSignIn ? "games" : ""});
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
}

SignInConfiguration SignInService::Configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void SignInService::SignInSilently(Callback onComplete) { Run("SignInSilently", false, std::move(onComplete)); }

void SignInService::SignIn(Callback onComplete) { Run("SignIn", true, std::move(onComplete)); }

void SignInService::SignOut() {
    Enter("SignOut");
    std::lock_guard lock(mutex_);
    // account_ stays set, so an interactive SignIn can still succeed afterwards, while a silent
    // one with no queued outcome faults with SIGN_IN_REQUIRED.
    authorized_ = false;
}

void SignInService::Disconnect() {
    Enter("Disconnect");
    std::lock_guard lock(mutex_);
    authorized_ = false;
}

// Run calls this with mutex_ held, so it must not lock it again.
SignInTask SignInService::Complete(const DeviceAccount& account) {
    SignInTask task;
    task.status = SignInTask::Status::RanToCompletion;
    // The order is that of SignInUser, where idToken comes before userId; the token stays empty
    // unless the configuration asks for one.
    task.result = {account.email, account.displayName, {}, account.userId};
    if (configuration_.requestIdToken) {
        std::random_device rd;
        // Three 32-bit values, each padded to 8 hex digits, give 24 digits after the prefix.
        task.result.idToken = fmt::format("desktop-idtoken.{:08x}{:08x}{:08x}", rd(), rd(), rd());
        tokens_.push_back(task.result.idToken);
    }
    authorized_ = true;
    return task;
}

void SignInService::Run(const char* method, bool interactive, Callback onComplete) {
    std::optional<std::string> failure = Enter(method);
    SignInTask task;
    {
        std::lock_guard lock(mutex_);
        std::optional<std::pair<Outcome, std::string>> queued;
        // Taken before the checks below, so a call that faults through FailOn or a missing client
        // id uses up its queued outcome too.
        if (!outcomes_.empty()) {
            queued = std::move(outcomes_.front());
            outcomes_.pop_front();
        }
        DeviceAccount fallback{"player@example.com", "Desktop Player", "100000000000000000001"};
        if (failure) {
            task = {SignInTask::Status::Faulted, {}, *failure};
        } else if (configuration_.requestIdToken && configuration_.webClientId.empty()) {
            task = {SignInTask::Status::Faulted, {}, "DEVELOPER_ERROR: an ID token needs the web client id"};
        } else if (queued) {
            // A queued success skips the authorized_ check, even for a silent sign-in, and uses
            // the fallback account when the phone has none.
            if (queued->first == Outcome::Success) task = Complete(account_ ? *account_ : fallback);
            else if (queued->first == Outcome::Cancel) task = {SignInTask::Status::Canceled, {}, {}};
            else task = {SignInTask::Status::Faulted, {}, queued->second.empty() ? "INTERNAL_ERROR" : queued->second};
        } else if (!account_) {
            task = interactive ? SignInTask{SignInTask::Status::Canceled, {}, {}}
                               : SignInTask{SignInTask::Status::Faulted, {}, "SIGN_IN_REQUIRED"};
        } else if (interactive || authorized_) {
            task = Complete(*account_);
        } else {
            task = {SignInTask::Status::Faulted, {}, "SIGN_IN_REQUIRED"};
        }
    }
    // Runs after the lock above is released. The callback may be empty, and calling an empty
    // std::function would throw.
    Respond(method, [task = std::move(task), onComplete = std::move(onComplete)] {
        if (onComplete) onComplete(task);
    });
}

void SignInService::SetAccount(std::optional<DeviceAccount> account) {
    std::lock_guard lock(mutex_);
    account_ = std::move(account);
}

void SignInService::SetAuthorized(bool authorized) {
    std::lock_guard lock(mutex_);
    authorized_ = authorized;
}

bool SignInService::IsAuthorized() const {
    std::lock_guard lock(mutex_);
    return authorized_;
}

void SignInService::QueueOutcome(Outcome outcome, std::string error) {
    std::lock_guard lock(mutex_);
    outcomes_.emplace_back(outcome, std::move(error));
}

std::vector<std::string> SignInService::IssuedTokens() const {
    std::lock_guard lock(mutex_);
    return tokens_;
}

}  // namespace horde::device
