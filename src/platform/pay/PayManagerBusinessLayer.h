#pragma once
// The scripts' side of one purchase: the pack they asked for and the callback that hears its
// outcome. One purchase at a time: each CallPayment replaces the callback and the pack.
//
// Every purchase started ends in exactly one call of its callback: true when the purchase's own
// verification succeeded (or a free pack needed no payment), false when it failed with a purchase
// failure code or a new purchase replaced it first. A store result without a server order id of
// its own belongs to the purchase waiting in the store. Replayed orders of earlier runs never
// reach the callback. A script error in the callback is logged, so it cannot
// stop the purchase's own bookkeeping (cache removal, consumption).
#include <functional>
#include <string>
#include <string_view>

#include "platform/pay/PayTypes.h"
#include "shell/KZJsonUtils.h"
#include "shell/Singleton.h"

namespace horde::platform::pay {

class PayManagerBusinessLayer final : public Singleton<PayManagerBusinessLayer> {
public:
    using Callback = std::function<void(bool)>;

    // Keeps the callback, makes the pack from the purchase JSON and starts the purchase.
    void CallPayment(std::string_view jsonData, Callback callback);

    void PaySuccess(const JObject& message, const std::string& orderId, bool isFree);
    // The analytics event "purchase_failed" on every channel; the error line when showMessage.
    void PayFail(const std::string& reason, const std::string& code, bool showMessage);

    // Where the purchase in progress stands, so its own outcome (and only that) is reported.
    void OnBilled(const std::string& selfOrderId);
    void OnSentToStore() { atStore_ = true; }
    void OnStorePaid(const std::string& selfOrderId, const std::string& storeOrderId);
    bool IsCurrentStoreAttempt(const std::string& selfOrderId) const;
    bool IsCurrentStoreOrder(const std::string& storeOrderId) const;
    void Report(bool success);

    Callback _callBack;
    GiftPackPayInfo _curPayInfo;

private:
    friend class Singleton<PayManagerBusinessLayer>;
    PayManagerBusinessLayer() = default;

    std::string bill_;        // the server order id of the purchase in progress
    std::string storeOrder_;  // its store order id, once paid
    bool atStore_ = false;
};

}  // namespace horde::platform::pay
