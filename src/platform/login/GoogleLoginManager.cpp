/*
 * Signs a Google account in through the phone's sign-in service and passes the account to
 * SDKManager and to one waiting callback. The silent and the interactive path both end in
 * OnAuthenticationFinished, which drops cancelled and faulted tasks and defers Finish through
 * TimerManager. The component travels through these steps as a Handle, so a result that arrives
 * after its destruction finds nothing to call.
 */
#include "platform/login/GoogleLoginManager.h"

#include "device/Phone.h"
#include "foundation/Log.h"
#include "platform/login/GoogleLoginInfo.h"
#include "platform/sdk/SDKManager.h"
#include "shell/TimerManager.h"

namespace horde::platform {

using GameFramework::Log;
namespace AnalyticsChannel = platform::sdk::AnalyticsChannel;
using platform::sdk::SDKManager;

namespace {
constexpr float kCallbackDelay = 0.1f;
}

// Without an '@', or with one in first place, only the first character survives: "@example.com"
// gives "@***". An empty address stays empty.
std::string MaskEmail(const std::string& email) {
    if (email.empty()) return {};
    size_t at = email.find('@');
    if (at == std::string::npos || at == 0) return email.substr(0, 1) + "***";
    return email.substr(0, 1) + "***" + email.substr(at);
}

void GoogleLoginManager::Awake() {
    instance_ = this;
    // The client id is read here, so a webClientId assigned after Awake does not reach the
    // sign-in.
    _configuration = {.webClientId = webClientId, .requestIdToken = true, .useGameSignIn = false};
    LoginInSilently();
}

void GoogleLoginManager::OnDestroy() {
    // Compared by id because a newer component may have taken over instance_ in its own Awake; it
    // must not be cleared by the older one going away.
    if (instance_.Id() == Id()) instance_.Reset();
}

void GoogleLoginManager::LoginInSilently() {
    auto phone = device::Phone::Current();
    if (phone) {
        phone->signIn.SetConfiguration(_configuration);
        engine::Handle<GoogleLoginManager> self(this);
        phone->signIn.SignInSilently([self](device::SignInTask task) { OnAuthenticationFinished(self, task); });
    }
    Log::Error(std::string(TAG) + "LoginInSilently");
}

void GoogleLoginManager::LoginIn(LoginSuccess onLoginSuccess) {
    auto phone = device::Phone::Current();
    if (phone) phone->signIn.SignOut();
    // Replaces a callback still pending from an earlier call, which then never runs.
    _onLoginSuccess = std::move(onLoginSuccess);
    if (phone) {
        phone->signIn.SetConfiguration(_configuration);
        engine::Handle<GoogleLoginManager> self(this);
        phone->signIn.SignIn([self](device::SignInTask task) { OnAuthenticationFinished(self, task); });
    }
    Log::Error(std::string(TAG) + "OnLoginIn");
}

void GoogleLoginManager::Logout() {
    if (auto phone = device::Phone::Current()) phone->signIn.SignOut();
}

void GoogleLoginManager::Disconnect() {
    if (auto phone = device::Phone::Current()) phone->signIn.Disconnect();
}

void GoogleLoginManager::OnAuthenticationFinished(engine::Handle<GoogleLoginManager> manager,
                                                  const device::SignInTask& task) {
    if (task.IsCanceled() || task.IsFaulted()) return;
    // The user is captured by value, since the task is only borrowed for the duration of this
    // call.
    TimerManager::Instance().AddOneShotTask(kCallbackDelay, [manager, user = task.result] {
        if (GoogleLoginManager* m = manager.Get()) m->Finish(user);
        return true;
    });
}

void GoogleLoginManager::Finish(const device::SignInUser& user) {
    GoogleLoginInfo info{user.email, user.userId, user.displayName, user.idToken};
    SDKManager::Instance().LogEvent("email_google", AnalyticsChannel::All);
    SDKManager::Instance().OnLoginGoogleEmail(info);
    if (_onLoginSuccess) {
        // Emptied before the call, so that a callback that starts another LoginIn does not have
        // its new callback wiped afterwards. A silent sign-in that succeeds also uses up the
        // pending callback.
        LoginSuccess callback = std::move(_onLoginSuccess);
        _onLoginSuccess = nullptr;
        callback(info.userId, info.accessToken);
    }
    Log::Error(std::string(TAG) + "Welcome: " + info.userName + "!" + MaskEmail(info.email) + "   " + info.userId);
}

}  // namespace horde::platform
