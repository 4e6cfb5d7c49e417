#pragma once
// The store behind the activity's purchase methods: the product catalogue with its local prices,
// the purchases made, and which of them the game has confirmed (consumed). The next payment's
// outcome can be chosen; by default a payment for a known product succeeds. As a real store does,
// it will not sell a product again while an earlier purchase of it is not consumed (the payment
// fails with "ITEM_ALREADY_OWNED"), and it signs each purchase's data with its own key.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/PurchaseSigning.h"

namespace horde::device {

enum class PayOutcome { Success = 0, Cancel = 1, Fail = 2, NoSku = 3 };

struct Purchase {
    std::string orderId;      // the store's order id
    std::string selfOrderId;  // the game server's order id the purchase was started with
    std::string productId;
    std::string signData;     // the signed purchase data the server verifies
    std::string signature;
    bool consumed = false;
};

class Billing {
public:
    Billing();

    void SetCurrencyCode(std::string code);
    void AddProduct(std::string productId, std::string localPrice);
    void ClearProducts();
    // The price list as the phone sends it: "CODE|id:price;id:price" (empty with no products).
    std::string PriceListText() const;

    // The outcome of the next payments, in order; afterwards the default applies.
    void QueueOutcome(PayOutcome outcome, std::string message = {});

    // Runs one payment of a purchase request {"skuId", "selfOrderId"} and returns the result JSON.
    std::string Pay(std::string_view requestJson);
    // The result JSON of every purchase not consumed yet, oldest first.
    std::vector<std::string> UnconsumedResults() const;
    // False when no purchase has that order id.
    bool Consume(std::string_view orderId);

    std::vector<Purchase> Purchases() const;

    // The key purchases are signed with (a fresh one per store unless set) and its public half,
    // which the game server checks signatures with.
    void SetSigningKey(PurchaseSigningKey key);
    PurchaseVerifyKey VerifyKey() const;

    // Keeps the purchases in `file` from now on, so they outlive the game's process as a real
    // store's do: what the file holds is loaded (replacing the purchases in memory), and every
    // later change is written at once. False when the file exists but cannot be read as a state.
    bool KeepStateIn(std::filesystem::path file);

private:
    struct Product {
        std::string id;
        std::string price;
    };
    struct Queued {
        PayOutcome outcome;
        std::string message;
    };
    static std::string SuccessJson(const Purchase& p);
    std::string NextOrderId();
    void SaveLocked();

    mutable std::mutex mutex_;
    std::string currencyCode_ = "USD";
    std::vector<Product> products_;
    std::deque<Queued> queued_;
    std::vector<Purchase> purchases_;
    uint64_t orderCounter_ = 0;
    std::string packageName_ = "com.horde.game";
    PurchaseSigningKey key_ = PurchaseSigningKey::Generate();
    std::filesystem::path stateFile_;
};

}  // namespace horde::device
