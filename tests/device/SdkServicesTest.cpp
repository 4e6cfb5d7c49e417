#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "device/Phone.h"
#include "engine/core/Debug.h"
#include "engine/core/MainThreadQueue.h"

using namespace horde::device;

namespace {
// Stands in for the game's main thread: the network's dispatcher posts here, the test drains.
struct AdsFixture : ::testing::Test {
    Phone phone;
    AdNetwork& ads = phone.ads;
    horde::engine::MainThreadQueue mainQueue;
    std::vector<std::string> seen;
    std::shared_ptr<RewardedAd> loaded;
    AdsFixture() {
        ads.SetMainThreadDispatcher([this](std::function<void()> fn) { mainQueue.Post(std::move(fn)); });
    }
    void Pump() {
        ASSERT_TRUE(ads.WaitIdle());
        mainQueue.Drain();
    }
    void Load() {
        ads.LoadRewardedAd(AdNetwork::kTestRewardedUnitId, {}, [this](std::shared_ptr<RewardedAd> ad, std::optional<AdError> e) {
            seen.push_back(e ? "load failed: " + e->message : "loaded");
            loaded = ad;
        });
        Pump();
    }
    RewardedAdEvents Recorder() {
        return {.onAdPaid = [this](AdValue v) { seen.push_back("paid " + std::to_string(v.value) + " " + v.currencyCode); },
                .onAdImpressionRecorded = [this] { seen.push_back("impression"); },
                .onAdClicked = [this] { seen.push_back("clicked"); },
                .onAdFullScreenContentOpened = [this] { seen.push_back("opened"); },
                .onAdFullScreenContentClosed = [this] { seen.push_back("closed"); },
                .onAdFullScreenContentFailed = [this](AdError e) { seen.push_back("failed: " + e.message); }};
    }
};
}  // namespace

TEST_F(AdsFixture, InitialiseLoadAndWatchOnTheMainThread) {
    bool init = false;
    ads.Initialize([&](InitializationStatus s) { init = s.adapterReady.at("desktop"); });
    ASSERT_TRUE(ads.WaitIdle());
    EXPECT_FALSE(init);  // not before the main thread drains
    mainQueue.Drain();
    EXPECT_TRUE(init);

    Load();
    ASSERT_TRUE(loaded && loaded->CanShowAd());
    loaded->SetEvents(Recorder());
    bool rewarded = false;
    ads.QueueShow({AdNetwork::ShowKind::Clicked});
    loaded->Show([&](Reward) { rewarded = true; });
    EXPECT_FALSE(loaded->CanShowAd());
    Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "opened", "impression", "clicked", "paid 12500 USD", "closed"}));
    EXPECT_TRUE(rewarded);

    seen.clear();
    loaded->Show(nullptr);  // a shown ad cannot be shown again
    Pump();
    EXPECT_EQ(seen, std::vector<std::string>{"failed: The ad has already been shown."});
}

TEST_F(AdsFixture, FailedLoadsFailedShowsAndDestroyedAds) {
    ads.QueueLoad("No fill.");
    Load();
    EXPECT_EQ(loaded, nullptr);
    ads.LoadRewardedAd("", {}, [this](auto, auto e) { seen.push_back(e ? e->message : "loaded"); });
    Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"load failed: No fill.", "Invalid ad unit id."}));

    seen.clear();
    Load();
    loaded->SetEvents(Recorder());
    ads.FailOn("Show", "Ad failed to show.");
    loaded->Show(nullptr);
    Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "failed: Ad failed to show."}));
    ads.ClearFailure("Show");

    seen.clear();
    Load();
    EXPECT_EQ(ads.LiveAdCount(), 1u);  // the earlier ad was released with its last reference
    loaded->SetEvents(Recorder());
    ads.SetAnswer("Show", Answer::Held());
    loaded->Show(nullptr);
    loaded->Destroy();
    ads.ReleaseHeld();
    Pump();
    EXPECT_EQ(seen, std::vector<std::string>{"loaded"});  // a destroyed ad reports nothing
    EXPECT_EQ(ads.LiveAdCount(), 0u);
}

TEST(SignInService, SilentNeedsAnEarlierSignInAndSignOutEndsIt) {
    Phone phone;
    SignInService& s = phone.signIn;
    std::vector<SignInTask> tasks;
    std::mutex m;
    auto record = [&](SignInTask t) {
        std::lock_guard lock(m);
        tasks.push_back(std::move(t));
    };
    s.SetConfiguration({.webClientId = "web-client", .requestIdToken = true});
    s.SignInSilently(record);
    s.SignIn(record);
    s.SignInSilently(record);
    s.SignOut();
    s.SignInSilently(record);
    ASSERT_TRUE(s.WaitIdle());
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0].error, "SIGN_IN_REQUIRED");
    EXPECT_EQ(tasks[1].status, SignInTask::Status::RanToCompletion);
    EXPECT_EQ(tasks[1].result.email, "player@example.com");
    EXPECT_EQ(tasks[2].status, SignInTask::Status::RanToCompletion);
    EXPECT_NE(tasks[1].result.idToken, tasks[2].result.idToken);
    EXPECT_EQ(s.IssuedTokens(), (std::vector<std::string>{tasks[1].result.idToken, tasks[2].result.idToken}));
    EXPECT_TRUE(tasks[3].IsFaulted());
}

TEST(SignInService, QueuedOutcomesNoAccountAndMissingClientId) {
    Phone phone;
    SignInService& s = phone.signIn;
    std::vector<SignInTask> tasks;
    auto record = [&](SignInTask t) { tasks.push_back(std::move(t)); };
    s.QueueOutcome(SignInService::Outcome::Cancel);
    s.SignIn(record);
    s.SetAccount(std::nullopt);
    s.SignIn(record);
    s.SetConfiguration({.webClientId = "", .requestIdToken = true});
    s.SignIn(record);
    s.SetConfiguration({.webClientId = "w", .requestIdToken = false});
    s.QueueOutcome(SignInService::Outcome::Success);
    s.SignIn(record);
    ASSERT_TRUE(s.WaitIdle());
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_TRUE(tasks[0].IsCanceled());
    EXPECT_TRUE(tasks[1].IsCanceled());
    EXPECT_NE(tasks[2].error.find("DEVELOPER_ERROR"), std::string::npos);
    EXPECT_EQ(tasks[3].status, SignInTask::Status::RanToCompletion);
    EXPECT_TRUE(tasks[3].result.idToken.empty());
}

TEST(DeviceThread, RunsInDueOrderAndSurvivesThrowingWork) {
    horde::engine::LogCapture log;
    DeviceThread t("t");
    std::vector<int> order;
    std::mutex m;
    auto add = [&](int v) { return [&, v] { std::lock_guard lock(m); order.push_back(v); }; };
    t.Post(add(3), 0.03);
    t.Post([] { throw std::runtime_error("boom"); });
    t.Post(add(1));
    t.Post(add(2));
    ASSERT_TRUE(t.WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_TRUE(t.WaitIdle());
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(log.Contains("[t] boom"));
}

TEST(DeviceThread, AFarOffDelayIsNotDueNow) {
    DeviceThread t("t");
    std::atomic<int> ran{0};
    for (double delay : {1e300, std::numeric_limits<double>::infinity(), 1e12})
        t.Post([&ran] { ++ran; }, delay);
    t.Post([] {});
    ASSERT_TRUE(t.WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(t.WaitIdle());
    EXPECT_EQ(ran.load(), 0);
}
