#pragma once
// Device and application facts for the scripts, the loading screen and the analytics set-up. The
// facts come from the phone the program installed (device/Phone.h; a desktop default without one);
// the version code and the GIR texts are the native bridge's answers.
#include <functional>
#include <string>
#include <string_view>

namespace horde::content {

class MediaUtils {
public:
    // Answers a data question of the native bridge ("PM_getVersionCode", ...); empty when it has
    // none. By default the installed phone's activity answers (SDKGetDataFromNative).
    using NativeData = std::function<std::string(std::string_view funcName, std::string_view data)>;
    static void SetNativeData(NativeData answer);  // null restores the default

    // The bridge's "PM_getVersionCode" (logged as ">>>>>>>>versionCode=<answer>"), "1" when empty.
    static std::string GetVersionCode();
    // The preference "DEVICE_ID_CS"; made once (the device's identifier and a random number up to
    // 999999) and stored when empty.
    static std::string GetDeviceId();
    static std::string GetSystemVersion();
    static std::string GetCountry();
    static std::string GetCurrencySymbol();
    static std::string GetLanguage();
    static std::string GetPackageName();
    static std::string GetDeviceModel();
    static std::string GetVersion();
    static std::string GetGirUrl();
    static std::string GetGirExtra();

    // Set by the scripts.
    static std::string GetPlatform();
    static void SetPlatform(std::string_view text);
    static std::string GetPlatformId();
    static void SetPlatformId(std::string_view text);

    // Not collected: always empty.
    static std::string GetGAID() { return {}; }
    static std::string GetIDFA() { return {}; }
    static std::string GetOAID() { return {}; }
    static std::string GetFirebaseId() { return {}; }

    static void ResetForTests();
};

}  // namespace horde::content
