/*
 * Forwards the scripts' purchase calls to the payment classes and keeps no state of its own. Calls
 * that can lead to a store message first touch PayController::Instance(), because creating the
 * controller installs the handlers for those messages.
 */
#include "platform/pay/LuaPayHelper.h"

#include "platform/pay/PayController.h"
#include "platform/pay/PayManagerBusinessLayer.h"
#include "platform/pay/PayOrderCache.h"
#include "platform/pay/PayUtils.h"

namespace horde::platform::pay {

void LuaPayHelper::CallPayment(const std::string& jsonData, std::function<void(bool)> callback) {
    PayController::Instance();  // the store's messages reach the controller from now on
    PayManagerBusinessLayer::Instance().CallPayment(jsonData, std::move(callback));
}

void LuaPayHelper::OnRequestBillCalBack(const std::string& jsonData) {
    PayController::Instance().OnRequestBillCalBack(jsonData);
}

void LuaPayHelper::OnVerifyRequestEnd(const std::string& jsonData) { PayController::Instance().OnVerifyRequestEnd(jsonData); }

// The order matters: the controller has to exist before the store is queried, or a purchase it
// re-delivers could arrive with no handler installed.
void LuaPayHelper::InitHistoryPayment() {
    PayController::Instance();
    PayUtils::QueryPurchaseOrder();
    PayOrderCache::CheckCacheOrders();
}

std::string LuaPayHelper::GetPriceText(const std::string& dollar, const std::string& productId) {
    // The last argument is the only difference between the two price calls.
    return PayUtils::GetPriceText(dollar, productId, true);
}

std::string LuaPayHelper::GetPriceTextWithOutCurrencyCode(const std::string& dollar, const std::string& productId) {
    return PayUtils::GetPriceText(dollar, productId, false);
}

}  // namespace horde::platform::pay
