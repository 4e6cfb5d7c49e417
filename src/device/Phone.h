#pragma once
// The whole phone side: the device facts, the activity, and the SDK services behind the game.
// The app's Java host publishes the current phone (and so the current activity) in one static
// slot; the program installs a desktop phone at start-up, and each test its own.
#include <chrono>
#include <memory>

#include "device/Activity.h"
#include "device/AdNetwork.h"
#include "device/AnalyticsService.h"
#include "device/AttributionService.h"
#include "device/DeviceInfo.h"
#include "device/SignInService.h"
#include "device/SocialService.h"

namespace horde::device {

class Phone {
public:
    // A phone as a player has it: a Google account on the device (not yet signed in to the app),
    // the store's catalogue, every SDK available.
    Phone();
    ~Phone();
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    static std::shared_ptr<Phone> Current();  // null when none is installed
    static void Install(std::shared_ptr<Phone> phone);

    // Until every service has sent what is due.
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Stops every service's thread: answers not yet sent are dropped, later ones never start.
    // The program calls this before it tears down what the answers would reach.
    void Shutdown();

    DeviceInfo info;  // first: the activity reads it
    Activity activity{info};
    AdNetwork ads;
    SignInService signIn;
    AnalyticsService analytics;
    AttributionService attribution;
    SocialService social;
};

}  // namespace horde::device
