/*
 * Exercises the bridge between the game and the phone's native activity in both directions: calls
 * going out, and messages coming back by name with JSON data. Creating the bridge registers its
 * listener and asks the phone to initialise, so prepared answers must be in place before Sdk() is
 * first called. Messages arrive on another thread and wait until a timer pass handles them on the
 * main thread, which is why the tests step a frame between a message and its effect. Calls out
 * return their success or error to the caller directly, while a purchase's result comes back later
 * as a message.
 */
#include "platform/sdk/SDKManager.h"

#include <thread>

#include "PlatformFixture.h"
#include "platform/PlatformUtils.h"
#include "platform/sdk/SDKForAndroid.h"
#include "shell/KZJsonUtils.h"

namespace horde::platform::testing {
namespace {

using platform::sdk::ManagedThreadId;
using platform::sdk::PlatformID;

using BridgeTest = PlatformFixture;

TEST_F(BridgeTest, InitArrivesOnAnotherThreadAndTakesEffectAtTheNextTimerPass) {
    // The answer is held before Sdk() because building the bridge already sends SDKInit.
    phone->activity.SetAnswer("SDKInit", device::Answer::Held());
    SDKManager& sdk = Sdk();
    // The listener has to be registered before SDKInit is sent, or the answer could arrive with
    // nobody to receive it.
    EXPECT_EQ(phone->activity.calls().Methods(), (std::vector<std::string>{"SDKAddListener", "SDKInit"}));
    EXPECT_TRUE(phone->activity.HasListener());

    phone->activity.ReleaseHeld();
    ASSERT_TRUE(phone->WaitIdle());  // the message is in; it has not been handled
    EXPECT_FALSE(sdk.sdk->CheckIsInitSDK());
    EXPECT_EQ(sdk.GetPlatform(), PlatformID::UnKnown);

    Frame();
    EXPECT_TRUE(sdk.sdk->CheckIsInitSDK());
    EXPECT_EQ(sdk.GetPlatform(), PlatformID::Google);
    EXPECT_TRUE(sdk.IsGooglePlatform());
    EXPECT_TRUE(log.Contains("GetPlatformId: 1---"));
    // The thread id logged by the handler equals this thread's, so the message was handled here
    // and not where it arrived.
    EXPECT_TRUE(log.Contains("Thread.CurrentThread.ManagedThreadId = " + std::to_string(ManagedThreadId())));
}

TEST_F(BridgeTest, InitMessagesSetThePlatformOnlyWhenItIsANumber) {
    SDKManager& sdk = InitialisedSdk();
    struct Case {
        const char* data;
        int32_t platform;
    };
    // The cases share one bridge, so each starts from the platform the one before left. "2" sets 2
    // and "x" leaves it; the plain number 1 sets 1, and 1.5, a value beyond 32 bits, a missing
    // field and broken JSON all leave that 1. Blanks around a number are ignored, and an empty
    // string counts as 0 rather than as an error.
    for (const auto& c : std::vector<Case>{{R"({"platform":"2"})", 2},
                                           {R"({"platform":"x"})", 2},
                                           {R"({"platform":1})", 1},
                                           {R"({"platform":1.5})", 1},
                                           {R"({"platform":"99999999999"})", 1},
                                           {R"({"other":3})", 1},
                                           {"not json", 1},
                                           {R"({"platform":" 2 "})", 2},
                                           {R"({"platform":""})", 0}}) {
        phone->activity.SendToGame("OnSDKInit", c.data);
        Frame();
        EXPECT_EQ(sdk.sdk->GetPlatformId(), c.platform) << c.data;
    }
}

TEST_F(BridgeTest, PayBeforeInitSendsNothingAndSaysSo) {
    // With an answer that never comes, the bridge stays uninitialised however many frames pass.
    phone->activity.SetAnswer("SDKInit", device::Answer::Never());
    SDKManager& sdk = Sdk();
    Frame();
    auto r = sdk.SDKPay(R"({"skuId":"kzgp_1","selfOrderId":"o1"})");
    EXPECT_FALSE(r.ok);
    // A refused payment must not raise the flag, since no result would follow to lower it.
    EXPECT_FALSE(sdk.isCallingNativeSDK);
    EXPECT_FALSE(sdk.ConsumeCallback("GPA.1", 0).ok);
    EXPECT_EQ(phone->activity.calls().Count("SDKPay"), 0u);
    EXPECT_EQ(phone->activity.calls().Count("ConsumeCallback"), 0u);
}

TEST_F(BridgeTest, APurchaseResultReachesThePaymentHandlerOnTheMainThread) {
    SDKManager& sdk = InitialisedSdk();
    std::vector<std::string> results, priceLists;
    // Written by the handler, to be compared with the test's own thread.
    std::thread::id handledOn;
    sdk.SetPaymentHandlers({.onSDKPay = [&](const std::string& json) {
                                results.push_back(json);
                                handledOn = std::this_thread::get_id();
                            },
                            .onCallPayInfo = [&](const std::string& list) { priceLists.push_back(list); }});
    ASSERT_TRUE(sdk.SDKPay(R"({"skuId":"kzgp_1","selfOrderId":"o1"})").ok);
    // The flag stays up from the accepted call until the result has been handled, not merely until
    // it has arrived.
    EXPECT_TRUE(sdk.isCallingNativeSDK);
    ASSERT_TRUE(phone->WaitIdle());
    // WaitIdle() lets the message in but runs no timer pass, so the handler has not been called
    // yet.
    EXPECT_TRUE(results.empty());
    Frame();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_FALSE(sdk.isCallingNativeSDK);
    // The request spells the field selfOrderId and the result selfOrderID; JSON keys are
    // case-sensitive, so the two can't be swapped.
    EXPECT_EQ(KZJsonUtils::JStr2JObject(results[0])["selfOrderID"], "o1");

    ASSERT_TRUE(sdk.InitPay().ok);
    Frame();
    // The list starts with the currency and a bar, followed by id:price pairs separated by
    // semicolons.
    EXPECT_EQ(priceLists, std::vector<std::string>{"USD|kzgp_1:US$0.99;kzgp_2:US$4.99;kzgp_3:US$9.99"});
    EXPECT_EQ(phone->activity.calls().Count("InitGooglePay"), 1u);

    // Consuming goes by the store's order id from the result, not by the game's own order id.
    std::string orderId = KZJsonUtils::JStr2JObject(results[0])["orderId"];
    EXPECT_TRUE(sdk.ConsumeCallback(orderId, 0).ok);
    EXPECT_TRUE(phone->activity.billing().Purchases().at(0).consumed);
}

TEST_F(BridgeTest, AFailedNativeCallIsReportedToItsCaller) {
    SDKManager& sdk = InitialisedSdk();
    phone->activity.FailOn("SDKPay", "java.lang.IllegalStateException: billing client not ready");
    auto r = sdk.SDKPay(R"({"skuId":"kzgp_1","selfOrderId":"o1"})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "java.lang.IllegalStateException: billing client not ready");
    // The call failed on the native side after the bridge was ready, and the flag still has to be
    // down so that a next payment is not taken for one in progress.
    EXPECT_FALSE(sdk.isCallingNativeSDK);
    EXPECT_TRUE(log.Contains("java.lang.IllegalStateException: billing client not ready"));

    phone->activity.FailOn("SDKGetDataFromNative", "java.lang.RuntimeException: gone");
    // The plain getter turns a failure into an empty string, so a caller who must tell the two
    // apart uses the Try form.
    EXPECT_EQ(sdk.GetDataFromNative("PM_GetChannel", ""), "");
    EXPECT_FALSE(sdk.TryGetDataFromNative("PM_GetChannel", "").ok);

    phone->activity.FailOn("com.utils.SysInfoUtils.GetMemoryInfo", "java.lang.SecurityException: denied");
    EXPECT_FALSE(sdk.sdk->GetMemoryInfo().ok);
    EXPECT_TRUE(log.Contains("Android GetMemoryInfo: java.lang.SecurityException: denied"));
}

TEST_F(BridgeTest, WithoutAnActivityEveryCallFailsQuietly) {
    // The phone is removed before the bridge is built, so the bridge never has an activity to
    // call.
    device::Phone::Install(nullptr);
    SDKManager& sdk = Sdk();
    // Cleared after construction, so the empty-log check below covers the calls alone.
    log.Clear();
    EXPECT_FALSE(sdk.SetGameUid("u").ok);
    EXPECT_FALSE(sdk.InitPay().ok);
    EXPECT_FALSE(sdk.sdk->GetMemoryInfo().ok);
    EXPECT_EQ(sdk.GetChannel(), "");
    EXPECT_TRUE(log.Lines().empty());
    // The fixture still owns the phone object after it was uninstalled, which is why its record
    // can be read here.
    EXPECT_EQ(phone->activity.calls().All().size(), 0u);
}

TEST_F(BridgeTest, NativeDataAndLocalPrices) {
    SDKManager& sdk = InitialisedSdk();
    phone->info.SetVersionCode("47");
    EXPECT_EQ(sdk.GetDataFromNative("PM_getVersionCode", ""), "47");
    EXPECT_EQ(sdk.GetChannel(), "market_global");
    EXPECT_TRUE(PlatformUtils::IsGooglePayMarket());
    EXPECT_EQ(PlatformUtils::GetPlatformKey_Global(), "market_global");
    EXPECT_EQ(sdk.sdk->GetPackageName().value, "com.horde.game");

    // An empty product id gives "0", while a product with no stored price gives an empty string.
    EXPECT_EQ(sdk.GetPayLocalPrice(""), "0");
    EXPECT_EQ(sdk.GetPayLocalPrice("kzgp_1"), "");
    // Prices are read from the preferences under the product id itself. The currency has one key
    // for all products, although the getter takes a product id.
    engine::Prefs::Current()->SetString("kzgp_1", "1,09 €");
    engine::Prefs::Current()->SetString("kz_currency_code", "EUR");
    EXPECT_EQ(sdk.GetPayLocalPrice("kzgp_1"), "1,09 €");
    EXPECT_EQ(sdk.GetPayCurrencyCode("kzgp_1"), "EUR");

    ASSERT_TRUE(sdk.SendDataToNative("GAME_SetVibrator", "120").ok);
    // The value is sent as text and reaches the vibrator as the number 120.
    EXPECT_EQ(phone->activity.Vibrations(), std::vector<int>{120});
    ASSERT_TRUE(sdk.SetGameUid("uid-7").ok);
    EXPECT_EQ(phone->activity.calls().Of("SetGameUid").at(0).args, std::vector<std::string>{"uid-7"});
}

TEST_F(BridgeTest, QuestionsAreAnsweredWithNullAndOtherMessagesOnlyLogAPlatform) {
    InitialisedSdk();
    // A question needs its answer at once, so no frame is stepped before checking it.
    EXPECT_EQ(phone->activity.AskGame("GetUserLevel", ""), std::nullopt);
    EXPECT_TRUE(log.Contains("原生获取游戏相关方法，GetUserLevel未实现，请检查补齐 ~"));

    log.Clear();
    phone->activity.SendToGame("OnTestMessage", R"({"platform":"7"})");
    phone->activity.SendToGame("onQuerySKUFail", "{}");
    phone->activity.SendToGame("Whatever", "not json");
    Frame();
    std::vector<engine::LogLine> errors;
    for (const auto& l : log.Lines())
        if (l.type == engine::LogType::Error) errors.push_back(l);
    // Of the three messages just the first logs at error level, and its text is the bare platform
    // value. The unreadable one is reported too, but at another level.
    EXPECT_EQ(errors, (std::vector<engine::LogLine>{{engine::LogType::Error, "7"}}));
}

TEST_F(BridgeTest, MalformedAndUnknownMessagesGetOneBoundedLineEach) {
    SDKManager& sdk = InitialisedSdk();
    // Far longer than the permitted line, and used once as data and once as a message name,
    // because both end up in the log text.
    const std::string flood(100000, 'x');
    struct Case {
        std::string name, data;
        std::string line;  // the start of its one line
    };
    for (const Case& c : std::vector<Case>{
             {"OnSDKInit", "not json", "SDK message OnSDKInit dropped ("},
             {"OnSDKInit", R"({"platform":"x"})", "SDK message OnSDKInit dropped ("},
             {"onCallPayInfo", "{}", "SDK message onCallPayInfo dropped ("},
             {"Whatever", "not json", "SDK message Whatever dropped ("},
             {"Whatever", R"({"a":1})", R"(SDK message Whatever is unknown and ignored: {"a":1})"},
             {"OnSDKInit", "{" + flood, "SDK message OnSDKInit dropped ("},
             {flood, "{}", "SDK message xxx"},
         }) {
        log.Clear();
        phone->activity.SendToGame(c.name, c.data);
        Frame();
        std::vector<std::string> said;
        // Ordinary log lines are left out; the limit of one line per message applies to the levels
        // above them.
        for (const auto& l : log.Lines())
            if (l.type != engine::LogType::Log) said.push_back(l.text);
        ASSERT_EQ(said.size(), 1u) << c.name.substr(0, 20) << " " << c.data.substr(0, 20);
        EXPECT_TRUE(said[0].starts_with(c.line)) << said[0];
        EXPECT_LT(said[0].size(), 1024u) << "the text is cut to a bounded length";
    }
    // None of the refused messages changed the platform set at initialisation.
    EXPECT_EQ(sdk.sdk->GetPlatformId(), 1);
}

TEST_F(BridgeTest, AMessageForABridgeThatIsGoneIsDropped) {
    phone->activity.SetAnswer("SDKInit", device::Answer::Held());
    Sdk();
    // The bridge goes while its answer is still held, so the message released next belongs to a
    // bridge that no longer exists.
    SDKManager::DestroyInstanceForTests();
    phone->activity.ReleaseHeld();
    Frame();  // nothing to reach, nothing to crash
    EXPECT_TRUE(log.Contains("SDK message OnSDKInit arrived after the bridge was gone; dropped"));
    // A new bridge is not reached by the old one's message.
    phone->activity.SetAnswer("SDKInit", device::Answer::Never());
    // This bridge's own SDKInit is never answered, so being initialised could come only from the
    // old message.
    SDKManager& fresh = Sdk();
    Frame();
    EXPECT_FALSE(fresh.sdk->CheckIsInitSDK());
}

}  // namespace
}  // namespace horde::platform::testing
