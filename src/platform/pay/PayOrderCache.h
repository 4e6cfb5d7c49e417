#pragma once
// Store purchases that were paid but not yet confirmed by the game server, kept in the preference
// "KZ_PURCHASE_KEY" so that none is lost when the app is closed or dies; replayed for
// verification at the next start.
//
// The text holds records separated by "|*|", the newest first; each record is ten fields joined
// by "|#|": platform, order id, signed data, product id, item id, product type, purchase time,
// the purchase signature, and two empty fields. Nothing is escaped, so a field that would let a
// separator appear where none was meant is refused (and logged) rather than stored. Every change
// is written through the preference store, which has it on disk when the call returns.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/KZJsonUtils.h"

namespace horde::platform::pay {

class PayOrderCache {
public:
    static constexpr const char* kKey = "KZ_PURCHASE_KEY";
    static constexpr std::string_view kRecordSeparator = "|*|";
    static constexpr std::string_view kFieldSeparator = "|#|";
    static constexpr size_t kFieldCount = 10;
    static constexpr size_t kSignatureField = 7;  // a spare field of the record; empty in old records

    // Adds a record (a cached order id is left as it is). False when a field was refused or the
    // write did not reach the disk.
    static bool Cache(std::string_view pf, std::string_view orderId, std::string_view signedData,
                      std::string_view productId, std::string_view itemId, std::string_view productType,
                      std::string_view purchaseTime, std::string_view signature = {});
    // An App Store record from {"orderId", "signature", "productId", "itemId"}; nothing before the
    // platform is known, an error line on any other platform.
    static bool Cache(const JObject& data);
    // Drops the order's record and every malformed one.
    static bool Remove(std::string_view orderId);
    // Sends every cached Google Play order not replayed yet in this process for verification. An
    // order counts as replayed once its verification request has gone out.
    static void CheckCacheOrders();

    // The records of a pending-order text, split into their fields (any number of them).
    static std::vector<std::vector<std::string>> Records(std::string_view text);
    // The order ids replayed in this process.
    static const std::set<std::string>& HistoryPurchaseList() { return history_; }
    static void ResetForTests() { history_.clear(); }

private:
    static bool Store(const std::string& text, std::string_view orderId);
    static inline std::set<std::string> history_;
};

// `text` cut at every `separator`, left to right (n separators give n + 1 parts).
std::vector<std::string> SplitBy(std::string_view text, std::string_view separator);

}  // namespace horde::platform::pay
