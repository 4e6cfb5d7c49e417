/*
 * Publishes the platform's static helpers and enums to one script environment. Each registration
 * pairs a script-side name with the native function or value behind it, so the strings are the
 * contract with the scripts and the native names can change without them. The helpers are static
 * and need no object; the settings, which do, are added by RegisterSettingBindings at the end of
 * the same call.
 */
#include "platform/lua/PlatformBindings.h"

#include "engine/lua/LuaClass.h"
#include "platform/PlatformUtils.h"
#include "platform/SDKLuaHelper.h"
#include "platform/ads/AdMobManager.h"
#include "platform/sdk/PlatformTypes.h"

namespace horde::platform {

namespace BaseCore = platform::sdk;

void RegisterPlatformBindings(lua::LuaEnv& env) {
    // A misspelt or missing string here does not fail the build; it shows only when a script uses
    // the name.
    lua::LuaClass<SDKLuaHelper>(env, "SDKLuaHelper")
        .StaticMethod("SetGameUid", &SDKLuaHelper::SetGameUid)
        .StaticMethod("SetAFCustomId", &SDKLuaHelper::SetAFCustomId)
        .StaticMethod("SetFireBaseUid", &SDKLuaHelper::SetFireBaseUid)
        .StaticMethod("GetAFId", &SDKLuaHelper::GetAFId)
        .StaticMethod("GetFireBaseId", &SDKLuaHelper::GetFireBaseId)
        .StaticMethod("LogEvent", &SDKLuaHelper::LogEvent)
        .StaticMethod("LogCustomPurchase", &SDKLuaHelper::LogCustomPurchase)
        .StaticMethod("LogPurchase", &SDKLuaHelper::LogPurchase)
        .StaticMethod("LoginGoogleEmail", &SDKLuaHelper::LoginGoogleEmail);

    // These queries are bound one by one, so a new one in PlatformUtils stays invisible to the
    // scripts until it gets its own entry.
    lua::LuaClass<PlatformUtils>(env, "PlatformUtils")
        .StaticMethod("IsPublishMode", &PlatformUtils::IsPublishMode)
        .StaticMethod("IsAndroidPlatform", &PlatformUtils::IsAndroidPlatform)
        .StaticMethod("IsAndroidBigPackage", &PlatformUtils::IsAndroidBigPackage)
        .StaticMethod("IsAndroidSmallPackage", &PlatformUtils::IsAndroidSmallPackage)
        .StaticMethod("IsIOSPlatform", &PlatformUtils::IsIOSPlatform)
        .StaticMethod("IsEditor", &PlatformUtils::IsEditor)
        .StaticMethod("IsWinEditor", &PlatformUtils::IsWinEditor)
        .StaticMethod("IsOnlineTest", &PlatformUtils::IsOnlineTest)
        .StaticMethod("GetPlatformKey", &PlatformUtils::GetPlatformKey)
        .StaticMethod("GetPlatformKey_Global", &PlatformUtils::GetPlatformKey_Global)
        .StaticMethod("IsGooglePayMarket", &PlatformUtils::IsGooglePayMarket);

    using Result = AdMobManager::PlayAdResult;
    // PlayAdResult is registered through the class and so belongs to AdMobManager, unlike the
    // enums below, which stand on their own.
    lua::LuaClass<AdMobManager>(env, "AdMobManager")
        .StaticMethod("ShowAd", &AdMobManager::ShowAd)
        .Enum<Result>("PlayAdResult", {{"Complete", Result::Complete},
                                       {"Break", Result::Break},
                                       {"PlayError", Result::PlayError},
                                       {"NoInit", Result::NoInit},
                                       {"NoCache", Result::NoCache},
                                       {"ToPlayError", Result::ToPlayError}});

    // The spelling "UnKnown", with its capital K, is what scripts have to write.
    lua::LuaEnum<BaseCore::PlatformID>(env, "PlatformID", {{"UnKnown", BaseCore::PlatformID::UnKnown},
                                                           {"Google", BaseCore::PlatformID::Google},
                                                           {"AppStore", BaseCore::PlatformID::AppStore}});
    using LP = BaseCore::LoginPlatform;
    // The values are taken from the native enumerators, so reordering those cannot put the script
    // table out of step; a new enumerator still has to be listed by hand.
    lua::LuaEnum<LP>(env, "LoginPlatform", {{"Default", LP::Default},
                                            {"GooglePlay", LP::GooglePlay},
                                            {"FaceBook", LP::FaceBook},
                                            {"AppStore", LP::AppStore},
                                            {"GoogleEmail", LP::GoogleEmail}});
    // AnalyticsChannel is a namespace of values and not an enum type, hence the int. Scripts pass
    // these as the channel argument of the logging calls.
    lua::LuaEnum<int>(env, "AnalyticsChannel", {{"Social", BaseCore::AnalyticsChannel::Social},
                                                {"Analytics", BaseCore::AnalyticsChannel::Analytics},
                                                {"Attribution", BaseCore::AnalyticsChannel::Attribution},
                                                {"All", BaseCore::AnalyticsChannel::All}});
    // Chained from here so that a caller sets up a new environment with a single call.
    RegisterSettingBindings(env);
}

}  // namespace horde::platform
