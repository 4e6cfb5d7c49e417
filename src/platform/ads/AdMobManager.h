#pragma once
// One rewarded video ad kept loaded; shown when the scripts ask, each stage reported to the
// scripts' CSCallLuaUtils as (0, adTag[, result]). The next ad loads after every show; a failed
// load is retried at once while fewer than three loads have failed in this process.
//
// The ad network delivers its completions and events on the main thread (through zero-delay
// timer tasks), so all of this runs there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/AdNetwork.h"

namespace horde::platform {

class AdMobManager {
public:
    enum class PlayAdResult : int32_t { Complete = 0, Break = 1, PlayError = 2, NoInit = 3, NoCache = 4, ToPlayError = 5 };
    enum class AD_TYPE : int32_t { REWARDRD = 0 };

    static void Init();
    static void ShowAd(const std::string& adTag, bool isJump);

    static bool IsInitSuccess() { return _isInitSuccess; }
    static int32_t LoadAdFailNum() { return _loadAdFailNum; }
    static bool HasLoadedAd() { return _rewardedAd != nullptr; }
    // Back to the state at process start; completions still on their way are dropped.
    static void ResetForTests();

private:
    static bool _CanShowAd();
    static bool _CanReloadAd(int32_t failNum) { return failNum < _loadAdFailMaxNum; }
    static void _LoadRewardedAd(std::function<void(bool)> onAdLoadEnd);
    static void _RegisterAdEvent(const std::shared_ptr<device::RewardedAd>& ad, const std::string& adTag);
    static std::string _GetAdUnitId();

    static inline bool _isInitSuccess = false;
    static inline std::optional<device::InitializationStatus> _initializationStatus;
    static inline std::shared_ptr<device::RewardedAd> _rewardedAd;
    static inline int32_t _loadAdFailNum = 0;
    static constexpr int32_t _loadAdFailMaxNum = 3;
    static inline uint64_t generation_ = 0;  // bumps on reset
};

}  // namespace horde::platform
