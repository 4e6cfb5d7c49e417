#pragma once
// The rewarded-video ad network: initialise, load one rewarded ad for an ad unit, show it; the ad
// reports paid, impression, click, opened, closed and failed-to-open events. Completions and
// events come from the network's thread, or through the dispatcher the game gives it
// (SetMainThreadDispatcher), which is how the game asks for them on its main thread.
//
// Scripting: SetAnswer / FailOn on "Initialize", "LoadRewardedAd" and "Show"; QueueLoad and
// QueueShow choose the outcome of the next loads and shows (by default a load fills and a show is
// watched to the end).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/PhoneService.h"

namespace horde::device {

struct AdValue {
    int64_t value = 0;  // micro units of the currency
    std::string currencyCode;
};
struct AdError {
    int code = 0;
    std::string message;
};
struct Reward {
    std::string type;
    double amount = 0;
};
struct AdRequest {};
struct InitializationStatus {
    std::map<std::string, bool> adapterReady;
};

struct RewardedAdEvents {
    std::function<void(AdValue)> onAdPaid;
    std::function<void()> onAdImpressionRecorded;
    std::function<void()> onAdClicked;
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
    std::function<void(AdError)> onAdFullScreenContentFailed;
};

class AdNetwork;

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    const std::string& adUnitId() const { return adUnitId_; }
    // Loaded, not shown yet and not destroyed.
    bool CanShowAd() const;
    // Replaces the event handlers.
    void SetEvents(RewardedAdEvents events);
    void Show(std::function<void(Reward)> onUserEarnedReward);
    void Destroy();
    bool IsDestroyed() const;

private:
    friend class AdNetwork;
    RewardedAd(AdNetwork* network, std::string adUnitId) : network_(network), adUnitId_(std::move(adUnitId)) {}
    RewardedAdEvents Events() const;

    mutable std::mutex mutex_;
    AdNetwork* network_;  // null once the network is gone
    std::string adUnitId_;
    RewardedAdEvents events_;
    bool shown_ = false;
    bool destroyed_ = false;
};

class AdNetwork final : public PhoneService {
public:
    using Dispatcher = std::function<void(std::function<void()>)>;
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;

    // The network's published test unit: always fills on this phone.
    static constexpr const char* kTestRewardedUnitId = "desktop-test/rewarded";

    enum class ShowKind { Watched, Clicked, ClosedEarly, FailToOpen };
    struct ShowOutcome {
        ShowKind kind = ShowKind::Watched;
        std::string error;  // FailToOpen
    };

    AdNetwork();
    ~AdNetwork() override;

    void SetMainThreadDispatcher(Dispatcher dispatcher);
    void Initialize(std::function<void(InitializationStatus)> onComplete);
    void LoadRewardedAd(std::string adUnitId, AdRequest request, LoadCallback onLoaded);

    // --- scripting -------------------------------------------------------------------------
    // The next loads: a fill (nullopt) or a failure with this error text.
    void QueueLoad(std::optional<std::string> error);
    void QueueShow(ShowOutcome outcome);
    bool IsInitialized() const;
    size_t LiveAdCount() const;  // ads loaded and not destroyed
    AdValue paidValue{12500, "USD"};

private:
    friend class RewardedAd;
    void Deliver(std::function<void()> fn);
    void ShowAd(std::shared_ptr<RewardedAd> ad, std::function<void(Reward)> onReward);

    mutable std::mutex mutex_;
    Dispatcher dispatcher_;
    bool initialized_ = false;
    std::deque<std::optional<std::string>> loads_;
    std::deque<ShowOutcome> shows_;
    std::vector<std::weak_ptr<RewardedAd>> ads_;
};

}  // namespace horde::device
