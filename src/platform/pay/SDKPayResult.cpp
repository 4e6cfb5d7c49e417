/*
 * Turns a store's JSON reply into a result that can be read without knowing the platform. The two
 * store parsers first refuse empty or unparsable text, then copy the JSON's keys into typed
 * fields, keep the JSON itself in Data and derive IsSuccess and Message from PayState. PayState
 * must therefore be final before Settle runs, and the fields must be read before the JSON is moved
 * away.
 */
#include "platform/pay/SDKPayResult.h"

#include "foundation/Log.h"
#include "platform/pay/PayJson.h"
#include "platform/pay/PayOrderCache.h"

namespace horde::platform::pay {

using GameFramework::Log;

namespace {
void ReadText(const JObject& data, std::string_view key, std::string& into) {
    // A value of another kind (an object, null) leaves the field as it was.
    if (auto v = TextAt(data, key)) into = std::move(*v);
}

// The message and success of a store state, the same on every platform.
void Settle(SDKPayResult& r, PayMoneyResultState state, const std::string& nativeMessage) {
    // Taken from the state alone, not from the JSON: a result whose PayState was lowered to
    // UnKnown ends with IsSuccess false and the "Unhandled" message.
    r.IsSuccess = state == PayMoneyResultState::Success;
    switch (state) {
        case PayMoneyResultState::Success: r.Message = "Success"; break;
        case PayMoneyResultState::Cancel: r.Message = "Cancel native pay"; break;
        case PayMoneyResultState::Fail: r.Message = "Native pay fail by: " + nativeMessage; break;
        case PayMoneyResultState::NoSKU: r.Message = "Native pay fail by no sku"; break;
        default: r.Message = "Native pay result Unhandled"; break;
    }
}
}  // namespace

std::shared_ptr<SDKPayResult> SDKPayResult::Success(JObject data) {
    auto r = std::make_shared<SDKPayResult>();
    r->IsSuccess = true;
    r->Data = std::move(data);
    return r;
}

std::shared_ptr<SDKPayResult> SDKPayResult::Fail(std::string message, JObject data) {
    // IsSuccess keeps its default of false, so only the message and the data are set.
    auto r = std::make_shared<SDKPayResult>();
    r->Message = std::move(message);
    r->Data = std::move(data);
    return r;
}

PayMoneyResultState ReadPayState(const JObject& data) {
    std::optional<int32_t> code = IntAt(data, "code");
    // Checked before the cast so that no value outside the enum gets through: -1 or NoSKU + 1
    // gives UnKnown. NoSKU is taken as the highest state, so a state added after it reads as
    // UnKnown until this bound moves.
    if (!code || *code < 0 || *code > static_cast<int32_t>(PayMoneyResultState::NoSKU))
        return PayMoneyResultState::UnKnown;
    return static_cast<PayMoneyResultState>(*code);
}

void SDKPayResultGooglePlay::ReadFrom(const JObject& data) {
    PayState = ReadPayState(data);
    ReadText(data, "selfOrderID", selfOrderID);
    ReadText(data, "uuid", uuid);
    ReadText(data, "signData", SignData);
    ReadText(data, "orderId", OrderID);
    ReadText(data, "productId", ProductId);
    ReadText(data, "signature", Signature);
    ReadText(data, "message", MessageFromNative);
}

void SDKPayResultAppStore::ReadFrom(const JObject& data) {
    PayState = ReadPayState(data);
    ReadText(data, "serverOrderId", selfOrderID);
    ReadText(data, "encodedReceipt", SignData);
    ReadText(data, "transactionIdentifier", OrderID);
    ReadText(data, "productIdentifier", ProductId);
    ReadText(data, "payCountryCode", PayCountryCode);
}

bool SDKPayResultAppStore::RecordToCache() const {
    return PayOrderCache::Cache("appstore", OrderID, SignData, ProductId, selfOrderID, "", "");
}

// A null return means the text is usable and data now holds the parsed object. On failure data is
// left untouched, and the plain result returned has an empty GetSelfOrderID(), so it cannot be
// traced to an order.
std::shared_ptr<SDKPayResult> SDKPayResultParser::Unusable(std::string_view text, JObject& data) {
    if (text.empty()) return SDKPayResult::Fail("SDK Pay fail due to result null");
    std::optional<JObject> parsed = ParseObject(text);
    if (!parsed) return SDKPayResult::Fail("On SDK Pay Call back fail: To json fail");
    data = std::move(*parsed);
    return nullptr;
}

std::shared_ptr<SDKPayResult> SDKPayResultParserGooglePlay::Parse(std::string_view text) {
    JObject data;
    if (auto bad = Unusable(text, data)) return bad;
    auto r = std::make_shared<SDKPayResultGooglePlay>();
    r->ReadFrom(data);
    if (r->PayState == PayMoneyResultState::Success) {
        // The store's order id keys the pending-order cache and the verification: a success
        // without one could never be verified, would be replayed at every start and would never
        // reach the scripts. It is a result this system cannot handle.
        auto orderId = data.find("orderId");
        // Tests the JSON value itself, not what ReadText made of it: a numeric orderId such as
        // 12345 is refused. The order of the tests matters, since the iterator may only be read
        // when the key exists and get_ref throws when the value is not a string.
        if (orderId == data.end() || !orderId->is_string() || orderId->get_ref<const std::string&>().empty()) {
            Log::Error("paydbg a store success without a usable orderId is unhandled, selfOrderId {0}", r->selfOrderID);
            // Lowered before Settle, so the result comes out as no success although its "code"
            // said so.
            r->PayState = PayMoneyResultState::UnKnown;
            r->OrderID.clear();
        }
    }
    // Moved only now, because the orderId iterator above points into data.
    r->Data = std::move(data);
    Settle(*r, r->PayState, r->MessageFromNative);
    return r;
}

std::shared_ptr<SDKPayResult> SDKPayResultParserAppStore::Parse(std::string_view text) {
    JObject data;
    if (auto bad = Unusable(text, data)) return bad;
    auto r = std::make_shared<SDKPayResultAppStore>();
    r->ReadFrom(data);
    r->Data = std::move(data);
    Settle(*r, r->PayState, r->MessageFromNative);
    // Only logs: the result is already settled, and these cases change nothing in it.
    switch (r->PayState) {
        case PayMoneyResultState::Success: Log::Info("Pay success ~"); break;
        case PayMoneyResultState::Cancel: Log::Info("Pay cancel ~ orderID: " + r->selfOrderID); break;
        case PayMoneyResultState::Fail:
        case PayMoneyResultState::NoSKU: Log::Info("Pay fail ~"); break;
        default: Log::Error("Unhandled situation"); break;
    }
    return r;
}

// Even a well-formed success text gives a failed result, which is still not null, as Parse
// promises.
std::shared_ptr<SDKPayResult> SDKPayResultParserInvalid::Parse(std::string_view /*text*/) {
    return SDKPayResult::Fail("Invalid sdk pay result parser");
}

}  // namespace horde::platform::pay
