/*
 * Turns the game's requests into method calls on the Android activity and each outcome into a
 * NativeResult. Call serves the requests that return no text and CallFun those that do; both test
 * jo first and log the error of a failed call. Pay and ConsumeCallback also need a non-zero
 * platformId, so they fail until SetPlatformId has stored one. The two price getters read stored
 * preferences instead of asking the activity.
 */
#include "platform/sdk/SDKForAndroid.h"

#include <string>
#include <variant>

#include "engine/prefs/Prefs.h"
#include "foundation/Log.h"

namespace horde::platform::sdk {

using GameFramework::Log;

namespace {
constexpr const char* kNoActivity = "no Android activity";
constexpr const char* kNotInitialised = "the native SDK has not reported its initialisation";

std::string S(std::string_view v) { return std::string(v); }
}  // namespace

SDKForAndroid::SDKForAndroid(std::weak_ptr<SdkMessageListener> listener)
    : proxy_(std::make_shared<SdkListenerProxy>(std::move(listener))) {
    // The aliasing constructor points at the activity but shares ownership of the phone, so jo
    // keeps the whole phone alive. The phone is looked up just here: one installed later leaves jo
    // null.
    if (auto phone = device::Phone::Current()) jo = std::shared_ptr<device::Activity>(phone, &phone->activity);
}

NativeResult SDKForAndroid::Call(std::string_view method, const std::vector<device::JavaArg>& args) {
    if (!jo) return NativeResult::Fail(kNoActivity);
    device::JavaResult r = jo->Call(method, args);
    if (r.ok) return NativeResult::Ok();
    Log::Warning(r.error);
    return NativeResult::Fail(r.error);
}

NativeResult SDKForAndroid::CallFun(std::string_view method, const std::vector<device::JavaArg>& args) {
    if (!jo) return NativeResult::Fail(kNoActivity);
    device::JavaResult r = jo->CallString(method, args);
    if (r.ok) return NativeResult::Ok(std::move(r.value));
    Log::Warning(r.error);
    return NativeResult::Fail(r.error);
}

NativeResult SDKForAndroid::AddListener() { return Call("SDKAddListener", {std::shared_ptr<device::SdkListener>(proxy_)}); }

NativeResult SDKForAndroid::Init() { return Call("SDKInit"); }

NativeResult SDKForAndroid::Pay(std::string_view data) {
    // Tested before the activity, so with neither an id nor an activity the caller is told
    // kNotInitialised, not kNoActivity.
    if (platformId == 0) return NativeResult::Fail(kNotInitialised);
    return Call("SDKPay", {S(data)});
}

NativeResult SDKForAndroid::queryPurchaseOrder() { return Call("queryPurchaseOrder"); }

NativeResult SDKForAndroid::InitPay() { return Call("InitGooglePay"); }

NativeResult SDKForAndroid::ConsumeCallback(std::string_view orderId, int32_t state) {
    if (platformId == 0) return NativeResult::Fail(kNotInitialised);
    return Call("ConsumeCallback", {S(orderId), state});
}

std::string SDKForAndroid::GetPayCurrencyCode(std::string_view /*productId*/) {
    // One code is stored for the whole shop, so the product makes no difference.
    return engine::Prefs::Current()->GetString("kz_currency_code");
}

std::string SDKForAndroid::GetPayLocalPrice(std::string_view productId) {
    if (productId.empty()) return "0";
    return engine::Prefs::Current()->GetString(productId);
}

NativeResult SDKForAndroid::SetGameUid(std::string_view uid) { return Call("SetGameUid", {S(uid)}); }

NativeResult SDKForAndroid::SendDataToNative(std::string_view funcName, std::string_view data) {
    // Sent on every hit the hero takes: nothing is built when there is no activity to send to,
    // and the arguments reuse their storage (a nested send, were the native side to cause one,
    // builds its own).
    if (!jo) return NativeResult::Fail(kNoActivity);
    // The outer call may still be reading sendArgs_, so a nested send must not overwrite it.
    if (sending_) return Call("SDKSendDataToNative", {S(funcName), S(data)});
    // Fills the vector on the first send. From then on both elements hold strings, which std::get
    // below relies on: it throws for any other alternative.
    if (sendArgs_.size() != 2) sendArgs_.assign(2, std::string());
    std::get<std::string>(sendArgs_[0]).assign(funcName);
    std::get<std::string>(sendArgs_[1]).assign(data);
    sending_ = true;
    NativeResult r = Call("SDKSendDataToNative", sendArgs_);
    sending_ = false;
    return r;
}

NativeResult SDKForAndroid::GetDataFromNative(std::string_view funcName, std::string_view data) {
    return CallFun("SDKGetDataFromNative", {S(funcName), S(data)});
}

NativeResult SDKForAndroid::GetPackageName() { return CallFun("SDKGetPackageName"); }

NativeResult SDKForAndroid::GotoMarket(std::string_view url, std::string_view urlCDN) {
    return Call("GotoMarket", {S(url), S(urlCDN)});
}

NativeResult SDKForAndroid::GetMemoryInfo() {
    if (!jo) return NativeResult::Fail(kNoActivity);
    // A static method of a helper class, not one of the activity, so it cannot go through CallFun.
    // The check and the error mapping are repeated here, and a failure is logged as an error
    // instead of a warning.
    device::JavaResult r = jo->CallStatic("com.utils.SysInfoUtils", "GetMemoryInfo");
    if (r.ok) return NativeResult::Ok(std::move(r.value));
    Log::Error("Android GetMemoryInfo: " + r.error);
    return NativeResult::Fail(r.error);
}

}  // namespace horde::platform::sdk
