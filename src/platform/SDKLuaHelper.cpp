/*
 * Carries each script request to the one SDKManager instance and hands back whatever answer it
 * gives. No state is kept here and no argument is checked before it is passed on, so the rules for
 * ids, channels and callbacks are the manager's.
 */
#include "platform/SDKLuaHelper.h"

#include "platform/sdk/SDKManager.h"

namespace horde::platform {

using platform::sdk::SDKManager;

// Only the ok flag of the manager's result comes back; anything else in that result ends here.
bool SDKLuaHelper::SetGameUid(std::string_view id) { return SDKManager::Instance().SetGameUid(id).ok; }
void SDKLuaHelper::SetAFCustomId(std::string_view id) { SDKManager::Instance().SetAFCustomId(id); }
void SDKLuaHelper::SetFireBaseUid(std::string_view uid) { SDKManager::Instance().SetFireBaseUid(uid); }
std::string SDKLuaHelper::GetAFId() { return SDKManager::Instance().GetAFId(); }
void SDKLuaHelper::GetFireBaseId(std::function<void(const std::string&)> callback) {
    // The callback is owned by this call, so it is moved on instead of copied.
    SDKManager::Instance().GetFireBaseId(std::move(callback));
}
void SDKLuaHelper::LogEvent(std::string_view eventName, int channel) { SDKManager::Instance().LogEvent(eventName, channel); }
void SDKLuaHelper::LogCustomPurchase(std::string_view cost, int channel) {
    SDKManager::Instance().LogCustomPurchase(cost, channel);
}
void SDKLuaHelper::LogPurchase(std::string_view cost, std::string_view itemId, int channel) {
    SDKManager::Instance().LogPurchase(cost, itemId, channel);
}
bool SDKLuaHelper::LoginGoogleEmail(LoginSuccess onLoginSuccess) {
    return SDKManager::Instance().LoginGoogleEmail(std::move(onLoginSuccess));
}

}  // namespace horde::platform
