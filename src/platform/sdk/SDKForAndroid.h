#pragma once
// The Android platform object: each request is a call of the activity's method of that name.
// A call that raises on the native side is logged as a warning and reported to the caller as a
// failure; without an activity nothing is called and the caller learns that too.
#include <memory>
#include <vector>

#include "device/Phone.h"
#include "platform/sdk/SDKBase.h"
#include "platform/sdk/SdkListenerProxy.h"

namespace horde::platform::sdk {

class SDKForAndroid final : public SDKBase {
public:
    // Takes the activity the Java host publishes (none when no phone is installed); messages
    // from the native side go to `listener`.
    explicit SDKForAndroid(std::weak_ptr<SdkMessageListener> listener);

    NativeResult AddListener() override;
    NativeResult Init() override;
    NativeResult Pay(std::string_view data) override;
    NativeResult queryPurchaseOrder() override;
    NativeResult InitPay() override;
    NativeResult ConsumeCallback(std::string_view orderId, int32_t state) override;
    std::string GetPayCurrencyCode(std::string_view productId) override;
    std::string GetPayLocalPrice(std::string_view productId) override;
    NativeResult SetGameUid(std::string_view uid) override;
    NativeResult SendDataToNative(std::string_view funcName, std::string_view data) override;
    NativeResult GetDataFromNative(std::string_view funcName, std::string_view data) override;
    NativeResult GetPackageName() override;
    NativeResult GotoMarket(std::string_view url, std::string_view urlCDN) override;
    NativeResult GetMemoryInfo() override;

    bool HasActivity() const { return jo != nullptr; }

private:
    NativeResult Call(std::string_view method, const std::vector<device::JavaArg>& args = {});
    NativeResult CallFun(std::string_view method, const std::vector<device::JavaArg>& args = {});

    std::shared_ptr<device::Activity> jo;  // shares the phone's lifetime
    std::shared_ptr<SdkListenerProxy> proxy_;
    std::vector<device::JavaArg> sendArgs_;  // SendDataToNative's arguments, reused
    bool sending_ = false;
};

}  // namespace horde::platform::sdk
