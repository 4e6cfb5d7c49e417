#include "platform/pay/PayManagerBusinessLayer.h"

#include <exception>

#include "foundation/Log.h"
#include "platform/pay/PayController.h"
#include "platform/sdk/SDKManager.h"

namespace horde::platform::pay {

using GameFramework::Log;

void PayManagerBusinessLayer::CallPayment(std::string_view jsonData, Callback callback) {
    if (_callBack) {
        // Every purchase ends in one callback: the one replaced hears that it did not complete here
        // (its order, if paid, is still verified and granted through the server).
        Log::Warning("paydbg a new purchase replaces one still in progress; that one is reported as failed");
        Report(false);
    }
    _callBack = std::move(callback);
    std::optional<GiftPackPayInfo> info = GiftPackPayInfo::FromJson(jsonData);
    if (!info) Log::Error("paydbg data is null!!!");
    _curPayInfo = info.value_or(GiftPackPayInfo{});
    bill_.clear();
    storeOrder_.clear();
    atStore_ = false;
    PayController::Instance().StartPay(_curPayInfo);
}

void PayManagerBusinessLayer::PaySuccess(const JObject& /*message*/, const std::string& orderId, bool /*isFree*/) {
    Log::Info("paydbg PayManagerBusinessLayer PaySuccess orderId: " + orderId);
}

void PayManagerBusinessLayer::PayFail(const std::string& reason, const std::string& code, bool showMessage) {
    sdk::SDKManager::Instance().LogEvent("purchase_failed", sdk::AnalyticsChannel::All);
    if (showMessage) Log::Error("paydbg PayFail: " + reason + " code: " + code);
}

void PayManagerBusinessLayer::OnBilled(const std::string& selfOrderId) {
    bill_ = selfOrderId;
    storeOrder_.clear();
    atStore_ = false;
}

void PayManagerBusinessLayer::OnStorePaid(const std::string& selfOrderId, const std::string& storeOrderId) {
    // A result that names no server order of its own answers the payment waiting in the store.
    if (IsCurrentStoreAttempt(selfOrderId) && !bill_.empty()) storeOrder_ = storeOrderId;
}

bool PayManagerBusinessLayer::IsCurrentStoreAttempt(const std::string& selfOrderId) const {
    // A result with no order of its own (unreadable, or from no known store) can only be the
    // answer to the payment waiting in the store.
    return atStore_ && storeOrder_.empty() && (selfOrderId.empty() || selfOrderId == bill_);
}

bool PayManagerBusinessLayer::IsCurrentStoreOrder(const std::string& storeOrderId) const {
    return !storeOrder_.empty() && storeOrderId == storeOrder_;
}

void PayManagerBusinessLayer::Report(bool success) {
    Callback callback = std::move(_callBack);
    _callBack = nullptr;
    atStore_ = false;
    storeOrder_.clear();
    if (!callback) return;
    try {
        callback(success);
    } catch (const std::exception& e) {
        Log::Error(std::string("paydbg the purchase callback failed: ") + e.what());
    }
}

}  // namespace horde::platform::pay
