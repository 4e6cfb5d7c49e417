/*
 * Plays the game server's side of a purchase. RequestBill issues an order id, the store carries it
 * inside the signed purchase data, and VerifyGooglePurchase checks the signature, matches the id
 * to a bill and records one grant per store order. Scripted replies queued beforehand take the
 * place of the normal ones, in order. Bills, grants and counters share one mutex and are saved on
 * change once KeepStateIn has named a file.
 */
#include "device/PayServer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "device/StateFile.h"

namespace horde::device {

using Json = nlohmann::ordered_json;

namespace {
// A missing key or a value that is not a string gives an empty string instead of an exception, so
// odd purchase data ends in a normal refusal.
std::string StringAt(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

PayServer::PayServer(PurchaseVerifyKey storeKey, std::string platform)
    : storeKey_(storeKey), platform_(std::move(platform)) {}

std::string PayServer::RequestBill(const BillRequest& request) {
    std::lock_guard lock(mutex_);
    // The default is status 0 with an order id; a scripted entry replaces it for one request.
    QueuedBill next{0, true};
    if (!queuedBills_.empty()) {
        next = queuedBills_.front();
        queuedBills_.pop_front();
    }
    Json reply;
    reply["status"] = next.status;
    // A refusal creates no bill and leaves the counter alone, so the next bill's number follows
    // the last one issued.
    if (next.status != 0) {
        reply["message"] = "bill refused";
        return reply.dump();
    }
    Json data = Json::object();
    // Without an order id the reply still has status 0, but its data is an empty object and no
    // bill is recorded.
    if (next.withOrderId) {
        // The first id is "S-000001". Raising the counter before SaveLocked stores it together
        // with the bill, so ids continue after a reload.
        Bill bill{fmt::format("S-{:06d}", ++billCounter_), request.productId, request.currency};
        data["selfOrderId"] = bill.selfOrderId;
        bills_.push_back(std::move(bill));
        SaveLocked();
    }
    reply["data"] = data;
    return reply.dump();
}

std::string PayServer::VerifyReply(int status, int payStatus, const std::string& message, const std::string& orderId,
                                   const std::string& productId) const {
    Json reply;
    reply["status"] = status;
    reply["message"] = message;
    reply["data"] = {{"payStatus", payStatus}, {"orderId", orderId}, {"productId", productId}, {"pf", platform_}};
    return reply.dump();
}

std::string PayServer::VerifyGooglePurchase(const GoogleVerifyRequest& request) {
    std::lock_guard lock(mutex_);
    // Counted before any check, so refused and scripted requests are included.
    ++verifyRequests_;
    SaveLocked();

    Json purchase = Json::parse(request.signData, nullptr, false);
    const bool readable = purchase.is_object();
    const std::string orderId = readable ? StringAt(purchase, "orderId") : std::string();
    const std::string productId = readable ? StringAt(purchase, "productId") : std::string();
    const std::string selfOrderId = readable ? StringAt(purchase, "obfuscatedAccountId") : std::string();

    // A scripted reply skips the checks below and records no grant, even when it says status 0 and
    // payStatus 0. The ids are read beforehand so that the reply can still carry them.
    if (!queuedVerifies_.empty()) {
        QueuedVerify next = queuedVerifies_.front();
        queuedVerifies_.pop_front();
        return VerifyReply(next.status, next.payStatus, "scripted reply", orderId, productId);
    }
    // Checks the text as received, not the parsed object, because the store signed those exact
    // characters.
    if (!storeKey_.Verify(request.signData, request.signature))
        return VerifyReply(1, 1, "bad signature", orderId, productId);
    if (!readable || orderId.empty()) return VerifyReply(1, 1, "unreadable purchase", orderId, productId);
    bool billed = false;
    // The purchase must name an order id from RequestBill; one paid for with any other id is
    // refused with payStatus 8.
    for (const auto& b : bills_) billed = billed || b.selfOrderId == selfOrderId;
    if (!billed) return VerifyReply(1, 8, "no such bill", orderId, productId);
    // Makes a repeated request harmless: the first for an order answers payStatus 0 and adds a
    // grant, the second answers payStatus 2, and grants_ still has one entry. Both have status 0.
    for (const auto& g : grants_)
        if (g.orderId == orderId) return VerifyReply(0, 2, "already granted", orderId, productId);
    grants_.push_back({orderId, selfOrderId, productId});
    SaveLocked();
    return VerifyReply(0, 0, "granted", orderId, productId);
}

void PayServer::QueueBillFailure(int status) {
    std::lock_guard lock(mutex_);
    // The false matters only for status 0, since a non-zero status returns before it is looked at.
    queuedBills_.push_back({status, false});
}

void PayServer::QueueBillWithoutOrderId() {
    std::lock_guard lock(mutex_);
    queuedBills_.push_back({0, false});
}

void PayServer::QueueVerifyReply(int status, int payStatus) {
    std::lock_guard lock(mutex_);
    queuedVerifies_.push_back({status, payStatus});
}

std::vector<PayServer::Bill> PayServer::Bills() const {
    std::lock_guard lock(mutex_);
    return bills_;
}

std::vector<PayServer::Grant> PayServer::Grants() const {
    std::lock_guard lock(mutex_);
    return grants_;
}

size_t PayServer::VerifyRequests() const {
    std::lock_guard lock(mutex_);
    return verifyRequests_;
}

bool PayServer::KeepStateIn(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    stateFile_ = std::move(file);
    const StateLoad loaded = LoadStateFile(stateFile_, [this](const Json& state) {
        // A missing list falls back to null, which is not an array, so the state is rejected. The
        // lookups by key below rely on this, as state is const and cannot gain a missing key.
        if (!state.value("bills", Json()).is_array() || !state.value("grants", Json()).is_array()) return false;
        std::vector<Bill> bills;
        std::vector<Grant> grants;
        for (const auto& b : state["bills"])
            bills.push_back({b.value("selfOrderId", ""), b.value("productId", ""), b.value("currency", "")});
        for (const auto& g : state["grants"])
            grants.push_back({g.value("orderId", ""), g.value("selfOrderId", ""), g.value("productId", "")});
        const size_t verifyRequests = state.value("verifyRequests", size_t{0});
        const uint64_t billCounter = state.value("billCounter", uint64_t{0});
        // Members change only after everything has been read into locals, so a bad entry cannot
        // leave bills from the file beside grants from memory.
        bills_ = std::move(bills);
        grants_ = std::move(grants);
        verifyRequests_ = verifyRequests;
        billCounter_ = billCounter;
        return true;
    });
    // A new file starts with what is in memory now.
    if (loaded == StateLoad::Missing) SaveLocked();
    return loaded != StateLoad::Unusable;
}

// Called with mutex_ held, so it must not lock again. Queued replies are not saved and end with
// the process.
void PayServer::SaveLocked() {
    if (stateFile_.empty()) return;
    Json state;
    state["billCounter"] = billCounter_;
    state["verifyRequests"] = verifyRequests_;
    state["bills"] = Json::array();
    for (const auto& b : bills_)
        state["bills"].push_back({{"selfOrderId", b.selfOrderId}, {"productId", b.productId}, {"currency", b.currency}});
    state["grants"] = Json::array();
    for (const auto& g : grants_)
        state["grants"].push_back({{"orderId", g.orderId}, {"selfOrderId", g.selfOrderId}, {"productId", g.productId}});
    WriteStateFile(stateFile_, state.dump());
}

}  // namespace horde::device
