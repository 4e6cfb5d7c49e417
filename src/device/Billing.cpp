/*
 * Plays the store for one game: Pay turns a request into an outcome, and on success records a
 * signed purchase before answering. That purchase blocks another sale of the same product and
 * shows up in UnconsumedResults until Consume marks it. The catalogue, scripted outcomes,
 * purchases and key share one mutex, and changes to purchases go through SaveLocked, which does
 * nothing until KeepStateIn has named a file.
 */
#include "device/Billing.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "device/StateFile.h"

namespace horde::device {

using Json = nlohmann::ordered_json;

Billing::Billing() {
    products_ = {{"kzgp_1", "US$0.99"}, {"kzgp_2", "US$4.99"}, {"kzgp_3", "US$9.99"}};
}

void Billing::SetCurrencyCode(std::string code) {
    std::lock_guard lock(mutex_);
    currencyCode_ = std::move(code);
}

void Billing::AddProduct(std::string productId, std::string localPrice) {
    std::lock_guard lock(mutex_);
    // A known id gets the new price and keeps its place in the list, so ids stay unique.
    for (auto& p : products_) {
        if (p.id == productId) {
            p.price = std::move(localPrice);
            return;
        }
    }
    products_.push_back({std::move(productId), std::move(localPrice)});
}

void Billing::ClearProducts() {
    std::lock_guard lock(mutex_);
    products_.clear();
}

std::string Billing::PriceListText() const {
    std::lock_guard lock(mutex_);
    if (products_.empty()) return {};
    std::string list;
    // The separator goes before each entry but the first. With the built-in products the result is
    // "USD|kzgp_1:US$0.99;kzgp_2:US$4.99;kzgp_3:US$9.99"; an empty currency code drops the "USD|"
    // part.
    for (const auto& p : products_) list += (list.empty() ? "" : ";") + p.id + ":" + p.price;
    return currencyCode_.empty() ? list : currencyCode_ + "|" + list;
}

void Billing::QueueOutcome(PayOutcome outcome, std::string message) {
    std::lock_guard lock(mutex_);
    queued_.push_back({outcome, std::move(message)});
}

// The caller holds mutex_. The counter is raised before use, so the first id ends in 00001, and it
// is saved with the purchases so that a reloaded store does not hand out an old id again.
std::string Billing::NextOrderId() { return fmt::format("GPA.3300-0000-0000-{:05d}", ++orderCounter_); }

std::string Billing::SuccessJson(const Purchase& p) {
    Json j;
    j["code"] = static_cast<int>(PayOutcome::Success);
    j["selfOrderID"] = p.selfOrderId;
    j["uuid"] = p.selfOrderId;
    j["signData"] = p.signData;
    j["orderId"] = p.orderId;
    j["productId"] = p.productId;
    j["signature"] = p.signature;
    j["message"] = "";
    return j.dump();
}

std::string Billing::Pay(std::string_view requestJson) {
    std::string skuId, selfOrderId;
    // With exceptions turned off, malformed text gives a value that is not an object. Both ids
    // then stay empty, and an empty skuId normally ends as NoSku.
    Json request = Json::parse(requestJson, nullptr, false);
    if (request.is_object()) {
        if (auto it = request.find("skuId"); it != request.end() && it->is_string()) skuId = it->get<std::string>();
        if (auto it = request.find("selfOrderId"); it != request.end() && it->is_string())
            selfOrderId = it->get<std::string>();
    }
    std::lock_guard lock(mutex_);
    Queued next{PayOutcome::Success, {}};
    // One scripted outcome is used up per payment, even when the checks below change it.
    if (!queued_.empty()) {
        next = std::move(queued_.front());
        queued_.pop_front();
    }
    bool known = false;
    for (const auto& p : products_) known = known || p.id == skuId;
    // Both checks replace only a Success, so a scripted Cancel stays a Cancel even for an unknown
    // product. This one comes first: a product removed from the catalogue answers NoSku although
    // an unconsumed purchase of it exists.
    if (!known && next.outcome == PayOutcome::Success) next.outcome = PayOutcome::NoSku;
    bool owned = false;
    for (const auto& p : purchases_) owned = owned || (p.productId == skuId && !p.consumed);
    if (owned && next.outcome == PayOutcome::Success) next = {PayOutcome::Fail, "ITEM_ALREADY_OWNED"};

    if (next.outcome == PayOutcome::Success) {
        Purchase p;
        p.orderId = NextOrderId();
        p.selfOrderId = selfOrderId;
        p.productId = skuId;
        Json data;
        data["orderId"] = p.orderId;
        data["packageName"] = packageName_;
        data["productId"] = skuId;
        data["purchaseState"] = 0;
        data["purchaseToken"] = fmt::format("desktop-token-{:016x}", std::hash<std::string>{}(p.orderId + selfOrderId));
        // PayServer::VerifyGooglePurchase reads the game server's order id back from this field to
        // find the bill, so both sides must use the same name.
        data["obfuscatedAccountId"] = selfOrderId;
        // The signature covers this exact text. It is stored and sent as it is, since building the
        // JSON again with other spacing or key order would no longer match.
        p.signData = data.dump();
        p.signature = key_.Sign(p.signData);
        // Recorded and passed to SaveLocked before the result goes out, so a game that loses the
        // answer can still find the purchase through UnconsumedResults.
        purchases_.push_back(p);
        SaveLocked();
        return SuccessJson(p);
    }
    Json j;
    j["code"] = static_cast<int>(next.outcome);
    j["selfOrderID"] = selfOrderId;
    j["productId"] = skuId;
    // Only a Fail without a message gets the default text: a queued {Fail, ""} answers code 2 with
    // "BILLING_UNAVAILABLE", while {Cancel, ""} answers code 1 with an empty message.
    j["message"] = next.message.empty() && next.outcome == PayOutcome::Fail ? "BILLING_UNAVAILABLE" : next.message;
    return j.dump();
}

std::vector<std::string> Billing::UnconsumedResults() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& p : purchases_)
        if (!p.consumed) out.push_back(SuccessJson(p));
    return out;
}

