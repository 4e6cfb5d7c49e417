#pragma once
// The payment step of a purchase, chosen by the pack and the store platform. DoPay answers
// whether the payment was started (or, for the steps with nothing to pay, done).
#include <string>

#include "platform/pay/PayTypes.h"

namespace horde::platform::pay {

class PayMoney {
public:
    virtual ~PayMoney() = default;
    bool Pay(const std::string& orderId, const GiftPackPayInfo& payInfo) { return DoPay(orderId, payInfo); }
    virtual bool DoPay(const std::string& orderId, const GiftPackPayInfo& payInfo) = 0;
};

class PayMoneyFree final : public PayMoney {
public:
    bool DoPay(const std::string&, const GiftPackPayInfo&) override { return true; }
};

class PayMoneyByItem final : public PayMoney {
public:
    bool DoPay(const std::string&, const GiftPackPayInfo&) override { return true; }
};

// Remembers the pack in "kz_cache_item_id" and sends {"skuId", "selfOrderId"} to the native store.
// False, with the reason logged, when the request cannot be built or does not reach the store.
class PayMoneyGooglePlay final : public PayMoney {
public:
    bool DoPay(const std::string& orderId, const GiftPackPayInfo& payInfo) override;
    // The purchase request, built by the JSON writer; throws its error for text that is not UTF-8.
    static std::string PurchaseRequest(const std::string& skuId, const std::string& selfOrderId);
};

class PayMoneyAppStore final : public PayMoney {
public:
    bool DoPay(const std::string& orderId, const GiftPackPayInfo& payInfo) override;
};

class PayMoneyInvalid final : public PayMoney {
public:
    bool DoPay(const std::string& orderId, const GiftPackPayInfo& payInfo) override;
};

}  // namespace horde::platform::pay
