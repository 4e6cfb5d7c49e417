#pragma once
// The payment front: orders the steps of a purchase and keeps their state.
//   StartPay            asks the scripts for a bill ("payBeforeCheckReq")
//   OnGetBillEnd/ToPay  pays with the bill's order id through the processor of the pack and platform
//   OnSDKPayCallback    the store's result: parsed by platform; a Google Play purchase is cached as
//                       a pending order, then sent for verification ("payGoogleReq")
//   OnVerifyRequestEnd  the server's reply: success removes the pending order, consumes the store
//                       purchase and reports; a failure keeps the order for the next start
// Failures end in PayFail with "1001" (bill without order id), "1002" (bill failed), "1003" (store
// payment failed), "1004" (verification failed) or "1005" (the payment did not start).
//
// Each store order is verified once per process: a result that arrives again for an order whose
// verification is in flight or done (the store re-delivering an unconsumed purchase while the
// pending-order replay runs) sends no second request and is not cached again.
// Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pay/PayMoney.h"
#include "platform/pay/PayTypes.h"
#include "platform/pay/PayVerify.h"
#include "platform/pay/RequestBillProcessor.h"
#include "platform/pay/SDKPayResult.h"
#include "platform/sdk/PlatformTypes.h"
#include "shell/KZJsonUtils.h"
#include "shell/Singleton.h"

namespace horde::platform::pay {

class PayController final : public Singleton<PayController> {
public:
    // --- the purchase ----------------------------------------------------------------------
    void StartPay(const GiftPackPayInfo& payInfo);
    void OnRequestBillCalBack(std::string_view jsonData);  // to CurBillProcessor
    void OnGetBillEnd(const RequestBillResult& result);
    void ToPay(const std::string& orderId, const GiftPackPayInfo& payInfo);
    std::unique_ptr<PayMoney> GetPayMoneyProcessor(const GiftPackPayInfo& payInfo, bool payByItem);
    std::unique_ptr<PayMoney> GetPayMoneyNative();
    void PaySuccess(const JObject& message, const std::string& orderId, bool isFree);
    void PayFail(const std::string& reason, const std::string& code, bool showMessage);
    void CancelBill(const std::string& /*orderId*/) {}
    sdk::NativeResult InitPay();
    std::string GetPayCurrencyCode(std::string_view productId);
    std::string GetPayLocalPrice(std::string_view productId);

    // --- the store result and its verification ---------------------------------------------
    void OnSDKPayCallback(const std::string& json);
    std::unique_ptr<SDKPayResultParser> GetNativePayResultParser();
    // True when the result's verification request went out (or needed none).
    bool DealWithSDKPayResult(const std::shared_ptr<SDKPayResult>& result);
    bool PayMoneySuccess(const PayVerifyParam& param);
    void PayMoneyFail(const std::string& selfOrderId, const std::string& message);
    std::unique_ptr<PayVerifyParam> GetVerifyParamForNative(const std::shared_ptr<SDKPayResult>& result);
    std::shared_ptr<PayVerify> GetPayVerify(const PayVerifyParam& param);
    std::shared_ptr<PayVerify> GetPayVerifyForNative();
    std::shared_ptr<PayVerify> GetPayVerifyProcessorForItemPay();
    std::shared_ptr<PayVerify> GetPayVerifyProcessorForFree(const PayVerifyParam& param);
    void SetPayVerify(const std::string& orderId, std::shared_ptr<PayVerify> verifier);
    PayVerify* GetPayVerify(const std::string& orderId) const;
    bool PayVerifyEnd(const VerifyResult& result);
    bool PayParseData(const JObject& message, bool isFree);
    void OnVerifyRequestEnd(std::string_view jsonData);

    std::shared_ptr<RequestBillProcessor> CurBillProcessor;

private:
    friend class Singleton<PayController>;
    PayController() = default;
    void InitInstance() override;

    struct VerifyEntry {
        std::shared_ptr<PayVerify> verifier;
        bool awaitingReply = false;  // the request went out, no reply yet
        bool verified = false;       // the server confirmed it in this process
        bool consumeFailed = false;  // confirmed, but the store did not take the consumption
    };
    // False when a store result for this order needs no new verification (in flight or done).
    bool NeedsVerification(const std::string& orderId);
    void Consume(const std::string& orderId);

    std::map<std::string, VerifyEntry> _payVerifies;  // every order verified in this process
};

}  // namespace horde::platform::pay
