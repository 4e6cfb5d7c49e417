/*
 * Keeps its game object alive across scene loads, then starts the services one after another:
 * Firebase, ads, social, payment.
 */
#include "platform/SdkHost.h"

#include "device/Phone.h"
#include "engine/core/World.h"
#include "platform/ads/AdMobManager.h"
#include "platform/pay/PayController.h"
#include "platform/sdk/SDKManager.h"

namespace horde::platform {

using platform::sdk::SDKManager;

void SdkHost::Awake() {
    if (engine::World* w = world()) w->DontDestroyOnLoad(gameObject());
}

void SdkHost::Start() {
    SDKManager::Instance().FirebaseInit();
    AdMobManager::Init();
    // With no current phone only the social step is skipped; payment is started either way.
    if (auto phone = device::Phone::Current()) phone->social.Init();
    // Also where the payment front starts taking the store's messages.
    platform::pay::PayController::Instance().InitPay();
}

}  // namespace horde::platform
