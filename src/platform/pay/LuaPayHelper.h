#pragma once
// The scripts' door to purchases (Core.LuaPayHelper).
//   CallPayment(jsonData, callback)   starts a purchase; callback(ok) hears its outcome (may be nil)
//   OnRequestBillCalBack(jsonData)    the server's bill reply
//   OnVerifyRequestEnd(jsonData)      the server's verification reply
//   InitHistoryPayment()              re-delivery of unfinished store purchases, and the replay of
//                                     the pending orders; call once the scripts can relay requests
//   GetPriceText(dollar, productId), GetPriceTextWithOutCurrencyCode(dollar, productId)
#include <functional>
#include <string>

namespace horde::platform::pay {

class LuaPayHelper {
public:
    static void CallPayment(const std::string& jsonData, std::function<void(bool)> callback);
    static void OnRequestBillCalBack(const std::string& jsonData);
    static void OnVerifyRequestEnd(const std::string& jsonData);
    static void InitHistoryPayment();
    static std::string GetPriceText(const std::string& dollar, const std::string& productId);
    static std::string GetPriceTextWithOutCurrencyCode(const std::string& dollar, const std::string& productId);
};

}  // namespace horde::platform::pay
