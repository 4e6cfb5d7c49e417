#pragma once
// Google account sign-in: silently when the component is created, interactively when the scripts
// ask. A successful sign-in reaches the main thread 0.1 s later and calls the pending callback
// with the user id and the account's ID token (for the server to verify), once.
//
// Failures and cancellations are silent: the callback stays pending until a later success.
// Neither the token nor the e-mail address is ever written to the log.
#include <functional>
#include <string>

#include "device/SignInService.h"
#include "engine/core/Component.h"
#include "platform/PlatformSettings.h"

namespace horde::platform {

class GoogleLoginManager final : public engine::Component {
public:
    using LoginSuccess = std::function<void(const std::string& userId, const std::string& idToken)>;
    static constexpr const char* TAG = "GOOGLE_LOGIN";

    explicit GoogleLoginManager(std::string webClientId = Settings().webClientId) : webClientId(std::move(webClientId)) {}

    static GoogleLoginManager* Instance() { return instance_.Get(); }
    static bool IsInit() { return Instance() != nullptr; }

    std::string webClientId;  // set in the scene

    void LoginInSilently();
    void LoginIn(LoginSuccess onLoginSuccess);
    void Logout();
    void Disconnect();
    // The sign-in's completion, on whatever thread the service uses: it reads only the outcome and
    // hands a success to the main thread, where the component is looked up again.
    static void OnAuthenticationFinished(engine::Handle<GoogleLoginManager> manager, const device::SignInTask& task);

    bool HasPendingCallback() const { return static_cast<bool>(_onLoginSuccess); }

    void Awake() override;
    void OnDestroy() override;
    const char* TypeName() const override { return "GoogleLoginManager"; }

private:
    void Finish(const device::SignInUser& user);

    static inline engine::Handle<GoogleLoginManager> instance_;
    device::SignInConfiguration _configuration;
    LoginSuccess _onLoginSuccess;
};

}  // namespace horde::platform
