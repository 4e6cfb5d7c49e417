#include "device/Billing.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <functional>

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
    for (const auto& p : products_) list += (list.empty() ? "" : ";") + p.id + ":" + p.price;
    return currencyCode_.empty() ? list : currencyCode_ + "|" + list;
}

void Billing::QueueOutcome(PayOutcome outcome, std::string message) {
    std::lock_guard lock(mutex_);
    queued_.push_back({outcome, std::move(message)});
}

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
    Json request = Json::parse(requestJson, nullptr, false);
    if (request.is_object()) {
        if (auto it = request.find("skuId"); it != request.end() && it->is_string()) skuId = it->get<std::string>();
        if (auto it = request.find("selfOrderId"); it != request.end() && it->is_string())
            selfOrderId = it->get<std::string>();
    }
    std::lock_guard lock(mutex_);
    Queued next{PayOutcome::Success, {}};
    if (!queued_.empty()) {
        next = std::move(queued_.front());
        queued_.pop_front();
    }
    bool known = false;
    for (const auto& p : products_) known = known || p.id == skuId;
    if (!known && next.outcome == PayOutcome::Success) next.outcome = PayOutcome::NoSku;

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
        data["obfuscatedAccountId"] = selfOrderId;
        p.signData = data.dump();
        p.signature = fmt::format("desktop-signature-{:016x}", std::hash<std::string>{}(p.signData));
        purchases_.push_back(p);
        return SuccessJson(p);
    }
    Json j;
    j["code"] = static_cast<int>(next.outcome);
    j["selfOrderID"] = selfOrderId;
    j["productId"] = skuId;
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
            p.consumed = true;
            return true;
        }
    }
    return false;
}

std::vector<Purchase> Billing::Purchases() const {
    std::lock_guard lock(mutex_);
    return purchases_;
}

}  // namespace horde::device
