#pragma once
// The platform services as the scripts see them, under Core:
//   Core.SDKLuaHelper     SetGameUid, SetAFCustomId, SetFireBaseUid, GetAFId, GetFireBaseId(cb),
//                         LogEvent(name, channel), LogCustomPurchase(cost, channel),
//                         LogPurchase(cost, itemId, channel), LoginGoogleEmail(cb(userId, idToken))
//   Core.PlatformUtils    the build flags and the platform key
//   Core.AdMobManager     ShowAd(adTag, isJump); PlayAdResult
//   Core.SettingProxy     Instance:GetPublicInt(name[, default]), SetPublicInt(name, v), ...
//   Core.PlatformID, Core.LoginPlatform, Core.AnalyticsChannel
// Call once for each new script environment, before the scripts run.
namespace horde::lua {
class LuaEnv;
}

namespace horde::platform {

void RegisterPlatformBindings(lua::LuaEnv& env);
void RegisterSettingBindings(lua::LuaEnv& env);

}  // namespace horde::platform
