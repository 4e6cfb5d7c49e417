#pragma once
// Verification of a paid purchase: the parameters each kind of purchase is verified with, the
// outcome, and the verifiers chosen by kind and store platform. Only a Google Play purchase is
// verified from native code: its verifier registers under the store's order id and asks the
// scripts to send "payGoogleReq" to the game server; the server's reply comes back through the
// payment controller.
#include <functional>
#include <memory>
#include <string>

#include "platform/pay/PayTypes.h"
#include "platform/pay/SDKPayResult.h"
#include "shell/KZJsonUtils.h"

namespace horde::platform::pay {

struct PayVerifyParam {
    virtual ~PayVerifyParam() = default;
    bool IsNative = false;
    bool IsByItem = false;
};

struct PayVerifyParamGooglePlay final : PayVerifyParam {
    explicit PayVerifyParamGooglePlay(std::shared_ptr<const SDKPayResult> result) : PayResult(std::move(result)) {
        IsNative = true;
    }
    std::shared_ptr<const SDKPayResult> PayResult;
};

struct PayVerifyParamAppStore final : PayVerifyParam {
    explicit PayVerifyParamAppStore(std::shared_ptr<const SDKPayResult> result) : PayResult(std::move(result)) {
        IsNative = true;
    }
    std::shared_ptr<const SDKPayResult> PayResult;
};

struct PayVerifyParamByItem final : PayVerifyParam {
    PayVerifyParamByItem(std::string orderId, GiftPackPayInfo payInfo)
        : OrderID(std::move(orderId)), PayInfo(std::move(payInfo)) {
        IsByItem = true;
    }
    std::string OrderID;
    GiftPackPayInfo PayInfo;
};

struct PayVerifyParamFree final : PayVerifyParam {
    PayVerifyParamFree(std::string orderId, GiftPackPayInfo payInfo)
        : OrderID(std::move(orderId)), PayInfo(std::move(payInfo)) {}
    std::string OrderID;
    GiftPackPayInfo PayInfo;
};

struct VerifyResult {
    bool IsSuccess = false;
    JObject Data;  // the server's reply
    std::string ErrorMessage;
    bool IsFreePay = false;
    std::string OrderID;  // the store order the reply is about

    static VerifyResult Success(JObject data, std::string orderId = {}) {
        return {true, std::move(data), {}, false, std::move(orderId)};
    }
    static VerifyResult Fail(std::string message, std::string orderId = {}) {
        return {false, JObject(), std::move(message), false, std::move(orderId)};
    }
};

class PayVerify : public std::enable_shared_from_this<PayVerify> {
public:
    using Callback = std::function<void(const VerifyResult&)>;
    explicit PayVerify(Callback callback) : callback_(std::move(callback)) {}
    virtual ~PayVerify() = default;

    // Starts the verification; true when its request has gone out (the verifiers that verify
    // nothing natively answer true: there is nothing to send).
    virtual bool Verify(const PayVerifyParam& param) = 0;

    void OnVerifyEnd(const VerifyResult& result) {
        if (callback_) callback_(result);
    }
    void OnVerifyFail(std::string message, std::string orderId = {}) {
        OnVerifyEnd(VerifyResult::Fail(std::move(message), std::move(orderId)));
    }
    std::string GetCurPayItemID() const { return {}; }

private:
    Callback callback_;
};

class PayVerifyGooglePlay final : public PayVerify {
public:
    using PayVerify::PayVerify;
    // Registers under the result's order id, then calls the scripts' "payGoogleReq". False when
    // the parameter holds no Google Play result or the request did not reach the scripts.
    bool Verify(const PayVerifyParam& param) override;
};

// App Store, by-item and free purchases are completed by the scripts and the server.
class PayVerifyAppStore final : public PayVerify {
public:
    using PayVerify::PayVerify;
    bool Verify(const PayVerifyParam&) override { return true; }
};

class PayVerifyInvalid final : public PayVerify {
public:
    using PayVerify::PayVerify;
    bool Verify(const PayVerifyParam&) override { return true; }
};

class PayVerifyByItem final : public PayVerify {
public:
    using PayVerify::PayVerify;
    bool Verify(const PayVerifyParam&) override { return true; }
};

class PayVerifyFree final : public PayVerify {
public:
    using PayVerify::PayVerify;
    bool Verify(const PayVerifyParam&) override { return true; }
};

}  // namespace horde::platform::pay
