/*
 * Runs Lua snippets against the tables the platform registers and checks the values that come
 * back, the preferences they change and the errors they raise. Scripts hand results over through a
 * global string, joined with commas, which the test reads and compares as a whole. Preferences
 * written by a script are visible at once through the C++ store, so both sides are checked against
 * the same data.
 */
#include "PlatformFixture.h"

namespace horde::platform::testing {
namespace {

using ScriptBindings = PlatformFixture;

TEST_F(ScriptBindings, SettingsFromTheScripts) {
    env.DoString(R"(
        local S = Core.SettingProxy.Instance
        S:SetPublicInt('level', 5)
        S:SetPublicBool('music', true)
        S:SetPublicFloat('volume', 0.5)
        S:SetPublicString('name', '勇者')
        results = table.concat({
            tostring(S:GetPublicInt('level')), tostring(S:GetPublicInt('missing')), tostring(S:GetPublicInt('missing', 9)),
            tostring(S:GetPublicBool('level')), tostring(S:GetPublicBool('missing', true)),
            tostring(S:GetPublicFloat('volume')), S:GetPublicString('name'), S:GetPublicString('missing', 'd'),
            tostring(S:HasPublicSetting('name')), tostring(S:Save())}, ',')
        S:RemovePublicSetting('name')
    )");
    // A missing key gives 0, or the default if one is passed (9, true, d). Reading the integer 5
    // as a boolean gives true.
    EXPECT_EQ(env.GetGlobal<std::string>("results"), "5,0,9,true,true,0.5,勇者,d,true,true");
    EXPECT_FALSE(engine::Prefs::Current()->HasKey("name"));

    engine::Prefs::Current()->SetString("KZ_PURCHASE_KEY", "googleplay|#|A1");
    env.DoString("Core.SettingProxy.Instance:RemoveAllSettings()");
    // Removing all settings spares the purchase key, while level, music and volume are gone.
    EXPECT_EQ(engine::Prefs::Current()->Keys(), std::vector<std::string>{"KZ_PURCHASE_KEY"});
}

TEST_F(ScriptBindings, EnumsAndFlags) {
    // Lua's table.concat takes just strings and numbers, so the enum values must reach scripts as
    // plain numbers; the booleans go through tostring for the same reason.
    env.DoString(R"(
        values = table.concat({Core.PlatformID.Google, Core.PlatformID.AppStore, Core.LoginPlatform.GoogleEmail,
                               Core.AnalyticsChannel.Analytics, Core.AdMobManager.PlayAdResult.NoCache,
                               tostring(Core.PlatformUtils.IsAndroidBigPackage()),
                               tostring(Core.PlatformUtils.IsAndroidSmallPackage()),
                               tostring(Core.PlatformUtils.IsIOSPlatform())}, ',')
    )");
    EXPECT_EQ(env.GetGlobal<std::string>("values"), "1,2,4,2,4,true,false,false");
}

TEST_F(ScriptBindings, WrongArgumentsAreScriptErrors) {
    EXPECT_THROW(env.DoString("Core.SDKLuaHelper.LogEvent('x', 'not a channel')"), lua::LuaException);
    EXPECT_THROW(env.DoString("Core.SettingProxy.Instance:SetPublicInt('k', 1.5)"), lua::LuaException);
    // The fraction is refused before anything is stored, not rounded to 1 or 2.
    EXPECT_FALSE(engine::Prefs::Current()->HasKey("k"));
}

}  // namespace
}  // namespace horde::platform::testing
