#pragma once
// A store payment's result as the payment front reads it, and the parsers that make one from the
// native side's "OnSDKPay" JSON, chosen by store platform.
#include <memory>
#include <string>
#include <string_view>

#include "platform/pay/PayTypes.h"
#include "shell/KZJsonUtils.h"

namespace horde::platform::pay {

class SDKPayResult {
public:
    virtual ~SDKPayResult() = default;

    bool IsSuccess = false;
    JObject Data = JObject::object();
    std::string Message;

    virtual std::string GetSelfOrderID() const { return {}; }

    static std::shared_ptr<SDKPayResult> Success(JObject data);
    static std::shared_ptr<SDKPayResult> Fail(std::string message, JObject data = JObject::object());
};

// The state is "code": present and a 32-bit integer (or its text), else UnKnown, which is no
// success. Each other field is read only when its key is present.
class SDKPayResultGooglePlay final : public SDKPayResult {
public:
    PayMoneyResultState PayState = PayMoneyResultState::UnKnown;
    std::string selfOrderID;  // "selfOrderID"
    std::string uuid;         // "uuid"
    std::string SignData;     // "signData"
    std::string OrderID;      // "orderId"
    std::string ProductId;    // "productId"
    std::string Signature;    // "signature"
    std::string MessageFromNative;  // "message"

    std::string GetSelfOrderID() const override { return selfOrderID; }
    void ReadFrom(const JObject& data);
};

class SDKPayResultAppStore final : public SDKPayResult {
public:
    PayMoneyResultState PayState = PayMoneyResultState::UnKnown;
    std::string selfOrderID;     // "serverOrderId"
    std::string SignData;        // "encodedReceipt"
    std::string OrderID;         // "transactionIdentifier"
    std::string ProductId;       // "productIdentifier"
    std::string PayCountryCode;  // "payCountryCode"
    std::string MessageFromNative;

    std::string GetSelfOrderID() const override { return selfOrderID; }
    void ReadFrom(const JObject& data);
    // Records the purchase in the pending-order cache as "appstore" (nothing calls it).
    bool RecordToCache() const;
};

// The state a "code" value gives: a known state, or UnKnown for anything missing or not a number.
PayMoneyResultState ReadPayState(const JObject& data);

class SDKPayResultParser {
public:
    virtual ~SDKPayResultParser() = default;
    // Never null.
    virtual std::shared_ptr<SDKPayResult> Parse(std::string_view text) = 0;
    virtual std::shared_ptr<SDKPayResult> ParseSuccessResult(JObject data) { return SDKPayResult::Success(std::move(data)); }
    virtual std::shared_ptr<SDKPayResult> ParseFailResult(std::string message, JObject data) {
        return SDKPayResult::Fail(std::move(message), std::move(data));
    }
    std::string GetCurPayItemID() const { return {}; }

protected:
    // The checks every store result passes first: null when the text is usable as `data`.
    static std::shared_ptr<SDKPayResult> Unusable(std::string_view text, JObject& data);
};

class SDKPayResultParserGooglePlay final : public SDKPayResultParser {
public:
    std::shared_ptr<SDKPayResult> Parse(std::string_view text) override;
};

class SDKPayResultParserAppStore final : public SDKPayResultParser {
public:
    std::shared_ptr<SDKPayResult> Parse(std::string_view text) override;
};

class SDKPayResultParserInvalid final : public SDKPayResultParser {
public:
    std::shared_ptr<SDKPayResult> Parse(std::string_view text) override;
};

}  // namespace horde::platform::pay
