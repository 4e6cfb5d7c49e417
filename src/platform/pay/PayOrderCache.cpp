/*
 * Keeps paid orders in one preference text that is read, split, changed and written back as a
 * whole. Cache and Remove read that text afresh on each call, so the preference is the only copy
 * of the orders; just the set of replayed ids lives in memory. CheckCacheOrders rebuilds a
 * successful store result from each Google Play record and passes it to PayController for
 * verification. All of them rely on the same field positions.
 */
#include "platform/pay/PayOrderCache.h"

#include <exception>

#include "engine/prefs/Prefs.h"
#include "foundation/Log.h"
#include "platform/pay/PayController.h"
#include "platform/pay/PayJson.h"
#include "platform/pay/PayLog.h"
#include "platform/sdk/SDKManager.h"

namespace horde::platform::pay {

using GameFramework::Log;
using sdk::PlatformID;
using sdk::SDKManager;

// Empty parts are kept: "a||b" cut at "|" gives "a", "" and "b", and an empty text gives one empty
// part. The separator must not be empty, or `start` would stop advancing and the loop would not
// end.
std::vector<std::string> SplitBy(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        parts.emplace_back(text.substr(start, at - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

namespace {

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string StoredText() { return engine::Prefs::Current()->GetString(PayOrderCache::kKey); }

}  // namespace

std::vector<std::vector<std::string>> PayOrderCache::Records(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    // Without this, SplitBy would turn an empty text into one record with one empty field.
    if (text.empty()) return records;
    for (const auto& record : SplitBy(text, kRecordSeparator)) records.push_back(SplitBy(record, kFieldSeparator));
    return records;
}

bool PayOrderCache::Store(const std::string& text, std::string_view orderId) {
    if (engine::Prefs::Current()->SetString(kKey, text)) return true;
    Log::Error("paydbg the pending orders could not be saved, orderId {0}", orderId);
    return false;
}

bool PayOrderCache::Cache(std::string_view pf, std::string_view orderId, std::string_view signedData,
                          std::string_view productId, std::string_view itemId, std::string_view productType,
                          std::string_view purchaseTime, std::string_view signature) {
    if (orderId.empty()) {
        // Nothing could ever remove it: it would be replayed at every start.
        Log::Error("paydbg order not cached: it has no order id, productId {0}", productId);
        return false;
    }
    const std::string stored = StoredText();
    Log::Info("---------------add order cache---------------");
    Log::Info("------before add order {0}", DescribeOrderCache(stored));

    // The order is fixed by the readers: 1 is the order id, 2 the signed data, 3 the product id
    // and 7 the signature (kSignatureField). The count must stay equal to kFieldCount, since
    // Remove drops records of any other size.
    std::vector<std::string> fields = {std::string(pf),        std::string(orderId),     std::string(signedData),
                                       std::string(productId), std::string(itemId),      std::string(productType),
                                       std::string(purchaseTime), std::string(signature), std::string(),
                                       std::string()};
    const std::string record = Join(fields, kFieldSeparator);
    // Nothing is escaped: the record must read back as exactly these fields, and no record
    // separator may appear in it, not even across a field boundary.
    if (record.find(kRecordSeparator) != std::string::npos || SplitBy(record, kFieldSeparator) != fields) {
        Log::Error("paydbg order not cached: a field holds a separator, orderId {0} productId {1}", orderId, productId);
        return false;
    }
    // Only full-size records count as duplicates, so a malformed one with the same id does not
    // keep a good one out. A duplicate answers true because the order is already stored.
    for (const auto& r : Records(stored)) {
        if (r.size() == kFieldCount && r[1] == orderId) {
            Log::Info("info already exist");
            return true;
        }
    }
    // The separator is added only when older records follow; otherwise the text would end in an
    // empty record.
    return Store(stored.empty() ? record : record + std::string(kRecordSeparator) + stored, orderId);
}

bool PayOrderCache::Cache(const JObject& data) {
    const PlatformID platform = SDKManager::Instance().GetPlatform();
    if (platform == PlatformID::UnKnown) return false;
    if (platform != PlatformID::AppStore) {
        Log::Error("Unhandled situation");
        return false;
    }
    // Missing keys become empty text; a missing order id is then refused by the other overload.
    return Cache("AppStore", TextAt(data, "orderId").value_or(""), TextAt(data, "signature").value_or(""),
                 TextAt(data, "productId").value_or(""), TextAt(data, "itemId").value_or(""), "", "");
}

bool PayOrderCache::Remove(std::string_view orderId) {
    const std::string stored = StoredText();
    if (stored.empty()) return true;
    std::vector<std::string> kept;
    for (const auto& record : SplitBy(stored, kRecordSeparator)) {
        std::vector<std::string> fields = SplitBy(record, kFieldSeparator);
        // Kept records go back as their original text, in their original order. An unknown id
        // still causes a rewrite, which clears out malformed records.
        if (fields.size() == kFieldCount && fields[1] != orderId) kept.push_back(record);
    }
    // When no record is left this writes an empty text, which reads back as no orders.
    return Store(Join(kept, kRecordSeparator), orderId);
}

void PayOrderCache::CheckCacheOrders() {
    // A local copy, so changes to the stored text during the replay do not disturb the loop.
    const std::string stored = StoredText();
    if (stored.empty()) return;
    for (const auto& fields : Records(stored)) {
        // Guards the fixed indexes below. Six to nine fields are still accepted here, unlike in
        // Remove, so shorter records can be replayed.
        if (fields.size() <= 5) continue;
        const std::string& orderId = fields[1];
        if (history_.count(orderId)) continue;
        if (fields[0] != "googleplay") continue;

        auto result = std::make_shared<SDKPayResultGooglePlay>();
        result->OrderID = orderId;
        result->ProductId = fields[3];
        result->SignData = fields[2];
        // Records written before the signature was kept have none; they are sent without it.
        result->Signature = fields.size() > kSignatureField ? fields[kSignatureField] : std::string();
        result->Data = JObject{{"orderId", orderId},
                               {"purchaseTime", ""},
                               {"productId", result->ProductId},
                               {"signData", result->SignData},
                               {"signature", result->Signature}};
        result->IsSuccess = true;
        result->PayState = PayMoneyResultState::Success;
        result->Message = "Success";
        // Caught per order, so one failing replay does not keep the later ones from being tried.
        try {
            if (PayController::Instance().DealWithSDKPayResult(result)) history_.insert(orderId);
            else Log::Error("paydbg replay of orderId {0} failed: its verification request did not go out", orderId);
        } catch (const std::exception& e) {
            // Not marked: the next replay in this process tries it again.
            Log::Error("paydbg replay of orderId {0} failed: {1}", orderId, e.what());
        }
    }
}

}  // namespace horde::platform::pay
