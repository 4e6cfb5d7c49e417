#pragma once
// The facts the phone reports about itself and the installed app. Desktop defaults; tests and
// the program set what they need. Safe from any thread.
#include <mutex>
#include <string>
#include <string_view>

namespace horde::engine {
class PrefsStore;
}

namespace horde::device {

struct DeviceFacts {
    std::string versionCode = "1";             // the app's version code, as "PM_getVersionCode" answers
    std::string appVersion = "1.0.0";
    std::string packageName = "com.horde.game";
    std::string channel = "market_global";     // the distribution channel key
    std::string girUrl;
    std::string girExtra;
    std::string deviceUniqueIdentifier;        // empty: made once per DeviceInfo, 32 hex digits
    std::string operatingSystem = "Android OS 13 / API-33 (TQ3A.230901.001)";
    std::string deviceModel = "Desktop Phone";
    std::string country = "United States";
    std::string currencySymbol = "$";
    std::string language = "English";
    int64_t totalMemoryBytes = 8LL << 30;
    int64_t availableMemoryBytes = 3LL << 30;
};

class DeviceInfo {
public:
    static constexpr std::string_view kDeviceIdKey = "DEVICE_ID_CS";

    DeviceInfo();

    DeviceFacts Facts() const;
    void SetFacts(DeviceFacts facts);
    void SetVersionCode(std::string code);
    void SetDeviceModel(std::string model);
    void SetOperatingSystem(std::string os);
    void SetChannel(std::string channel);
    void SetDeviceUniqueIdentifier(std::string id);

    // The game's device id, kept in the preference store under "DEVICE_ID_CS": the stored text
    // when there is one, else the device's unique identifier followed by a random integer in
    // [0, 999999], stored before it is returned.
    std::string DeviceId(engine::PrefsStore& store) const;

    // The memory figures as the system utility reports them (a JSON object text).
    std::string MemoryInfoText() const;

private:
    mutable std::mutex mutex_;
    DeviceFacts facts_;
};

}  // namespace horde::device
