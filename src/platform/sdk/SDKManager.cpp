/*
 * Connects the game with the native SDK and the phone's attribution, analytics and social
 * services. Requests go out through sdk or the current phone; native messages come back through
 * Listener into Dispatch. InitInstance must run before anything that uses sdk, since it creates
 * that object. Firebase events are dropped until the check begun by FirebaseInit has succeeded and
 * set _isFireBaseInit. LogEvent, LogPurchase and LogCustomPurchase spread one event over the
 * services by channel bits, and just in publish mode.
 */
#include "platform/sdk/SDKManager.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "device/Phone.h"
#include "engine/prefs/Prefs.h"
#include "foundation/Log.h"
#include "platform/PlatformUtils.h"
#include "platform/login/GoogleLoginManager.h"
#include "platform/sdk/SDKForAndroid.h"
#include "shell/KZJsonUtils.h"
#include "shell/TimerManager.h"

namespace horde::platform::sdk {

using GameFramework::Log;

namespace {

// A JSON value as the text the native side meant: strings as they are, numbers in digits.
std::string ValueText(const JObject& v) {
    // dump() would keep the quotes of a string, and SetPlatformId would then refuse "1". This way
    // the string "1" and the number 1 both give the text 1.
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// A cost text as a float; nullopt (with a warning) when it is not a finite number.
std::optional<float> ParseCost(std::string_view cost) {
    float value = 0;
    auto [p, ec] = std::from_chars(cost.data(), cost.data() + cost.size(), value);
    // The whole text must be consumed: "4.99" passes, while "4.99 USD" stops at the blank and is
    // refused, as is empty text. from_chars also accepts "inf" and "nan", hence the isfinite test.
    if (ec != std::errc() || p != cost.data() + cost.size() || !std::isfinite(value)) {
        Log::Warning("purchase cost is not a number: '" + std::string(cost) + "'");
        return std::nullopt;
    }
    return value;
}

std::shared_ptr<device::Phone> Phone() { return device::Phone::Current(); }

// A message's name or text as its log line shows it: the phone side is outside input.
constexpr size_t kShownBytes = 256;
std::string Shown(std::string_view text) { return Log::Bounded(text, kShownBytes); }

}  // namespace

// Receives the native messages for the manager and keeps standard exceptions from reaching the
// native caller. It holds a plain reference, so it must not outlive the manager, which owns it
// through listener_ and gives the platform object a weak pointer.
class SDKManager::Listener final : public SdkMessageListener {
public:
    explicit Listener(SDKManager& owner) : owner_(owner) {}
    void SendDataToGame(const std::string& funcName, const std::string& data) override {
        Log::Info("Thread.CurrentThread.ManagedThreadId = {0}", ManagedThreadId());
        // The try also spans the payment callbacks that Dispatch calls, so a standard exception
        // from one of them ends in the same warning.
        try {
            owner_.Dispatch(funcName, data);
        } catch (const std::exception& e) {
            // A malformed message is dropped: the native side sends nothing the game could answer.
            // One line says which and why, with no more of its text than it takes to recognise it.
            Log::Warning("SDK message {0} dropped ({1}): {2}", Shown(funcName), Shown(e.what()), Shown(data));
        }
    }

private:
    SDKManager& owner_;
};

void SDKManager::InitInstance() {
    listener_ = std::make_shared<Listener>(*this);
    // This build is the Android release build.
    sdk = std::make_unique<SDKForAndroid>(listener_);
    // The listener is registered before Init, so that a report sent in answer to Init finds
    // someone to receive it.
    sdk->AddListener();
    sdk->Init();
}

void SDKManager::Dispatch(const std::string& funcName, const std::string& data) {
    if (funcName == "OnSDKInit") {
        OnSDKInit(data);
    } else if (funcName == "OnSDKPay") {
        OnSDKPay(data);
    } else if (funcName == "onCallPayInfo") {
        JObject o = KZJsonUtils::JStr2JObject(data);
        // at() throws when "data" is missing, and Listener then drops the message. The field may
        // be a string or nested JSON: an array [1,2] is handed on as the text [1,2].
        std::string list = ValueText(o.at("data"));
        if (payment_.onCallPayInfo) payment_.onCallPayInfo(list);
    } else if (funcName == "onQuerySKUFail") {
        // nothing to do: the price texts fall back to dollars
    } else {
        JObject o = KZJsonUtils::JStr2JObject(data);
        // The key is tested first because operator[] would add a missing one as null.
        if (KZJsonUtils::ContainsKey(o, "platform")) Log::Error(Shown(ValueText(o["platform"])));
        else Log::Warning("SDK message {0} is unknown and ignored: {1}", Shown(funcName), Shown(data));
    }
}

void SDKManager::OnSDKInit(const std::string& json) {
    JObject o = KZJsonUtils::JStr2JObject(json);
    const std::string platform = ValueText(o.at("platform"));
    // A refused text leaves the earlier id in place, and the throw makes Listener log the message
    // as dropped. Empty text is accepted and stores 0, which still counts as not initialised.
    if (!sdk->SetPlatformId(platform)) throw std::invalid_argument("the platform " + Shown(platform) + " is no number");
}

void SDKManager::OnSDKPay(const std::string& json) {
    // Cleared before the callback: if that starts another payment, the flag SDKPay sets must stay
    // up.
    isCallingNativeSDK = false;
    if (payment_.onSDKPay) payment_.onSDKPay(json);
}

PlatformID SDKManager::GetPlatform() const {
    Log::Info("GetPlatformId: " + std::to_string(sdk->GetPlatformId()) + "---");
    // The cast is unchecked. The enum has a fixed underlying type, so an id without a name, such
    // as 7, comes through as it is and a caller's switch needs a default.
    return static_cast<PlatformID>(sdk->GetPlatformId());
}

std::string SDKManager::GetChannel() { return GetDataFromNative("PM_GetChannel", ""); }

NativeResult SDKManager::SDKPay(std::string_view data) {
    // Raised before the call, so that a result delivered while Pay is still running can clear it.
    // Raised afterwards, it would stay up with nothing left to wait for.
    isCallingNativeSDK = true;
    NativeResult r = sdk->Pay(data);
    if (!r) isCallingNativeSDK = false;  // no result will ever arrive for a request that never left
    return r;
}

bool SDKManager::LoginGoogleEmail(LoginSuccess onSuccess) {
    // False means that no login was started and onSuccess is dropped uncalled. True says that the
    // request was handed over, not that it succeeded.
    if (!platform::GoogleLoginManager::IsInit()) return false;
    platform::GoogleLoginManager::Instance()->LoginIn(std::move(onSuccess));
    return true;
}

// --- attribution -------------------------------------------------------------------------------

void SDKManager::SetAFCustomId(std::string_view id) {
    if (auto p = Phone()) p->attribution.SetCustomerUserId(std::string(id));
}

std::string SDKManager::GetAFId() {
    auto p = Phone();
    return p ? p->attribution.GetAppsFlyerId() : std::string();
}

// Needs just a phone: unlike the Firebase and social calls, it waits for no initialisation flag.
void SDKManager::LogAppsFlyerEvent(std::string_view name, const std::map<std::string, std::string>& values) {
    if (auto p = Phone()) p->attribution.SendEvent(std::string(name), values);
}

void SDKManager::LogAppsFlyerPurchase(std::string_view cost, std::string_view itemId) {
    // The cost goes out as text without passing ParseCost, so a cost the social purchase refuses
    // is still sent here.
    LogAppsFlyerEvent("af_purchase", {{"af_revenue", std::string(cost)},
                                      {"af_currency", "USD"},
                                      {"af_content_id", std::string(itemId)}});
}

// --- analytics and crash reports -----------------------------------------------------------------

void SDKManager::SetFireBaseUid(std::string_view uid) {
    if (auto p = Phone()) p->analytics.SetCrashCustomKey("uid", std::string(uid));
}

void SDKManager::SetFireBaseDeviceId(std::string_view id) {
    if (auto p = Phone()) p->analytics.SetCrashCustomKey("deviceId", std::string(id));
}

void SDKManager::GetFireBaseId(std::function<void(const std::string&)> callback) {
    auto p = Phone();
    // The callback is dropped uncalled in this case, so a caller must not depend on an answer.
    if (!_isFireBaseInit || !p) return;
    // The callback may hold a script function: it is moved, never copied, off the main thread,
    // and called and released on the main thread.
    auto shared = std::make_shared<std::function<void(const std::string&)>>(std::move(callback));
    p->analytics.GetAnalyticsInstanceId([shared](std::string id) {
        TimerManager::Instance().AddOneShotTask(0, [shared, id = std::move(id)] {
            if (*shared) (*shared)(id);
            return true;
        });
    });
}

void SDKManager::LogFireBaseEvent(std::string_view name) { LogFireBaseEvent(name, std::vector<device::AnalyticsParameter>{}); }

void SDKManager::LogFireBaseEvent(std::string_view name, std::string_view param, std::string_view value) {
    LogFireBaseEvent(name, {{std::string(param), std::string(value)}});
}

// The number is passed on as a number, not as text. A plain int argument is ambiguous between this
// overload and the double one, so callers have to give the exact type.
void SDKManager::LogFireBaseEvent(std::string_view name, std::string_view param, int64_t value) {
    LogFireBaseEvent(name, {{std::string(param), value}});
}

void SDKManager::LogFireBaseEvent(std::string_view name, std::string_view param, double value) {
    LogFireBaseEvent(name, {{std::string(param), value}});
}

void SDKManager::LogFireBaseEvent(std::string_view name, std::vector<device::AnalyticsParameter> parameters) {
    auto p = Phone();
    // The other LogFireBaseEvent overloads end here. Events that come too early are dropped, not
    // queued.
    if (!_isFireBaseInit || !p) return;
    p->analytics.LogEvent({std::string(name), std::move(parameters)});
}

void SDKManager::LogFireBasePurchase(std::string_view cost) {
    LogFireBaseEvent("purchase", {{"revenue", std::string(cost)}, {"currency", std::string("USD")}});
}

// --- social --------------------------------------------------------------------------------------

void SDKManager::LogFaceBookPurchase(std::string_view cost, std::string_view /*itemId*/) {
    auto p = Phone();
    // Tested before the cost is parsed, so a bad cost causes no warning when the purchase would
    // not be sent anyway.
    if (!p || !p->social.IsInitialized()) return;
    if (auto amount = ParseCost(cost)) p->social.LogPurchase(*amount, "USD");
}

void SDKManager::LogFaceBookEvent(std::string_view name, std::optional<float> value) {
    auto p = Phone();
    if (!p || !p->social.IsInitialized()) return;
    p->social.LogAppEvent(std::string(name), value);
}

// --- start-up ------------------------------------------------------------------------------------

void SDKManager::FirebaseInit() {
    auto p = Phone();
    if (!p) return;
    // The answer can arrive after the manager has gone, so the lambdas carry this weak token
    // instead of `this`. It is tested inside the timer task, at the last moment before Instance()
    // is used.
    std::weak_ptr<int> alive = alive_;
    p->analytics.CheckAndFixDependencies([alive](device::DependencyStatus status, std::optional<std::string> error) {
        TimerManager::Instance().AddOneShotTask(0, [alive, status, error = std::move(error)] {
            if (!alive.expired()) Instance().OnFirebaseDependencies(status, error);
            return true;
        });
    });
}

void SDKManager::OnFirebaseDependencies(device::DependencyStatus status, const std::optional<std::string>& error) {
    if (error) {
        Log::Error(*error);
        return;
    }
    // The phone is looked up again because it may have gone since FirebaseInit asked. Without it,
    // or with a status other than Available, _isFireBaseInit stays as it was and this start-up is
    // skipped.
    auto p = Phone();
    if (status != device::DependencyStatus::Available || !p) return;
    // Must be set before the FIREBASE_INIT event below, which LogFireBaseEvent would otherwise
    // drop.
    _isFireBaseInit = true;
    p->analytics.TakeDefaultApp();
    p->analytics.SetAnalyticsCollectionEnabled(true);
    p->analytics.SetCrashCollectionEnabled(true);
    p->analytics.SetReportUncaughtExceptionsAsFatal(true);
    p->analytics.SetCrashCustomKey("deviceId", p->info.DeviceId(*engine::Prefs::Current()));
    LogFireBaseEvent("FIREBASE_INIT");
}

// --- fan-out -------------------------------------------------------------------------------------

void SDKManager::LogEvent(std::string_view name, int channel) {
    if (!platform::PlatformUtils::IsPublishMode()) return;
    // Each bit is tested by itself: 5 reaches social (1) and attribution (4) but not analytics
    // (2), and 0 reaches none. Each target then makes its own readiness test, so one that is not
    // ready does not hold back the others.
    if (channel & AnalyticsChannel::Social) LogFaceBookEvent(name);
    if (channel & AnalyticsChannel::Attribution) LogAppsFlyerEvent(name, {});
    if (channel & AnalyticsChannel::Analytics) LogFireBaseEvent(name);
}

void SDKManager::LogPurchase(std::string_view cost, std::string_view itemId, int channel) {
    if (!platform::PlatformUtils::IsPublishMode()) return;
    // Of the three targets, attribution alone reports the item id: the social call ignores it and
    // the Firebase one does not take it.
    if (channel & AnalyticsChannel::Social) LogFaceBookPurchase(cost, itemId);
    if (channel & AnalyticsChannel::Attribution) LogAppsFlyerPurchase(cost, itemId);
    if (channel & AnalyticsChannel::Analytics) LogFireBasePurchase(cost);
}

void SDKManager::LogCustomPurchase(std::string_view cost, int channel) {
    if (!platform::PlatformUtils::IsPublishMode()) return;
    if (channel & AnalyticsChannel::Social) {
        auto p = Phone();
        // LogFaceBookEvent makes this test too. It is repeated here so that ParseCost does not
        // warn about a cost that would not be sent.
        if (p && p->social.IsInitialized()) {
            if (auto value = ParseCost(cost)) LogFaceBookEvent("purchase_success", value);
        }
    }
    if (channel & AnalyticsChannel::Attribution) LogAppsFlyerEvent("purchase_success", {{"revenue", std::string(cost)}});
    // cost is a string_view, so the text overload is chosen: "4.99" reaches analytics as text,
    // while the social event carries it as a float.
    if (channel & AnalyticsChannel::Analytics) LogFireBaseEvent("purchase_success", "revenue", cost);
}

}  // namespace horde::platform::sdk
