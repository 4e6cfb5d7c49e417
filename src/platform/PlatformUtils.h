#pragma once
// Build flags the scripts read. This is the Android release build ("big package").
#include <string>

namespace horde::platform {

class PlatformUtils {
public:
    static bool IsPublishMode() { return true; }
    static bool IsAndroidPlatform() { return true; }
    static bool IsAndroidBigPackage() { return true; }
    static bool IsAndroidSmallPackage() { return false; }
    static bool IsIOSPlatform() { return false; }
    static bool IsEditor() { return false; }
    static bool IsWinEditor() { return false; }
    static bool IsOnlineTest() { return false; }
    // The distribution channel the native side reports ("market_global" for the store build).
    static std::string GetPlatformKey();
    static std::string GetPlatformKey_Global() { return GetPlatformKey(); }
    static bool IsGooglePayMarket() { return GetPlatformKey() == "market_global"; }
};

}  // namespace horde::platform
