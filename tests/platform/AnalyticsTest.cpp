/*
 * Checks how one SDK manager spreads events, purchases and ids over three fake services: social,
 * attribution and analytics. A channel argument selects them by bits, 1 for social, 2 for
 * analytics and 4 for attribution, and a selected service that isn't ready is passed over.
 * Analytics becomes ready only after its dependency check has been answered and a frame has
 * brought that answer to the main thread, so tests run a frame between starting and checking. The
 * last tests go through the start-up component and the Lua facade.
 */
#include "PlatformFixture.h"
#include "platform/SdkHost.h"

namespace horde::platform::testing {
namespace {

class AnalyticsTest : public PlatformFixture {
protected:
    // The analytics SDK ready and the social SDK initialised, as after the start-up component.
    SDKManager& ReadySdk() {
        SDKManager& sdk = InitialisedSdk();
        sdk.FirebaseInit();
        phone->social.Init();
        // The analytics ready flag changes on the main thread, so it can't be checked before a
        // frame has run.
        Frame();
        EXPECT_TRUE(sdk._isFireBaseInit);
        EXPECT_TRUE(phone->social.IsInitialized());
        return sdk;
    }
    // The order is social, attribution, analytics, which differs from the bit order: channel 2
    // alone gives {0, 0, 1} and channel 4 alone gives {0, 1, 0}.
    struct Counts {
        size_t social, attribution, analytics;
        bool operator==(const Counts&) const = default;
    };
    Counts CountsOf(const std::string& name) {
        auto count = [&](const std::vector<std::string>& names) { return size_t(std::count(names.begin(), names.end(), name)); };
        return {count(phone->social.EventNames()), count(phone->attribution.EventNames()), count(phone->analytics.EventNames())};
    }
};

TEST_F(AnalyticsTest, EventsFanOutByChannelBits) {
    SDKManager& sdk = ReadySdk();
    struct Case {
        const char* name;
        int channel;
        Counts expected;
    };
    // Each case has its own event name, so counts don't add up across cases. Channel 3 is 1 + 2
    // and gives {1, 0, 1}, leaving attribution out.
    for (const auto& c : std::vector<Case>{{"all", 7, {1, 1, 1}},
                                           {"analytics", 2, {0, 0, 1}},
                                           {"social", 1, {1, 0, 0}},
                                           {"attribution", 4, {0, 1, 0}},
                                           {"none", 0, {0, 0, 0}},
                                           {"social+analytics", 3, {1, 0, 1}}}) {
        sdk.LogEvent(c.name, c.channel);
        EXPECT_EQ(CountsOf(c.name), c.expected) << c.name;
    }
    // Plain events carry no parameters and no amount; the purchase calls are the ones that fill
    // these in.
    EXPECT_EQ(phone->attribution.Events().back().values.size(), 0u);
    EXPECT_FALSE(phone->social.Events().back().value.has_value());
}

TEST_F(AnalyticsTest, NothingReachesTheAnalyticsSdkBeforeItIsReady) {
    // Holds the check's answer back until ReleaseHeld, which keeps the manager in its
    // not-yet-ready state through the frame below.
    phone->analytics.SetAnswer("CheckAndFixDependencies", device::Answer::Held());
    SDKManager& sdk = InitialisedSdk();
    sdk.FirebaseInit();
    Frame();
    sdk.LogEvent("rvads_request", 2);
    sdk.LogEvent("rvads_request", 7);
    // The channel 2 event reached nobody and the channel 7 event only attribution, hence a single
    // count in the middle.
    EXPECT_EQ(CountsOf("rvads_request"), (Counts{0, 1, 0}));  // the social SDK is not initialised either
    bool called = false;
    sdk.GetFireBaseId([&](const std::string&) { called = true; });

    // Lets the check finish in the background. WaitIdle returns once that work is done, but the
    // flag must still wait for the next frame.
    phone->analytics.ReleaseHeld();
    ASSERT_TRUE(phone->WaitIdle());
    EXPECT_FALSE(sdk._isFireBaseInit);  // the check's answer waits for the main thread
    Frame();
    EXPECT_TRUE(sdk._isFireBaseInit);
    // An id requested too early is dropped, not queued: the callback stays silent even after
    // analytics has become ready.
    EXPECT_FALSE(called);
}

TEST_F(AnalyticsTest, TheAnalyticsStartSetsUpCrashReportsWithTheDeviceId) {
    SDKManager& sdk = ReadySdk();
    EXPECT_TRUE(phone->analytics.AnalyticsCollectionEnabled());
    EXPECT_TRUE(phone->analytics.CrashCollectionEnabled());
    EXPECT_TRUE(phone->analytics.UncaughtExceptionsFatal());
    std::string deviceId = engine::Prefs::Current()->GetString("DEVICE_ID_CS");
    EXPECT_FALSE(deviceId.empty());
    // The id attached to crash reports is the same one that is stored in the preferences.
    EXPECT_EQ(phone->analytics.CrashCustomKeys().at("deviceId"), deviceId);
    EXPECT_EQ(phone->analytics.EventNames(), std::vector<std::string>{"FIREBASE_INIT"});

    sdk.SetFireBaseUid("uid-9");
    EXPECT_EQ(phone->analytics.CrashCustomKeys().at("uid"), "uid-9");
    std::string id;
    sdk.GetFireBaseId([&](const std::string& v) { id = v; });
    ASSERT_TRUE(phone->WaitIdle());
    EXPECT_EQ(id, "");  // arrives on the main thread
    Frame();
    EXPECT_EQ(id, "desktop-analytics-instance-0001");
}

TEST_F(AnalyticsTest, AnUnavailableOrFailedDependencyCheckLeavesItNotReady) {
    phone->analytics.SetDependencyStatus(device::DependencyStatus::UnavailableUpdateRequired);
    SDKManager& sdk = InitialisedSdk();
    sdk.FirebaseInit();
    Frame();
    EXPECT_FALSE(sdk._isFireBaseInit);

    // Calling FirebaseInit again repeats the check, so an earlier refusal doesn't block it. This
    // time the check throws instead of answering with a status.
    phone->analytics.FailOn("CheckAndFixDependencies", "dependency check crashed");
    sdk.FirebaseInit();
    Frame();
    EXPECT_FALSE(sdk._isFireBaseInit);
    EXPECT_TRUE(log.Contains("dependency check crashed"));
    // Not even the FIREBASE_INIT event may be sent while the check has not succeeded.
    EXPECT_TRUE(phone->analytics.EventNames().empty());
}

TEST_F(AnalyticsTest, PurchasesInEachSdk) {
    SDKManager& sdk = ReadySdk();
    sdk.LogPurchase("4.99", "gift_7", 7);
    // Social receives the cost as a float, while the other two keep the original text. Only
    // attribution is given the content id.
    EXPECT_EQ(phone->social.Events().back(), (device::SocialEvent{"fb_mobile_purchase", 4.99f, "USD"}));
    EXPECT_EQ(phone->attribution.Events().back(),
              (device::AttributionEvent{"af_purchase", {{"af_revenue", "4.99"}, {"af_currency", "USD"}, {"af_content_id", "gift_7"}}}));
    EXPECT_EQ(phone->analytics.Events().back(),
              (device::AnalyticsEvent{"purchase", {{"revenue", std::string("4.99")}, {"currency", std::string("USD")}}}));

    sdk.LogCustomPurchase("0.99", 7);
    // The custom purchase carries no currency in any of the three, and its event name is the same
    // everywhere.
    EXPECT_EQ(phone->social.Events().back(), (device::SocialEvent{"purchase_success", 0.99f, ""}));
    EXPECT_EQ(phone->attribution.Events().back(), (device::AttributionEvent{"purchase_success", {{"revenue", "0.99"}}}));
    EXPECT_EQ(phone->analytics.Events().back(), (device::AnalyticsEvent{"purchase_success", {{"revenue", std::string("0.99")}}}));

    // A cost that is no number cannot be a social amount; the other SDKs still hear of it.
    size_t social = phone->social.Events().size();
    sdk.LogPurchase("4,99", "gift_7", 7);
    EXPECT_EQ(phone->social.Events().size(), social);
    EXPECT_EQ(phone->attribution.Events().back().values.at("af_revenue"), "4,99");
    EXPECT_TRUE(log.Contains("purchase cost is not a number: '4,99'"));
}

TEST_F(AnalyticsTest, TheStartUpComponentStartsEveryService) {
    Sdk();
    world.CreateGameObject("SdkHost")->AddComponent<SdkHost>();
    Frames(3);
    EXPECT_TRUE(Sdk()._isFireBaseInit);
    EXPECT_TRUE(phone->social.IsInitialized());
    EXPECT_TRUE(AdMobManager::IsInitSuccess());
    EXPECT_TRUE(AdMobManager::HasLoadedAd());
    EXPECT_EQ(phone->activity.calls().Count("InitGooglePay"), 1u);
    // The component has moved its object out of the scene it was created in.
    EXPECT_EQ(world.Find("SdkHost")->sceneName(), "DontDestroyOnLoad");
}

TEST_F(AnalyticsTest, TheScriptFacade) {
    ReadySdk();
    // `afId` and `flags` are deliberately left global in the script so that the test can read them
    // back with GetGlobal; `record` feeds the list that TakeEvents returns.
    env.DoString(R"(
        local H = Core.SDKLuaHelper
        assert(H.SetGameUid('g1') == true)
        H.SetAFCustomId('af-user')
        H.SetFireBaseUid('fb-user')
        afId = H.GetAFId()
        H.LogEvent('lua_event', Core.AnalyticsChannel.All)
        H.LogPurchase('1.99', 'item', 4)
        H.LogCustomPurchase('2.99', 2)
        H.GetFireBaseId(function(id) record('firebaseId', id) end)
        flags = table.concat({tostring(Core.PlatformUtils.IsPublishMode()), tostring(Core.PlatformUtils.IsEditor()),
                              Core.PlatformUtils.GetPlatformKey()}, ',')
    )");
    // The id callback runs on the main thread, so its event is recorded only after this frame.
    Frame();
    EXPECT_EQ(env.GetGlobal<std::string>("afId"), phone->attribution.deviceId);
    EXPECT_EQ(phone->attribution.CustomerUserId(), "af-user");
    EXPECT_EQ(phone->analytics.CrashCustomKeys().at("uid"), "fb-user");
    EXPECT_EQ(CountsOf("lua_event"), (Counts{1, 1, 1}));
    // The purchase went out on channel 4 and the custom one on channel 2. Attribution therefore
    // still ends with the first, while analytics saw only the second.
    EXPECT_EQ(phone->attribution.EventNames().back(), "af_purchase");
    EXPECT_EQ(phone->analytics.EventNames().back(), "purchase_success");
    EXPECT_EQ(TakeEvents(), "firebaseId,desktop-analytics-instance-0001");
    EXPECT_EQ(env.GetGlobal<std::string>("flags"), "true,false,market_global");
}

}  // namespace
}  // namespace horde::platform::testing
