/*
 * Drives rewarded ads from script calls through the manager to a fake ad network and checks the
 * events that come back to the script. Network answers are queued beforehand and reach the script
 * when a frame is run, so each test alternates between acting, running frames and taking events.
 * The last number of onAdResult tells the outcome: 0 watched, 2 failed to open, 3 not initialised,
 * 4 nothing to show.
 */
#include "platform/ads/AdMobManager.h"

#include "PlatformFixture.h"

namespace horde::platform::testing {
namespace {

class AdsTest : public PlatformFixture {
protected:
    // The bridge and analytics ready, the ad SDK initialised and its first load answered.
    void Start() {
        SDKManager& sdk = InitialisedSdk();
        sdk.FirebaseInit();
        AdMobManager::Init();
        Frames(2);
        EXPECT_TRUE(AdMobManager::IsInitSuccess());
    }
    // The tag is pasted into Lua source between single quotes, so it must not contain a quote or a
    // backslash.
    void ShowFromScript(const std::string& tag, bool isJump = false) {
        env.DoString("Core.AdMobManager.ShowAd('" + tag + "', " + (isJump ? "true" : "false") + ")");
    }
    size_t Loads() const { return phone->ads.calls().Count("LoadRewardedAd"); }
    size_t AnalyticsCount(const std::string& name) {
        // Held in a local so that begin and end come from the same container.
        auto names = phone->analytics.EventNames();
        return size_t(std::count(names.begin(), names.end(), name));
    }
};

TEST_F(AdsTest, ShowingBeforeInitialisationReportsNoInit) {
    InitialisedSdk();
    ShowFromScript("shop");
    EXPECT_EQ(TakeEvents(), "onAdOpenFail,0,shop|onAdResult,0,shop,3");
    EXPECT_TRUE(log.Contains("AD_UnInit"));
    EXPECT_EQ(phone->attribution.EventNames(), std::vector<std::string>{"rvads_request_AD_UnInit"});
    EXPECT_EQ(Loads(), 0u);
}

TEST_F(AdsTest, ASkippedAdOnlyOpensAndCloses) {
    ShowFromScript("revive", true);  // no SDK needed at all
    EXPECT_EQ(TakeEvents(), "onAdFullScreenContentOpened,0,revive|onAdFullScreenContentClosed,0,revive");
    Start();
    ShowFromScript("revive", true);
    Frames(2);
    EXPECT_EQ(TakeEvents(), "onAdFullScreenContentOpened,0,revive|onAdFullScreenContentClosed,0,revive");
    // Stays at zero even after initialisation: a skipped ad reports its two events without asking
    // the network to show anything.
    EXPECT_EQ(phone->ads.calls().Count("Show"), 0u);
}

TEST_F(AdsTest, AWatchedAdReportsEveryStageThenTheNextAdLoads) {
    Settings().adUnitId = "unit/rewarded-42";
    Start();
    ASSERT_TRUE(AdMobManager::HasLoadedAd());
    EXPECT_EQ(phone->ads.calls().Of("LoadRewardedAd").at(0).args, std::vector<std::string>{"unit/rewarded-42"});
    EXPECT_TRUE(phone->ads.calls().Count("SetMainThreadDispatcher") == 1u);

    ShowFromScript("coins");
    EXPECT_EQ(TakeEvents(), "");  // the show's events come later, on the main thread
    Frame();
    EXPECT_EQ(TakeEvents(),
              "onAdFullScreenContentOpened,0,coins|onAdImpressionRecorded,0,coins|onAdPaid,0,coins|"
              "onAdFullScreenContentClosed,0,coins|onAdResult,0,coins,0");
    EXPECT_EQ(AnalyticsCount("rvads_request"), 1u);
    EXPECT_TRUE(log.Contains("Rewarded ad paid 12500 USD."));
    EXPECT_TRUE(log.Contains("Rewarded ad full screen content closed."));
    EXPECT_EQ(Loads(), 2u);  // closing started the next load
    Frame();
    EXPECT_TRUE(AdMobManager::HasLoadedAd());
    // The shown ad must have been released by now; with its successor loaded, two would otherwise
    // be alive.
    EXPECT_EQ(phone->ads.LiveAdCount(), 1u);

    // Scripts the next show only. A click adds one event, between the impression and the payment.
    phone->ads.QueueShow({device::AdNetwork::ShowKind::Clicked});
    ShowFromScript("again");
    Frame();
    EXPECT_EQ(TakeEvents(),
              "onAdFullScreenContentOpened,0,again|onAdImpressionRecorded,0,again|onAdClicked,0,again|"
              "onAdPaid,0,again|onAdFullScreenContentClosed,0,again|onAdResult,0,again,0");
    EXPECT_EQ(AnalyticsCount("clicks_rvads"), 1u);
}

TEST_F(AdsTest, ThreeFailedLoadsRetryTwiceThenStop) {
    // Four failures are queued though only three loads are expected, so it is the retry limit that
    // stops the loading and not a fake that ran out of failures.
    for (int i = 0; i < 4; ++i) phone->ads.QueueLoad("No fill.");
    Start();
    Frames(5);
    EXPECT_EQ(Loads(), 3u);
    EXPECT_EQ(AdMobManager::LoadAdFailNum(), 3);
    EXPECT_EQ(log.Count("Rewarded ad failed to load an ad with error : No fill."), 3u);
    for (const char* tag : {"a", "b"}) {
        ShowFromScript(tag);
        Frames(2);
        EXPECT_EQ(TakeEvents(), std::string("onAdOpenFail,0,") + tag + "|onAdResult,0," + tag + ",4");
    }
    // Still one load and two retries: asking for a show after giving up doesn't start another
    // load.
    EXPECT_EQ(Loads(), 3u);
    EXPECT_EQ(AnalyticsCount("rvads_request_AD_CANNOT_SHOW"), 2u);
    EXPECT_TRUE(log.Contains("AD_CANNOT_SHOW"));
}

TEST_F(AdsTest, AShowThatFailsToOpenReportsAndReloads) {
    Start();
    phone->ads.QueueShow({device::AdNetwork::ShowKind::FailToOpen, "Ad is not ready."});
    ShowFromScript("chest");
    Frame();
    EXPECT_EQ(TakeEvents(), "onAdFullScreenContentFailed,0,chest|onAdResult,0,chest,2");
    EXPECT_TRUE(log.Contains("Rewarded ad failed to open full screen content with error : Ad is not ready."));
    EXPECT_EQ(Loads(), 2u);
}

TEST_F(AdsTest, AnAdThatFailedToLoadBeforeAShowIsLoadedAgainAfterIt) {
    phone->ads.QueueLoad("No fill.");
    Start();
    Frames(2);
    EXPECT_EQ(Loads(), 2u);  // one failure, one retry that filled
    ShowFromScript("x");
    Frame();
    // The failed load, the retry that filled, and the one started when the show closed.
    EXPECT_EQ(Loads(), 3u);
    // The failure count isn't reset by a load that succeeds.
    EXPECT_EQ(AdMobManager::LoadAdFailNum(), 1);
}

TEST_F(AdsTest, AScriptErrorInOneReportDoesNotStopTheAdsLife) {
    Start();
    // Replaces the handler that records this event, so the closed event is missing from the list
    // and the test searches for the result instead of comparing the whole string.
    env.DoString("function CSCallLuaUtils:onAdFullScreenContentClosed(zero, tag) error('broken closed handler') end");
    ShowFromScript("coins");
    Frame();
    std::string events = TakeEvents();
    EXPECT_NE(events.find("onAdResult,0,coins,0"), std::string::npos) << events;
    // Lua puts the source position before the message, hence the substring match.
    EXPECT_TRUE(log.ContainsSubstring("broken closed handler"));
    EXPECT_EQ(Loads(), 2u);
}

}  // namespace
}  // namespace horde::platform::testing
