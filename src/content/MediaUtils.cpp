#include "content/MediaUtils.h"

#include <memory>

#include "device/Phone.h"
#include "engine/prefs/Prefs.h"
#include "foundation/Log.h"

namespace horde::content {

namespace {

struct MediaState {
    MediaUtils::NativeData nativeData;
    std::string platform;
    std::string platformId;
};

MediaState& Media() {
    static MediaState state;
    return state;
}

std::string AskNative(std::string_view funcName) {
    if (Media().nativeData) return Media().nativeData(funcName, "");
    std::shared_ptr<device::Phone> phone = device::Phone::Current();
    if (!phone) return {};
    device::JavaResult r = phone->activity.CallString("SDKGetDataFromNative", {std::string(funcName), std::string()});
    return r.ok ? r.value : std::string();
}

// f(the installed phone's facts), or the desktop's own without a phone.
template <typename F>
auto WithInfo(F&& f) {
    static device::DeviceInfo desktop;
    std::shared_ptr<device::Phone> phone = device::Phone::Current();  // alive for the call
    return f(phone ? phone->info : desktop);
}

std::string Fact(std::string device::DeviceFacts::*field) {
    return WithInfo([field](device::DeviceInfo& info) { return info.Facts().*field; });
}

}  // namespace

void MediaUtils::SetNativeData(NativeData answer) { Media().nativeData = std::move(answer); }

std::string MediaUtils::GetVersionCode() {
    std::string code = AskNative("PM_getVersionCode");
    GameFramework::Log::Info(">>>>>>>>versionCode=" + code);
    return code.empty() ? "1" : code;
}

std::string MediaUtils::GetDeviceId() {
    std::shared_ptr<engine::PrefsStore> store = engine::Prefs::Current();
    return WithInfo([&](device::DeviceInfo& info) { return info.DeviceId(*store); });
}

std::string MediaUtils::GetSystemVersion() { return Fact(&device::DeviceFacts::operatingSystem); }
std::string MediaUtils::GetCountry() { return Fact(&device::DeviceFacts::country); }
std::string MediaUtils::GetCurrencySymbol() { return Fact(&device::DeviceFacts::currencySymbol); }
std::string MediaUtils::GetLanguage() { return Fact(&device::DeviceFacts::language); }
std::string MediaUtils::GetPackageName() { return Fact(&device::DeviceFacts::packageName); }
std::string MediaUtils::GetDeviceModel() { return Fact(&device::DeviceFacts::deviceModel); }
std::string MediaUtils::GetVersion() { return Fact(&device::DeviceFacts::appVersion); }
std::string MediaUtils::GetGirUrl() { return AskNative("PM_getGIRUrl"); }
std::string MediaUtils::GetGirExtra() { return AskNative("PM_getGIRExtra"); }

std::string MediaUtils::GetPlatform() { return Media().platform; }
void MediaUtils::SetPlatform(std::string_view text) { Media().platform = text; }
std::string MediaUtils::GetPlatformId() { return Media().platformId; }
void MediaUtils::SetPlatformId(std::string_view text) { Media().platformId = text; }

void MediaUtils::ResetForTests() { Media() = MediaState{}; }

}  // namespace horde::content
