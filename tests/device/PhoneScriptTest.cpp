#include "device/PhoneScript.h"

#include <gtest/gtest.h>

#include "device/Phone.h"

using namespace horde::device;

TEST(PhoneScript, CommandsScriptTheServices) {
    Phone phone;
    std::string error = ApplyPhoneScript(phone, R"(
        # the player has no Google account on this phone
        signin.account none
        activity.SDKInit held; activity.SDKPay fail java.lang.IllegalStateException: not connected
        ads.load fail No fill.
        device.versionCode 305
        device.model Pixel 9 Pro
        store.product kzgp_9 US$19.99
        activity.platform 2
    )");
    ASSERT_EQ(error, "");
    std::vector<SignInTask> tasks;
    phone.signIn.SignIn([&](SignInTask t) { tasks.push_back(t); });
    ASSERT_TRUE(phone.signIn.WaitIdle());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_TRUE(tasks[0].IsCanceled());

    EXPECT_EQ(phone.activity.Call("SDKPay", {std::string("{}")}).error, "java.lang.IllegalStateException: not connected");
    phone.activity.Call("SDKInit");
    EXPECT_EQ(phone.activity.HeldCount("SDKInit"), 1u);
    EXPECT_EQ(phone.info.Facts().versionCode, "305");
    EXPECT_EQ(phone.info.Facts().deviceModel, "Pixel 9 Pro");
    EXPECT_NE(phone.activity.billing().PriceListText().find("kzgp_9:US$19.99"), std::string::npos);

    std::optional<AdError> loadError;
    phone.ads.LoadRewardedAd("u", {}, [&](auto, std::optional<AdError> e) { loadError = e; });
    ASSERT_TRUE(phone.ads.WaitIdle());
    ASSERT_TRUE(loadError);
    EXPECT_EQ(loadError->message, "No fill.");
}

TEST(PhoneScript, BadCommandsNameTheirLine) {
    Phone phone;
    struct Case {
        const char* script;
        const char* error;
    };
    for (auto [script, expected] : std::initializer_list<Case>{
             {"ads.load fill\nnothing here", "line 2: expected <service>.<name>, got 'nothing'"},
             {"phone.SDKInit now", "line 1: unknown service 'phone'"},
             {"activity.SDKInit after -1", "line 1: after needs seconds >= 0, got '-1'"},
             {"activity.platform 7", "line 1: cannot apply 'activity.platform 7'"},
             {"signin.next maybe", "line 1: cannot apply 'signin.next maybe'"},
             // Broken UTF-8 would only fail later, inside the phone's JSON, as an exception.
             {"ads.load fill\nstore.next fail \xff\xfe", "line 2: the command is not valid UTF-8"},
             {"device.model Pixel \xc3", "line 1: the command is not valid UTF-8"},
             {"signin.account a@b.c 7 \xed\xa0\x80", "line 1: the command is not valid UTF-8"}}) {
        EXPECT_EQ(ApplyPhoneScript(phone, script), expected) << script;
    }
}
