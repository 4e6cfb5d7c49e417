#pragma once
// The game server's payment side, as the desktop build and the tests have it. The scripts relay
// two requests to it: a bill (a server order id for the pack about to be bought) and the
// verification of a store purchase. A verification checks the store's signature over the signed
// purchase data with the store's public key, that the purchase was started with a bill this
// server issued, and grants each store order once: a repeat is answered "already granted".
//
// Replies are the JSON texts the scripts hand back to the payment front:
//   bill:   {"status":0,"data":{"selfOrderId":"S..."}}            status != 0: no bill
//   verify: {"status":s,"message":m,"data":{"payStatus":p,"orderId":...,"productId":...,"pf":...}}
//           granted now: status 0, payStatus 0; already granted: status 0, payStatus 2;
//           bad signature or data: status 1, payStatus 1; no such bill: status 1, payStatus 8.
// Safe from any thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/PurchaseSigning.h"

namespace horde::device {

class PayServer {
public:
    struct BillRequest {
        std::string productId;  // the pack's id in the game
        std::string currency;
    };
    struct GoogleVerifyRequest {
        std::string signData;
        std::string signature;
        std::string currency;
        std::string localPrice;
    };
    struct Bill {
        std::string selfOrderId;
        std::string productId;
        std::string currency;
    };
    struct Grant {
        std::string orderId;  // the store's
        std::string selfOrderId;
        std::string productId;
    };

    // `storeKey` checks the store's purchase signatures; `platform` is the reply's "pf".
    explicit PayServer(PurchaseVerifyKey storeKey, std::string platform = "market_global");

    std::string RequestBill(const BillRequest& request);
    std::string VerifyGooglePurchase(const GoogleVerifyRequest& request);

    // The next bill replies: this status and no bill (status != 0), or a success without an order id.
    void QueueBillFailure(int status);
    void QueueBillWithoutOrderId();
    // The next verification reply carries these codes and grants nothing.
    void QueueVerifyReply(int status, int payStatus);

    std::vector<Bill> Bills() const;
    std::vector<Grant> Grants() const;
    size_t VerifyRequests() const;

    // As the store's: bills, grants and the request count kept in `file` from now on. False when
    // the file exists but holds no state.
    bool KeepStateIn(std::filesystem::path file);

private:
    struct QueuedBill {
        int status;
        bool withOrderId;
    };
    struct QueuedVerify {
        int status;
        int payStatus;
    };
    std::string VerifyReply(int status, int payStatus, const std::string& message, const std::string& orderId,
                            const std::string& productId) const;
    void SaveLocked();

    PurchaseVerifyKey storeKey_;
    std::string platform_;
    mutable std::mutex mutex_;
    std::deque<QueuedBill> queuedBills_;
    std::deque<QueuedVerify> queuedVerifies_;
    std::vector<Bill> bills_;
    std::vector<Grant> grants_;
    size_t verifyRequests_ = 0;
    uint64_t billCounter_ = 0;
    std::filesystem::path stateFile_;
};

}  // namespace horde::device