bool Billing::Consume(std::string_view orderId) {
    std::lock_guard lock(mutex_);
    for (auto& p : purchases_) {
        if (p.orderId == orderId) {
            // The record is kept, only marked, so consuming the same order again also returns
            // true.
            p.consumed = true;
            SaveLocked();
            return true;
        }
    }
    return false;
}

std::vector<Purchase> Billing::Purchases() const {
    std::lock_guard lock(mutex_);
    return purchases_;
}

void Billing::SetSigningKey(PurchaseSigningKey key) {
    std::lock_guard lock(mutex_);
    // Applies to later payments: existing purchases keep the signatures they have, and the key is
    // not part of the saved state.
    key_ = key;
}

PurchaseVerifyKey Billing::VerifyKey() const {
    std::lock_guard lock(mutex_);
    return key_.PublicKey();
}

bool Billing::KeepStateIn(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    stateFile_ = std::move(file);
    const StateLoad loaded = LoadStateFile(stateFile_, [this](const Json& state) {
        if (!state.contains("purchases") || !state["purchases"].is_array()) return false;
        std::vector<Purchase> purchases;
        for (const auto& j : state["purchases"]) {
            if (!j.is_object()) return false;
            Purchase p;
            p.orderId = j.value("orderId", "");
            p.selfOrderId = j.value("selfOrderId", "");
            p.productId = j.value("productId", "");
            p.signData = j.value("signData", "");
            p.signature = j.value("signature", "");
            p.consumed = j.value("consumed", false);
            purchases.push_back(std::move(p));
        }
        // Read before any member is assigned, because value() throws when the key holds a wrong
        // type. A rejected state thus leaves the purchases and counter in memory as they were.
        const uint64_t orderCounter = state.value("orderCounter", uint64_t{0});
        purchases_ = std::move(purchases);
        orderCounter_ = orderCounter;
        return true;
    });
    if (loaded == StateLoad::Missing) SaveLocked();
    return loaded != StateLoad::Unusable;
}

// Callers already hold mutex_, which is not recursive, so this must not lock it. The state is
// written whole each time, and its keys must match those read in KeepStateIn.
void Billing::SaveLocked() {
    if (stateFile_.empty()) return;
    Json state;
    state["orderCounter"] = orderCounter_;
    state["purchases"] = Json::array();
    for (const auto& p : purchases_)
        state["purchases"].push_back({{"orderId", p.orderId},
                                      {"selfOrderId", p.selfOrderId},
                                      {"productId", p.productId},
                                      {"signData", p.signData},
                                      {"signature", p.signature},
                                      {"consumed", p.consumed}});
    WriteStateFile(stateFile_, state.dump());
}

}  // namespace horde::device
