#pragma once
// What a purchase carries between the scripts, the game server, the store and the payment front.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horde::platform::pay {

// The pack being bought, from the scripts' purchase JSON; a key that is absent leaves the default.
struct GiftPackPayInfo {
    std::string ID;         // "id": the pack's id in the game
    std::string ProductID;  // "product_id": for currency look-ups
    std::string IAP;        // "IAPForPay": the store's SKU id
    float dollar = 0;       // "dollar"
    bool IsFree = false;    // "isFree": no store payment
    std::string chooseItem, chooseHero, RefundUuid, CustomRewardInfo;
    int32_t Subs = 0;
    float PriceDollarWithVoucher = 0;

    // Numbers given as text (and ids given as numbers) are taken as meant. Nullopt when the text
    // yields no JSON object.
    static std::optional<GiftPackPayInfo> FromJson(std::string_view json);
};

struct RequestBillResult {
    bool Success = false;
    GiftPackPayInfo PayInfo;
    std::string OrderID;  // the server's order id
    std::string Message;
};

// The codes a failed purchase ends with.
namespace PayFailCode {
inline constexpr const char* BillWithoutOrderId = "1001";
inline constexpr const char* BillFailed = "1002";
inline constexpr const char* StorePaymentFailed = "1003";
inline constexpr const char* VerifyFailed = "1004";
inline constexpr const char* PayMoneyFailed = "1005";
}  // namespace PayFailCode

// The store result's "code".
enum class PayMoneyResultState : int32_t { UnKnown = -1, Success = 0, Cancel = 1, Fail = 2, NoSKU = 3 };

// The server verification reply's status values.
enum class PayStatus : int32_t {
    PaySuccess = 0,
    CheckFail = 1,
    OrderExist = 2,
    PlatformConnectError = 3,
    OrderOverdue = 4,
    OrderRefund = 5,
    OrderTransfer = 6,
    OrderNeedChoose = 7,
    OtherOrder = 8,
};

}  // namespace horde::platform::pay
