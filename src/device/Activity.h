#pragma once
// The phone's activity, as the Android release build of the app has it: the game calls its
// methods by name, and it answers through the listener the game registered, on its own thread.
//
// Methods (all arguments are strings unless noted; "-> String" methods return text):
//   SDKAddListener(listener)            keeps the listener
//   SDKInit()                           answers "OnSDKInit" {"platform": reportedPlatform}
//   SDKPay(request)                     the store runs the payment; answers "OnSDKPay" with the result
//   queryPurchaseOrder()                answers "OnSDKPay" once per purchase not yet consumed
//   InitGooglePay()                     answers "onCallPayInfo" {"data": price list}, or
//                                       "onQuerySKUFail" when the catalogue is empty
//   ConsumeCallback(orderId, int state) confirms a purchase
//   SetGameUid(uid), GotoMarket(url, urlCDN)
//   SDKSendDataToNative(funcName, data) "GAME_SetVibrator" vibrates for data milliseconds
//   SDKGetDataFromNative(funcName, data) -> String
//                                       "PM_GetChannel", "PM_getVersionCode", "PM_getGIRUrl",
//                                       "PM_getGIRExtra"; empty for anything else
//   SDKGetPackageName() -> String
// and the static "com.utils.SysInfoUtils".GetMemoryInfo(activity) -> String.
//
// A call whose name, argument list or result kind matches no method raises
// "java.lang.NoSuchMethodError", as a call through the Java bridge would.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Billing.h"
#include "device/DeviceInfo.h"
#include "device/Java.h"
#include "device/PhoneService.h"

namespace horde::device {

class Activity final : public PhoneService {
public:
    explicit Activity(DeviceInfo& info);
    ~Activity() override;

    // A void method.
    JavaResult Call(std::string_view method, const std::vector<JavaArg>& args = {});
    // A method returning a String.
    JavaResult CallString(std::string_view method, const std::vector<JavaArg>& args = {});
    // A static String method of a Java class, called with this activity.
    JavaResult CallStatic(std::string_view className, std::string_view method);

    // --- the phone side's own moves (tests and the program) --------------------------------
    // The store platform "OnSDKInit" reports (1 Google, 2 App Store, 0 none).
    void SetReportedPlatform(int platform);
    // A message to the game through the listener, answered as "SendToGame" is told to.
    void SendToGame(std::string funcName, std::string data);
    // A question to the game, asked on this thread; null without a listener.
    std::optional<std::string> AskGame(std::string funcName, std::string data);
    bool HasListener() const;
    std::vector<int> Vibrations() const;  // milliseconds, in order

    Billing& billing() { return billing_; }

private:
    enum class Returns { Void, String };
    JavaResult Invoke(std::string_view method, const std::vector<JavaArg>& args, Returns returns);
    std::shared_ptr<SdkListener> Listener() const;
    // Sends one message through the listener from this thread, answered as `method` is told to.
    void SendAnswer(std::string_view method, std::string funcName, std::string data);

    DeviceInfo& info_;
    Billing billing_;
    mutable std::mutex mutex_;
    std::shared_ptr<SdkListener> listener_;
    int reportedPlatform_ = 1;
    std::vector<int> vibrations_;
};

}  // namespace horde::device
