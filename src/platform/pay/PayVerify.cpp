/*
 * Hands a Google Play purchase to the scripts for verification, after registering the verifier
 * under the store's order id.
 */
#include "platform/pay/PayVerify.h"

#include "platform/pay/PayController.h"
#include "platform/pay/PayScripts.h"

namespace horde::platform::pay {

bool PayVerifyGooglePlay::Verify(const PayVerifyParam& param) {
    const auto* p = dynamic_cast<const PayVerifyParamGooglePlay*>(&param);
    // A parameter of another kind, a null PayResult and a result from another store all end as
    // null here, so nothing is registered or sent.
    const auto* result = p ? dynamic_cast<const SDKPayResultGooglePlay*>(p->PayResult.get()) : nullptr;
    if (!result) return false;
    PayController& controller = PayController::Instance();
    // Registered before the scripts are called, so a reply that comes during the call already
    // finds this verifier. shared_from_this() needs the object to be owned by a shared_ptr;
    // otherwise it throws.
    controller.SetPayVerify(result->OrderID, shared_from_this());
    return CallPayScript("payGoogleReq", {{"signData", result->SignData},
                                          {"signature", result->Signature},
                                          {"pay_closingCurrency", controller.GetPayCurrencyCode(result->ProductId)},
                                          {"pay_PriceOfClosingCurrency", controller.GetPayLocalPrice(result->ProductId)}});
}

}  // namespace horde::platform::pay
