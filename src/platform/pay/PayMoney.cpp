/*
 * Carries out the payment steps that need more than a fixed answer. The Google Play step stores
 * the pack id, builds the JSON request and hands it to the SDK, turning a refusal or an exception
 * into a logged false.
 */
#include "platform/pay/PayMoney.h"

#include <exception>

#include "engine/prefs/Prefs.h"
#include "foundation/Log.h"
#include "platform/sdk/SDKManager.h"
#include "shell/KZJsonUtils.h"

namespace horde::platform::pay {

using GameFramework::Log;
using sdk::SDKManager;

std::string PayMoneyGooglePlay::PurchaseRequest(const std::string& skuId, const std::string& selfOrderId) {
    JObject request;
    request["skuId"] = skuId;
    request["selfOrderId"] = selfOrderId;
    return request.dump();
}

bool PayMoneyGooglePlay::DoPay(const std::string& orderId, const GiftPackPayInfo& payInfo) {
    try {
        // Stored before the request goes out, so the id is in place before the store can answer; a
        // failed send leaves it there.
        engine::Prefs::Current()->SetString("kz_cache_item_id", payInfo.ID);
        sdk::NativeResult sent = SDKManager::Instance().SDKPay(PurchaseRequest(payInfo.IAP, orderId));
        if (!sent) {
            Log::Error(sent.error);
            return false;
        }
        // True means the request was handed over, not that anything was paid.
        return true;
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return false;
    }
}

bool PayMoneyAppStore::DoPay(const std::string& /*orderId*/, const GiftPackPayInfo& payInfo) {
    Log::Info("AppStore StartPay: " + payInfo.ID);
    return true;
}

bool PayMoneyInvalid::DoPay(const std::string& /*orderId*/, const GiftPackPayInfo& /*payInfo*/) {
    Log::Error("Invalid Platform");
    return false;
}

}  // namespace horde::platform::pay
