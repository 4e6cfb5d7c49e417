#pragma once
// The native bridge for the whole process: owns the platform object, receives the native side's
// messages (on the main thread), and fans analytics events out to the analytics, attribution and
// social SDKs. Built on first use: it makes the platform object, registers the listener and asks
// the native side to initialise.
//
// Every call into the native side reports failure to its caller (NativeResult) besides logging it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/AnalyticsService.h"
#include "platform/sdk/PlatformTypes.h"
#include "platform/sdk/SDKBase.h"
#include "platform/sdk/SdkListenerProxy.h"
#include "shell/Singleton.h"

namespace horde::platform {
struct GoogleLoginInfo;
}

namespace horde::platform::sdk {

class SDKManager final : public Singleton<SDKManager> {
public:
    using LoginSuccess = std::function<void(const std::string& userId, const std::string& idToken)>;

    // Where the payment messages go; set by the payment controller. Unset: dropped.
    struct PaymentHandlers {
        std::function<void(const std::string& resultJson)> onSDKPay;       // "OnSDKPay"
        std::function<void(const std::string& priceList)> onCallPayInfo;   // "onCallPayInfo"'s "data"
    };
    void SetPaymentHandlers(PaymentHandlers handlers) { payment_ = std::move(handlers); }

    PlatformID GetPlatform() const;
    bool IsGooglePlatform() const { return GetPlatform() == PlatformID::Google; }
    std::string GetChannel();

    // The native side's messages, as the listener dispatches them.
    void OnSDKInit(const std::string& json);
    void OnSDKPay(const std::string& json);

    // Starts a purchase in the native store. Fails, and leaves no purchase marked in progress,
    // when the request does not reach the store (the SDK is not initialised or the call raised).
    NativeResult SDKPay(std::string_view data);
    void CallNativeSDKStart() { isCallingNativeSDK = true; }
    void CallNativeSDKOver() { isCallingNativeSDK = false; }

    NativeResult InitPay() { return sdk->InitPay(); }
    NativeResult queryPurchaseOrder() { return sdk->queryPurchaseOrder(); }
    NativeResult ConsumeCallback(std::string_view orderId, int32_t state) { return sdk->ConsumeCallback(orderId, state); }
    std::string GetPayCurrencyCode(std::string_view productId) { return sdk->GetPayCurrencyCode(productId); }
    std::string GetPayLocalPrice(std::string_view productId) { return sdk->GetPayLocalPrice(productId); }
    NativeResult SetGameUid(std::string_view uid) { return sdk->SetGameUid(uid); }
    NativeResult SendDataToNative(std::string_view funcName, std::string_view data) {
        return sdk->SendDataToNative(funcName, data);
    }
    // The text answer (empty on failure); TryGetDataFromNative tells a failure from an empty answer.
    std::string GetDataFromNative(std::string_view funcName, std::string_view data) {
        return sdk->GetDataFromNative(funcName, data).value;
    }
    NativeResult TryGetDataFromNative(std::string_view funcName, std::string_view data) {
        return sdk->GetDataFromNative(funcName, data);
    }

    // An interactive Google sign-in when the sign-in component is live; false when it is not.
    bool LoginGoogleEmail(LoginSuccess onSuccess);
    void OnLoginGoogleEmail(const platform::GoogleLoginInfo& /*info*/) {}
    void OnSDKLogin(const std::string& /*json*/) {}

    // --- analytics ---------------------------------------------------------------------------
    void SetAFCustomId(std::string_view id);
    std::string GetAFId();
    void LogAppsFlyerEvent(std::string_view name, const std::map<std::string, std::string>& values = {});
    void LogAppsFlyerPurchase(std::string_view cost, std::string_view itemId);
    void SetFireBaseUid(std::string_view uid);
    void SetFireBaseDeviceId(std::string_view id);
    // The analytics instance id, to the callback on the main thread; nothing while not ready.
    void GetFireBaseId(std::function<void(const std::string&)> callback);
    void LogFireBaseEvent(std::string_view name);
    void LogFireBaseEvent(std::string_view name, std::string_view param, std::string_view value);
    void LogFireBaseEvent(std::string_view name, std::string_view param, int64_t value);
    void LogFireBaseEvent(std::string_view name, std::string_view param, double value);
    void LogFireBaseEvent(std::string_view name, std::vector<device::AnalyticsParameter> parameters);
    void LogFireBasePurchase(std::string_view cost);
    void LogFaceBookPurchase(std::string_view cost, std::string_view itemId);
    void LogFaceBookEvent(std::string_view name, std::optional<float> value = std::nullopt);
    // Starts the analytics SDK's dependency check; it becomes ready on the main thread.
    void FirebaseInit();

    // Fan-out by channel bits: social (1), attribution (4), analytics (2), in that order.
    void LogEvent(std::string_view name, int channel);
    void LogPurchase(std::string_view cost, std::string_view itemId, int channel);
    void LogCustomPurchase(std::string_view cost, int channel);

    std::unique_ptr<SDKBase> sdk;
    bool isCallingNativeSDK = false;
    bool _isFireBaseInit = false;

private:
    friend class Singleton<SDKManager>;
    class Listener;
    SDKManager() = default;
    void InitInstance() override;
    void OnFirebaseDependencies(device::DependencyStatus status, const std::optional<std::string>& error);
    void Dispatch(const std::string& funcName, const std::string& data);

    std::shared_ptr<SdkMessageListener> listener_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // main-thread tasks hold it weakly
    PaymentHandlers payment_;
};

}  // namespace horde::platform::sdk
