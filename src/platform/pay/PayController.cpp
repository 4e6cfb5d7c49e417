/*
 * Takes a purchase from the bill request through the store payment to the server's verification,
 * and settles store results that come late or repeatedly. Each stage ends by waiting: the bill,
 * the store result and the verification reply come back later as JSON through their own entry
 * points. _payVerifies, keyed by the store's order id, ties a reply to its verifier and remembers
 * what was sent, confirmed or left unconsumed. Outcomes go to Business(), and Report closes the
 * running purchase; results that may belong to another order are matched against it first.
 */
#include "platform/pay/PayController.h"

#include <fmt/format.h>

#include "foundation/Log.h"
#include "platform/pay/PayJson.h"
#include "platform/pay/PayLog.h"
#include "platform/pay/PayManagerBusinessLayer.h"
#include "platform/pay/PayOrderCache.h"
#include "platform/pay/PayScripts.h"
#include "platform/pay/PayUtils.h"
#include "platform/sdk/SDKManager.h"

namespace horde::platform::pay {

using GameFramework::Log;
using sdk::PlatformID;
using sdk::SDKManager;
namespace {
PayManagerBusinessLayer& Business() { return PayManagerBusinessLayer::Instance(); }
PlatformID Platform() { return SDKManager::Instance().GetPlatform(); }
// A plain function handed to each verifier, which therefore needs no pointer to the controller; it
// is looked up when the verdict comes.
void OnVerified(const VerifyResult& result) { PayController::Instance().PayVerifyEnd(result); }
}  // namespace

// The handlers are installed as part of creating the singleton, so the first Instance() call
// decides from when store messages are received. They capture nothing and find the controller
// again on each message.
void PayController::InitInstance() {
    SDKManager::Instance().SetPaymentHandlers({
        .onSDKPay = [](const std::string& json) { PayController::Instance().OnSDKPayCallback(json); },
        .onCallPayInfo = [](const std::string& list) { PayUtils::SetSkuInfoFromNative(list); },
    });
}

// --- the purchase --------------------------------------------------------------------------------

void PayController::StartPay(const GiftPackPayInfo& payInfo) {
    // Set before the scripts are called, so that a bill reply arriving during that call already
    // finds its processor. Note the two ids: the scripts get payInfo.ID as "ProductId", while the
    // currency is looked up by payInfo.ProductID.
    CurBillProcessor = std::make_shared<RequestBillProcessor>(
        payInfo, [](const RequestBillResult& result) { PayController::Instance().OnGetBillEnd(result); });
    if (!CallPayScript("payBeforeCheckReq",
                       {{"ProductId", payInfo.ID}, {"PayClosingCurrency", GetPayCurrencyCode(payInfo.ProductID)}})) {
        // No bill will ever answer: the purchase ends here.
        CurBillProcessor.reset();
        PayFail("Get bill fail: the bill request could not be sent", PayFailCode::BillFailed, true);
        Business().Report(false);
    }
}

void PayController::OnRequestBillCalBack(std::string_view jsonData) {
    // Held here: the reply may start a new purchase, which replaces CurBillProcessor.
    std::shared_ptr<RequestBillProcessor> processor = CurBillProcessor;
    // Empty before the first StartPay and after a request that could not be sent.
    if (!processor) {
        Log::Warning("paydbg bill reply without a bill request");
        return;
    }
    processor->OnRequestBillCallBack(jsonData);
}

// A reply can succeed and still carry no order id; that is a failure with its own code, because
// nothing could be paid or verified without the id.
void PayController::OnGetBillEnd(const RequestBillResult& result) {
    if (!result.Success) {
        PayFail("Get bill fail: " + result.Message, PayFailCode::BillFailed, true);
        Business().Report(false);
    } else if (result.OrderID.empty()) {
        PayFail(result.Message, PayFailCode::BillWithoutOrderId, true);
        Business().Report(false);
    } else {
        // Has to come before ToPay, which for a free pack can report the purchase as finished
        // before it returns.
        Business().OnBilled(result.OrderID);
        ToPay(result.OrderID, result.PayInfo);
    }
}

void PayController::ToPay(const std::string& orderId, const GiftPackPayInfo& payInfo) {
    Log::Info("paydbg ToPay orderId " + orderId);
    std::unique_ptr<PayMoney> processor = GetPayMoneyProcessor(payInfo, false);
    // Announced before Pay, so the purchase is already marked as being with the store if a result
    // comes back at once. A free pack never goes there.
    if (!payInfo.IsFree) Business().OnSentToStore();
    if (!processor->Pay(orderId, payInfo)) {
        PayFail("Pay money fail", PayFailCode::PayMoneyFailed, true);
        Business().Report(false);
        return;
    }
    if (payInfo.IsFree) Business().Report(true);  // nothing to pay, nothing to verify here
}

// IsFree wins over payByItem: a free pack asked for by item still gets PayMoneyFree.
std::unique_ptr<PayMoney> PayController::GetPayMoneyProcessor(const GiftPackPayInfo& payInfo,
                                                                        bool payByItem) {
    if (payInfo.IsFree) return std::make_unique<PayMoneyFree>();
    if (payByItem) return std::make_unique<PayMoneyByItem>();
    return GetPayMoneyNative();
}

// An unsupported platform yields a PayMoneyInvalid and not null, so ToPay can use the processor
// without a check.
std::unique_ptr<PayMoney> PayController::GetPayMoneyNative() {
    switch (Platform()) {
        case PlatformID::Google: return std::make_unique<PayMoneyGooglePlay>();
        case PlatformID::AppStore: return std::make_unique<PayMoneyAppStore>();
        default: return std::make_unique<PayMoneyInvalid>();
    }
}

// Every confirmed order is passed on, but only the one belonging to the running purchase ends it.
// An order left over from an earlier start can thus be granted while a new purchase is still
// waiting.
void PayController::PaySuccess(const JObject& message, const std::string& orderId, bool isFree) {
    Business().PaySuccess(message, orderId, isFree);
    if (Business().IsCurrentStoreOrder(orderId)) Business().Report(true);
}

// Only passes the failure on. Closing the purchase with Report(false) is left to the caller, who
// knows whether the failed order is the current one.
void PayController::PayFail(const std::string& reason, const std::string& code, bool showMessage) {
    Business().PayFail(reason, code, showMessage);
}

sdk::NativeResult PayController::InitPay() { return SDKManager::Instance().InitPay(); }

std::string PayController::GetPayCurrencyCode(std::string_view productId) {
    return SDKManager::Instance().GetPayCurrencyCode(productId);
}

std::string PayController::GetPayLocalPrice(std::string_view productId) {
    return SDKManager::Instance().GetPayLocalPrice(productId);
}

// --- the store result ----------------------------------------------------------------------------

void PayController::OnSDKPayCallback(const std::string& json) {
    // The description is logged in place of the JSON, which carries the purchase data and its
    // signature.
    Log::Info("paydbg SDK Pay result: " + DescribeStoreResult(json));
    std::shared_ptr<SDKPayResult> result = GetNativePayResultParser()->Parse(json);
    // A null result casts to null and falls through to DealWithSDKPayResult, which reports it as a
    // failure.
    if (auto google = std::dynamic_pointer_cast<SDKPayResultGooglePlay>(result); google && google->IsSuccess) {
        // Runs ahead of the repeat check, so both order ids are passed on even for an order that
        // needs no new verification.
        Business().OnStorePaid(google->selfOrderID, google->OrderID);
        // Checked before caching: a re-delivered order that was already verified would otherwise
        // return to the pending orders after PayParseData had removed it.
        if (!NeedsVerification(google->OrderID)) return;
        // Paid but not yet confirmed: on disk before anything else can go wrong.
        PayOrderCache::Cache("googleplay", google->OrderID, google->SignData, google->ProductId, "", "", "",
                             google->Signature);
    }
    DealWithSDKPayResult(result);
}

std::unique_ptr<SDKPayResultParser> PayController::GetNativePayResultParser() {
    switch (Platform()) {
        case PlatformID::Google: return std::make_unique<SDKPayResultParserGooglePlay>();
        case PlatformID::AppStore: return std::make_unique<SDKPayResultParserAppStore>();
        default: return std::make_unique<SDKPayResultParserInvalid>();
    }
}

bool PayController::DealWithSDKPayResult(const std::shared_ptr<SDKPayResult>& result) {
    if (!result) {
        // With no result there is no order id to match, so an empty one is passed.
        PayMoneyFail("", "Result null");
        return false;
    }
    if (!result->IsSuccess) {
        PayMoneyFail(result->GetSelfOrderID(), result->Message);
        return false;
    }
    std::unique_ptr<PayVerifyParam> param = GetVerifyParamForNative(result);
    if (!param) {
        Log::Error("paydbg no verification for a store result on this platform, selfOrderId {0}",
                   result->GetSelfOrderID());
        return false;
    }
    if (PayMoneySuccess(*param)) return true;
    // No reply will come for a request that did not go out; the order stays cached for the next
    // start, and the purchase waiting for it ends now.
    std::string storeOrder;
    // Stays empty for results other than Google Play's, which have no store order id to read here.
    if (const auto* google = dynamic_cast<const SDKPayResultGooglePlay*>(result.get())) storeOrder = google->OrderID;
    if (Business().IsCurrentStoreOrder(storeOrder)) {
        PayFail("the verification request could not be sent", PayFailCode::VerifyFailed, true);
        Business().Report(false);
    } else {
        Log::Error("paydbg the verification request for orderId {0} did not go out; the order stays cached", storeOrder);
    }
    return false;
}

// The message is shown in any case. The attempt is matched by the purchase's own order id, whereas
// successes and verification failures are matched by the store's.
void PayController::PayMoneyFail(const std::string& selfOrderId, const std::string& message) {
    PayFail(message, PayFailCode::StorePaymentFailed, true);
    if (Business().IsCurrentStoreAttempt(selfOrderId)) Business().Report(false);
}

std::unique_ptr<PayVerifyParam> PayController::GetVerifyParamForNative(const std::shared_ptr<SDKPayResult>& result) {
    switch (Platform()) {
        case PlatformID::Google: return std::make_unique<PayVerifyParamGooglePlay>(result);
        case PlatformID::AppStore: return std::make_unique<PayVerifyParamAppStore>(result);
        default: return nullptr;
    }
}

bool PayController::PayMoneySuccess(const PayVerifyParam& param) {
    std::string orderId;
    // Only Google Play parameters yield an order id here; for others it stays empty, and both the
    // repeat check and the in-flight mark are skipped.
    if (const auto* google = dynamic_cast<const PayVerifyParamGooglePlay*>(&param)) {
        if (const auto* r = dynamic_cast<const SDKPayResultGooglePlay*>(google->PayResult.get())) orderId = r->OrderID;
        // Checked again because parameters can be passed in without going through
        // OnSDKPayCallback. True means nothing is left to send, so the caller does not treat a
        // repeat as a failed request.
        if (!orderId.empty() && !NeedsVerification(orderId)) return true;
    }
    std::shared_ptr<PayVerify> verifier = GetPayVerify(param);
    const bool sent = verifier->Verify(param);
    if (sent && !orderId.empty()) {
        // Looked up with find so that no entry without a verifier is created; SetPayVerify is what
        // registers one.
        if (auto it = _payVerifies.find(orderId); it != _payVerifies.end()) it->second.awaitingReply = true;
    }
    return sent;
}

// An unknown order needs verification, and so does one whose last reply was a failure, since both
// flags are then false and a retry is allowed. An order in flight or verified does not.
bool PayController::NeedsVerification(const std::string& orderId) {
    auto it = _payVerifies.find(orderId);
    if (it == _payVerifies.end()) return true;
    VerifyEntry& entry = it->second;
    if (entry.awaitingReply) {
        Log::Info("paydbg verification already in flight, orderId " + orderId);
        return false;
    }
    if (entry.verified) {
        Log::Info("paydbg order already verified, orderId " + orderId);
        // The store delivering a verified order again is the chance to repeat a consumption that
        // failed; no second verification is needed for it.
        if (entry.consumeFailed) Consume(orderId);
        return false;
    }
    return true;
}

// IsNative is tested first and IsByItem second; parameters with neither flag count as free.
std::shared_ptr<PayVerify> PayController::GetPayVerify(const PayVerifyParam& param) {
    if (param.IsNative) return GetPayVerifyForNative();
    if (param.IsByItem) return GetPayVerifyProcessorForItemPay();
    return GetPayVerifyProcessorForFree(param);
}

std::shared_ptr<PayVerify> PayController::GetPayVerifyForNative() {
    switch (Platform()) {
        case PlatformID::Google: return std::make_shared<PayVerifyGooglePlay>(OnVerified);
        case PlatformID::AppStore: return std::make_shared<PayVerifyAppStore>(OnVerified);
        default: return std::make_shared<PayVerifyInvalid>(OnVerified);
    }
}

std::shared_ptr<PayVerify> PayController::GetPayVerifyProcessorForItemPay() {
    return std::make_shared<PayVerifyByItem>(OnVerified);
}

std::shared_ptr<PayVerify> PayController::GetPayVerifyProcessorForFree(const PayVerifyParam& /*param*/) {
    return std::make_shared<PayVerifyFree>(OnVerified);
}

void PayController::SetPayVerify(const std::string& orderId, std::shared_ptr<PayVerify> verifier) {
    Log::Info("paydbg SetPayVerify for " + orderId);
    // Only the verifier is replaced. The flags of an existing entry survive, so registering again
    // does not make a verified order look new.
    _payVerifies[orderId].verifier = std::move(verifier);
}

// The pointer is borrowed from the entry and lasts until another verifier is set for the same
// order. Null means the order is unknown or has no verifier.
PayVerify* PayController::GetPayVerify(const std::string& orderId) const {
    auto it = _payVerifies.find(orderId);
    return it == _payVerifies.end() ? nullptr : it->second.verifier.get();
}

// --- the server's verification reply -------------------------------------------------------------

void PayController::OnVerifyRequestEnd(std::string_view jsonData) {
    Log::Info("paydbg OnVerifyRequestEnd: " + DescribeVerifyReply(jsonData));
    std::optional<JObject> reply = ParseObject(jsonData);
    if (!reply) {
        Log::Error("paydbg OnVerifyRequestEnd: the reply is no JSON object");
        return;
    }
    if (!reply->contains("status")) return;
    std::optional<int32_t> status = IntAt(*reply, "status");
    const JObject* data = ObjectAt(*reply, "data");
    std::optional<int32_t> payStatus = data ? IntAt(*data, "payStatus") : std::nullopt;
    std::optional<std::string> orderId = data ? TextAt(*data, "orderId") : std::nullopt;
    // All three values are required before any entry is touched: status decides between failure
    // and success, payStatus decides about consumption, and orderId finds the entry.
    if (!status || !payStatus || !orderId) {
        Log::Error("paydbg OnVerifyRequestEnd: the reply lacks a numeric status, payStatus or orderId");
        return;
    }
    // Plain copies: GCC 12 at -Os loses track of the checks above and warns on the optionals.
    const int32_t replyStatus = *status, payCode = *payStatus;
    auto it = _payVerifies.find(*orderId);
    // Replies are accepted only for orders registered in this process.
    if (it == _payVerifies.end() || !it->second.verifier) {
        Log::Warning("paydbg verify is null");
        return;
    }
    std::shared_ptr<PayVerify> verifier = it->second.verifier;  // the callbacks may register others
    // Cleared before the outcome is examined, so that after a failure the same order can be sent
    // again.
    it->second.awaitingReply = false;
    if (replyStatus != 0) {
        verifier->OnVerifyFail(fmt::format("Verify Failed PayStatus: {0}", payCode), *orderId);
        return;
    }
    // Set before the callbacks run, so a store result for this order arriving meanwhile is
    // recognised as done. Map iterators stay valid when the callbacks insert other orders.
    it->second.verified = true;
    // Comes before the consumption: if the process stops between the two, the store still holds
    // the purchase and delivers it again.
    verifier->OnVerifyEnd(VerifyResult::Success(*reply, *orderId));

    // OrderExist is consumed too: the server granted the purchase before (its earlier reply was
    // lost), and a purchase left unconsumed is re-delivered at every start and blocks buying the
    // product again.
    const std::string pf = TextAt(*data, "pf").value_or("");
    const bool consumable = payCode == static_cast<int32_t>(PayStatus::PaySuccess) ||
                            payCode == static_cast<int32_t>(PayStatus::CheckFail) ||
                            payCode == static_cast<int32_t>(PayStatus::OrderExist);
    // Both conditions must hold. A PaySuccess with pf "market_global" is consumed; the same reply
    // without a pf reads as "" and is not.
    if (consumable && (pf == "AppStore" || pf == "market_global")) Consume(*orderId);
}

void PayController::Consume(const std::string& orderId) {
    sdk::NativeResult r = SDKManager::Instance().ConsumeCallback(orderId, 0);
    if (!r) Log::Error("paydbg consume failed, orderId {0}: {1}", orderId, r.error);
    // Records success as well as failure, so a later retry that works clears the mark and
    // NeedsVerification stops repeating it.
    _payVerifies[orderId].consumeFailed = !r;
}

// Receives the verdict of every verifier created here. A failure for an older order is still
// passed to PayFail but leaves the running purchase open.
bool PayController::PayVerifyEnd(const VerifyResult& result) {
    if (!result.IsSuccess) {
        PayFail(result.ErrorMessage, PayFailCode::VerifyFailed, true);
        if (Business().IsCurrentStoreOrder(result.OrderID)) Business().Report(false);
        return false;
    }
    return PayParseData(result.Data, result.IsFreePay);
}

bool PayController::PayParseData(const JObject& message, bool isFree) {
    Log::Info("paydbg begin PayParseData");
    // A message without a status is left alone and counts as handled.
    if (!message.is_object() || !message.contains("status")) return true;
    std::optional<int32_t> status = IntAt(message, "status");
    std::string orderId;
    if (const JObject* data = ObjectAt(message, "data")) orderId = TextAt(*data, "orderId").value_or("");
    if (status && *status == static_cast<int32_t>(PayStatus::PaySuccess)) {
        // Removed only on PaySuccess; with any other status the order stays cached. An absent
        // order id is passed on as an empty string.
        PayOrderCache::Remove(orderId);
        PaySuccess(message, orderId, isFree);
        return true;
    }
    Log::Error("Payment net cmd error: error status :" + TextAt(message, "status").value_or("?"));
    return false;
}

}  // namespace horde::platform::pay
