#pragma once
// The account sign-in service (Google accounts). Sign-ins complete on the service's thread with a
// task: completed with the account, cancelled, or faulted with an error.
//
// As on a phone: a silent sign-in succeeds only for an account that signed in to this app before
// and has not signed out or disconnected since; an interactive sign-in shows the account chooser
// and succeeds with the phone's account (cancelled when there is none). Asking for an ID token
// without a web client id is a developer error. The outcome of the next sign-ins can be queued;
// FailOn("SignIn"/"SignInSilently", error) faults them.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/PhoneService.h"

namespace horde::device {

struct SignInConfiguration {
    std::string webClientId;
    bool requestIdToken = false;
    bool useGameSignIn = false;
};

struct SignInUser {
    std::string email;
    std::string displayName;
    std::string idToken;
    std::string userId;
};

struct SignInTask {
    enum class Status { RanToCompletion, Canceled, Faulted };
    Status status = Status::Faulted;
    SignInUser result;   // when completed
    std::string error;   // when faulted
    bool IsCanceled() const { return status == Status::Canceled; }
    bool IsFaulted() const { return status == Status::Faulted; }
};

struct DeviceAccount {
    std::string email;
    std::string displayName;
    std::string userId;
};

class SignInService final : public PhoneService {
public:
    using Callback = std::function<void(SignInTask)>;
    enum class Outcome { Success, Cancel, Fail };

    SignInService();
    ~SignInService() override;

    void SetConfiguration(SignInConfiguration configuration);
    void SignInSilently(Callback onComplete);
    void SignIn(Callback onComplete);
    void SignOut();
    void Disconnect();

    // --- the phone side ------------------------------------------------------------------------
    void SetAccount(std::optional<DeviceAccount> account);
    // Whether this app is allowed to sign the account in without asking (it signed in before).
    void SetAuthorized(bool authorized);
    bool IsAuthorized() const;
    void QueueOutcome(Outcome outcome, std::string error = {});
    std::vector<std::string> IssuedTokens() const;  // every ID token handed out, for leak checks
    SignInConfiguration Configuration() const;

private:
    void Run(const char* method, bool interactive, Callback onComplete);
    SignInTask Complete(const DeviceAccount& account);

    mutable std::mutex mutex_;
    SignInConfiguration configuration_;
    std::optional<DeviceAccount> account_;
    bool authorized_ = false;
    std::deque<std::pair<Outcome, std::string>> outcomes_;
    std::vector<std::string> tokens_;
};

}  // namespace horde::device
