#pragma once
// Settings of the build that the platform services read: the rewarded ad unit of this app and
// the web client id of the game server's project (the ID token's audience). The program sets them
// at start-up, before the ad manager and the sign-in component start.
#include <string>

#include "device/AdNetwork.h"

namespace horde::platform {

struct PlatformSettings {
    // The ad network's published test unit until the program sets the production one.
    std::string adUnitId = device::AdNetwork::kTestRewardedUnitId;
    std::string webClientId;
};

PlatformSettings& Settings();

}  // namespace horde::platform
