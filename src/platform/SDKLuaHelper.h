#pragma once
// The scripts' door to the native bridge; each function forwards to the SDK manager.
#include <functional>
#include <string>
#include <string_view>

namespace horde::platform {

class SDKLuaHelper {
public:
    using LoginSuccess = std::function<void(const std::string& userId, const std::string& idToken)>;

    // False when the native side did not take the id.
    static bool SetGameUid(std::string_view id);
    static void SetAFCustomId(std::string_view id);
    static void SetFireBaseUid(std::string_view uid);
    static std::string GetAFId();
    static void GetFireBaseId(std::function<void(const std::string&)> callback);
    static void LogEvent(std::string_view eventName, int channel);
    static void LogCustomPurchase(std::string_view cost, int channel);
    static void LogPurchase(std::string_view cost, std::string_view itemId, int channel);
    // False when no sign-in component is live (nothing starts).
    static bool LoginGoogleEmail(LoginSuccess onLoginSuccess);
};

}  // namespace horde::platform
