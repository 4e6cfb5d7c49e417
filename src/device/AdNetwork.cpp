/*
 * Plays the loading and showing of rewarded ads, with outcomes taken from two queues.
 * LoadRewardedAd and ShowAd settle the outcome on the calling thread; Respond then plays it, and
 * Deliver passes each callback to the dispatcher or runs it directly. The network keeps weak
 * references to its ads, and each ad keeps a raw pointer back that the network's destructor
 * clears. Network and ad have a mutex each; code that holds both takes the network's first, and
 * new code must keep that order to avoid a deadlock.
 */
#include "device/AdNetwork.h"

namespace horde::device {

bool RewardedAd::CanShowAd() const {
    std::lock_guard lock(mutex_);
    return network_ && !shown_ && !destroyed_;
}

void RewardedAd::SetEvents(RewardedAdEvents events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

RewardedAdEvents RewardedAd::Events() const {
    std::lock_guard lock(mutex_);
    // A destroyed ad gives out empty handlers, so events still pending at Destroy reach nobody.
    // The copy lets a handler run without the lock and call SetEvents or Destroy itself.
    return destroyed_ ? RewardedAdEvents{} : events_;
}

void RewardedAd::Show(std::function<void(Reward)> onUserEarnedReward) {
    AdNetwork* network;
    {
        std::lock_guard lock(mutex_);
        // Only the pointer is read under the lock, because ShowAd locks this same mutex. Once the
        // network is gone, Show does nothing and fires no event.
        network = network_;
    }
    if (network) network->ShowAd(shared_from_this(), std::move(onUserEarnedReward));
}

void RewardedAd::Destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    events_ = {};
}

bool RewardedAd::IsDestroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

AdNetwork::AdNetwork() : PhoneService("ads") {}

AdNetwork::~AdNetwork() {
    // The thread stops before mutex_ is taken, since pending answers lock it too. Ads that outlive
    // the network then lose their pointer, which makes CanShowAd false.
    StopThread();
    std::lock_guard lock(mutex_);
    for (auto& weak : ads_) {
        if (auto ad = weak.lock()) {
            std::lock_guard adLock(ad->mutex_);
            ad->network_ = nullptr;
        }
    }
}

void AdNetwork::SetMainThreadDispatcher(Dispatcher dispatcher) {
    Enter("SetMainThreadDispatcher", {dispatcher ? "true" : "false"});
    std::lock_guard lock(mutex_);
    dispatcher_ = std::move(dispatcher);
}

void AdNetwork::Deliver(std::function<void()> fn) {
    Dispatcher d;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the callback runs without the lock; it may well call LoadRewardedAd,
        // which takes mutex_.
        d = dispatcher_;
    }
    if (d) d(std::move(fn));
    else fn();
}

void AdNetwork::Initialize(std::function<void(InitializationStatus)> onComplete) {
    auto failure = Enter("Initialize");
    // A failure from Enter still completes the call, with the "desktop" adapter reported as not
    // ready.
    Respond("Initialize", [this, onComplete = std::move(onComplete), ready = !failure] {
        {
            std::lock_guard lock(mutex_);
            initialized_ = true;
        }
        InitializationStatus status;
        status.adapterReady["desktop"] = ready;
        if (onComplete) Deliver([onComplete, status] { onComplete(status); });
    });
}

