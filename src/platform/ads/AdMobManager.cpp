/*
 * Runs the life cycle of a rewarded ad: initialise the network, load an ad, show it, report each
 * stage to the scripts, load the next. Init starts the first load from its completion, and the
 * closed and failed events of a show start the later ones. The held ad, the init flag and the
 * failure count are static state shared by these steps. Completions and events arrive later, so
 * each carries the generation number it was made under and does nothing for the scripts once that
 * number is out of date.
 */
#include "platform/ads/AdMobManager.h"

#include <exception>

#include "device/Phone.h"
#include "foundation/Log.h"
#include "platform/PlatformSettings.h"
#include "platform/sdk/SDKManager.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"
#include "shell/TimerManager.h"

namespace horde::platform {

using GameFramework::Log;
namespace AnalyticsChannel = platform::sdk::AnalyticsChannel;
using platform::sdk::SDKManager;
namespace Lua = script::CSCallLuaUtils;

namespace {

// A report that fails in the scripts is logged and does not stop the ad's life cycle: the
// next reports and the next load still happen.
template <typename... A>
void Report(const char* func, const std::string& adTag, const A&... extra) {
    try {
        script::LuaManager::CallLuaFunc(Lua::Table, func, 0, adTag, extra...);
    } catch (const std::exception& e) {
        Log::Exception(e.what());
    }
}

void Event(const char* name) { SDKManager::Instance().LogEvent(name, AnalyticsChannel::All); }

std::shared_ptr<device::Phone> Phone() { return device::Phone::Current(); }

}  // namespace

// Raising the generation is what cuts off work already under way: callbacks compare the number
// they captured with the current one. A load begun under generation 0 that completes after one
// reset finds 1, destroys its ad and leaves the fresh state alone.
void AdMobManager::ResetForTests() {
    ++generation_;
    _isInitSuccess = false;
    _initializationStatus.reset();
    if (_rewardedAd) _rewardedAd->Destroy();
    _rewardedAd.reset();
    _loadAdFailNum = 0;
}

std::string AdMobManager::_GetAdUnitId() { return Settings().adUnitId; }

// Without a phone this returns with the init flag still false, so a later ShowAd that is not a
// jump reports NoInit.
void AdMobManager::Init() {
    auto phone = Phone();
    if (!phone) return;
    // Set before Initialize, so that the completion of the initialisation already goes through the
    // timer tasks.
    phone->ads.SetMainThreadDispatcher([](std::function<void()> fn) {
        TimerManager::Instance().AddOneShotTask(0, [fn = std::move(fn)] {
            fn();
            return true;
        });
    });
    uint64_t generation = generation_;
    phone->ads.Initialize([generation](device::InitializationStatus status) {
        if (generation != generation_) return;
        _initializationStatus = std::move(status);
        // The flag has to be true before the load below, because _LoadRewardedAd returns at once
        // while it is false.
        _isInitSuccess = true;
        _LoadRewardedAd(nullptr);
    });
}

bool AdMobManager::_CanShowAd() { return _rewardedAd && _rewardedAd->CanShowAd(); }

// Gives up the held ad before asking for a new one, so between the request and its completion
// there is usually nothing to show and ShowAd answers NoCache. When the early return is taken,
// onAdLoadEnd is not called.
void AdMobManager::_LoadRewardedAd(std::function<void(bool)> onAdLoadEnd) {
    auto phone = Phone();
    if (!_isInitSuccess || !phone) return;
    if (_rewardedAd) {
        _rewardedAd->Destroy();
        _rewardedAd.reset();
    }
    uint64_t generation = generation_;
    phone->ads.LoadRewardedAd(_GetAdUnitId(), device::AdRequest{},
                              [generation, onAdLoadEnd](std::shared_ptr<device::RewardedAd> ad,
                                                        std::optional<device::AdError> error) {
        // The ad belongs to a state that has been reset, so it is destroyed here instead of being
        // stored, and onAdLoadEnd is not called.
        if (generation != generation_) {
            if (ad) ad->Destroy();
            return;
        }
        // An ad counts as loaded only when no error comes with it; an ad that arrives together
        // with an error is destroyed further down.
        if (ad && !error) {
            // Two loads can be under way at once (a retry and the load after a show): keep one ad.
            if (_rewardedAd && _rewardedAd != ad) _rewardedAd->Destroy();
            _rewardedAd = std::move(ad);
            if (onAdLoadEnd) onAdLoadEnd(true);
            return;
        }
        if (ad) ad->Destroy();
        Log::Error("Rewarded ad failed to load an ad with error : " + (error ? error->message : std::string("null")));
        if (onAdLoadEnd) onAdLoadEnd(false);
        // A successful load does not lower this count. Failures one and two give 1 < 3 and 2 < 3
        // and load again; the third gives 3 < 3, which is false, and the chain stops. The retry
        // passes the same callback on, so onAdLoadEnd runs once per completed attempt, not once
        // per chain.
        ++_loadAdFailNum;
        if (_CanReloadAd(_loadAdFailNum)) _LoadRewardedAd(onAdLoadEnd);
    });
}

void AdMobManager::ShowAd(const std::string& adTag, bool isJump) {
    // A jump plays no ad: the scripts get the opened and closed reports back to back, with no
    // onAdResult, and neither the init flag nor the held ad is looked at.
    if (isJump) {
        Report(Lua::onAdFullScreenContentOpened, adTag);
        Report(Lua::onAdFullScreenContentClosed, adTag);
        return;
    }
    // Checked before the ad itself, so that the scripts can tell a network that is not ready (3)
    // from a missing ad (4).
    if (!_isInitSuccess) {
        Log::Error("AD_UnInit");
        Event("rvads_request_AD_UnInit");
        Report(Lua::onAdOpenFail, adTag);
        Report(Lua::onAdResult, adTag, static_cast<int32_t>(PlayAdResult::NoInit));
        return;
    }
    if (!_CanShowAd()) {
        Event("rvads_request_AD_CANNOT_SHOW");
        Log::Error("AD_CANNOT_SHOW");
        Report(Lua::onAdOpenFail, adTag);
        Report(Lua::onAdResult, adTag, static_cast<int32_t>(PlayAdResult::NoCache));
        return;
    }
    Event("rvads_request");
    // The handlers must be in place before Show, since the events of this show have to carry this
    // adTag.
    _RegisterAdEvent(_rewardedAd, adTag);
    _rewardedAd->Show([](device::Reward) {});
}

// The handlers run after ShowAd has returned, so they hold their own copies of the tag and the
// generation, not references.
void AdMobManager::_RegisterAdEvent(const std::shared_ptr<device::RewardedAd>& ad, const std::string& adTag) {
    uint64_t generation = generation_;
    auto current = [generation] { return generation == generation_; };
    ad->SetEvents({
        .onAdPaid = [adTag, current](device::AdValue v) {
            if (!current()) return;
            Log::Info("Rewarded ad paid {0} {1}.", v.value, v.currencyCode);
            Report(Lua::onAdPaid, adTag);
        },
        .onAdImpressionRecorded = [adTag, current] {
            if (!current()) return;
            Log::Info("Rewarded ad recorded an impression.");
            Report(Lua::onAdImpressionRecorded, adTag);
        },
        .onAdClicked = [adTag, current] {
            if (!current()) return;
            Log::Info("Rewarded ad was clicked.");
            Event("clicks_rvads");
            Report(Lua::onAdClicked, adTag);
        },
        .onAdFullScreenContentOpened = [adTag, current] {
            if (!current()) return;
            Log::Info("Rewarded ad full screen content opened.");
            Report(Lua::onAdFullScreenContentOpened, adTag);
        },
        .onAdFullScreenContentClosed = [adTag, current] {
            if (!current()) return;
            Log::Info("Rewarded ad full screen content closed.");
            Report(Lua::onAdFullScreenContentClosed, adTag);
            Report(Lua::onAdResult, adTag, static_cast<int32_t>(PlayAdResult::Complete));
            // Loading comes after the reports because it first destroys the ad still held.
            _LoadRewardedAd(nullptr);
        },
        .onAdFullScreenContentFailed = [adTag, current](device::AdError e) {
            if (!current()) return;
            Log::Error("Rewarded ad failed to open full screen content with error : " + e.message);
            Report(Lua::onAdFullScreenContentFailed, adTag);
            Report(Lua::onAdResult, adTag, static_cast<int32_t>(PlayAdResult::PlayError));
            // A show that failed has used up its ad as well, so the next one is requested here
            // too.
            _LoadRewardedAd(nullptr);
        },
    });
}

}  // namespace horde::platform
