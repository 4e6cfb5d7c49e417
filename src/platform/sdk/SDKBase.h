#pragma once
// The platform object: turns each request of the game into a call on the native side. The base
// does nothing (or answers a neutral default) and is what the editor and iOS use; SDKForAndroid
// makes the calls. Every call reports whether it reached the native side.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sdk/PlatformTypes.h"

namespace horde::platform::sdk {

class SDKBase {
public:
    virtual ~SDKBase() = default;

    virtual NativeResult AddListener() { return NativeResult::Ok(); }
    virtual NativeResult Init() { return NativeResult::Ok(); }
    virtual NativeResult Pay(std::string_view /*data*/) { return NativeResult::Ok(); }
    virtual void InitAd() {}
    virtual void PlayAd(std::string_view /*data*/) {}
    virtual void LoadAd(std::string_view /*data*/) {}
    virtual void SetAdsMediaUid(std::string_view /*id*/) {}
    virtual void SetAdsServerId(std::string_view /*id*/) {}
    virtual NativeResult queryPurchaseOrder() { return NativeResult::Ok(); }
    virtual NativeResult InitPay() { return NativeResult::Ok(); }
    virtual NativeResult ConsumeCallback(std::string_view /*orderId*/, int32_t /*state*/) { return NativeResult::Ok(); }
    virtual std::string GetPayCurrencyCode(std::string_view /*productId*/) { return "USD"; }
    virtual std::string GetPayLocalPrice(std::string_view /*productId*/) { return {}; }
    virtual NativeResult SetGameUid(std::string_view /*uid*/) { return NativeResult::Ok(); }
    virtual NativeResult SendDataToNative(std::string_view /*funcName*/, std::string_view /*data*/) { return NativeResult::Ok(); }
    virtual void SendMailToFireBase(std::string_view /*mail*/) {}
    virtual NativeResult GetDataFromNative(std::string_view /*funcName*/, std::string_view /*data*/) { return NativeResult::Ok(); }
    virtual NativeResult GetPackageName() { return NativeResult::Ok(); }
    virtual NativeResult GotoMarket(std::string_view /*url*/, std::string_view /*urlCDN*/) { return NativeResult::Ok(); }
    virtual void SendTextConfigToLocalize(int32_t /*pageId*/, int32_t /*dialogId*/, std::string_view /*text*/,
                                          float /*designW*/, float /*designH*/, float /*measureW*/, float /*measureH*/) {}
    virtual NativeResult GetMemoryInfo() { return NativeResult::Ok(); }

    // Empty text gives 0; other text must be a 32-bit integer, else false and the id stays.
    bool SetPlatformId(std::string_view text);
    int32_t GetPlatformId() const { return platformId; }
    bool CheckIsInitSDK() const { return platformId != 0; }
    void SetLoginPlatform(int32_t p) { loginPlatform = p; }
    bool IsLoginGoogleGame() const { return loginPlatform == static_cast<int32_t>(LoginPlatform::GooglePlay); }
    bool IsLoginGoogleEmail() const { return loginPlatform == static_cast<int32_t>(LoginPlatform::GoogleEmail); }
    bool IsLoginFacebook() const { return loginPlatform == static_cast<int32_t>(LoginPlatform::FaceBook); }

    int32_t platformId = 0;  // 0 until the native side reports its initialisation
    int32_t loginPlatform = static_cast<int32_t>(LoginPlatform::Default);
};

// iOS goes through the base behaviour as it is.
class SDKForIOS final : public SDKBase {};

}  // namespace horde::platform::sdk