void AdNetwork::LoadRewardedAd(std::string adUnitId, AdRequest, LoadCallback onLoaded) {
    std::optional<std::string> error = Enter("LoadRewardedAd", {adUnitId});
    if (!error) {
        std::lock_guard lock(mutex_);
        // A failure from Enter leaves the queue untouched for the next load. With nullopt and then
        // "No fill" queued, the first load fills, the second fails with that text, and a third
        // fills by default.
        if (!loads_.empty()) {
            error = loads_.front();
            loads_.pop_front();
        }
    }
    // Tested after the queue, so an empty id still uses up an entry, and a queued error text takes
    // precedence.
    if (!error && adUnitId.empty()) error = "Invalid ad unit id.";
    Respond("LoadRewardedAd", [this, adUnitId = std::move(adUnitId), error, onLoaded = std::move(onLoaded)] {
        std::shared_ptr<RewardedAd> ad;
        std::optional<AdError> loadError;
        if (error) {
            loadError = AdError{3, *error};
        } else {
            // The constructor is private and open to this class as a friend, which
            // std::make_shared could not use.
            ad.reset(new RewardedAd(this, adUnitId));
            std::lock_guard lock(mutex_);
            // Drops ads nobody holds any more, so the list does not grow with every load.
            std::erase_if(ads_, [](const auto& w) { return w.expired(); });
            ads_.push_back(ad);
        }
        // Exactly one of ad and loadError is set.
        if (onLoaded) Deliver([onLoaded, ad, loadError] { onLoaded(ad, loadError); });
    });
}

void AdNetwork::QueueLoad(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    loads_.push_back(std::move(error));
}

void AdNetwork::QueueShow(ShowOutcome outcome) {
    std::lock_guard lock(mutex_);
    shows_.push_back(std::move(outcome));
}

bool AdNetwork::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

// An ad that has been shown still counts until it is destroyed or its last owner lets go.
size_t AdNetwork::LiveAdCount() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& w : ads_)
        if (auto ad = w.lock(); ad && !ad->IsDestroyed()) ++n;
    return n;
}

void AdNetwork::ShowAd(std::shared_ptr<RewardedAd> ad, std::function<void(Reward)> onReward) {
    std::optional<std::string> failure = Enter("Show", {ad->adUnitId()});
    ShowOutcome outcome;
    {
        std::lock_guard lock(mutex_);
        // Unlike a load, a show takes its queue entry even when Enter failed. An empty queue
        // leaves the default, Watched.
        if (!shows_.empty()) {
            outcome = std::move(shows_.front());
            shows_.pop_front();
        }
    }
    if (failure) outcome = {ShowKind::FailToOpen, *failure};
    {
        // Test and mark share one lock, so of two simultaneous shows only one can play. A show
        // that fails to open also uses up the ad.
        std::lock_guard lock(ad->mutex_);
        if (ad->shown_ || ad->destroyed_) outcome = {ShowKind::FailToOpen, "The ad has already been shown."};
        ad->shown_ = true;
    }
    AdValue paid = paidValue;
    // Each event is delivered on its own, in the order a real show produces them.
    Respond("Show", [this, ad, outcome, onReward = std::move(onReward), paid] {
        // The handlers are read at delivery, not here, so a SetEvents or Destroy made in between
        // takes effect.
        auto fire = [this, ad](auto pick) {
            Deliver([ad, pick] { pick(ad->Events()); });
        };
        if (outcome.kind == ShowKind::FailToOpen) {
            AdError error{1, outcome.error.empty() ? "Internal error." : outcome.error};
            fire([error](const RewardedAdEvents& e) { if (e.onAdFullScreenContentFailed) e.onAdFullScreenContentFailed(error); });
            return;
        }
        fire([](const RewardedAdEvents& e) { if (e.onAdFullScreenContentOpened) e.onAdFullScreenContentOpened(); });
        fire([](const RewardedAdEvents& e) { if (e.onAdImpressionRecorded) e.onAdImpressionRecorded(); });
        if (outcome.kind == ShowKind::Clicked)
            fire([](const RewardedAdEvents& e) { if (e.onAdClicked) e.onAdClicked(); });
        // Closing early skips both payment and reward, but the closed event below still fires.
        // Clicked gives opened, impression, clicked, paid, reward, closed.
        if (outcome.kind != ShowKind::ClosedEarly) {
            fire([paid](const RewardedAdEvents& e) { if (e.onAdPaid) e.onAdPaid(paid); });
            if (onReward) Deliver([onReward] { onReward(Reward{"reward", 1}); });
        }
        fire([](const RewardedAdEvents& e) { if (e.onAdFullScreenContentClosed) e.onAdFullScreenContentClosed(); });
    });
}

}  // namespace horde::device
