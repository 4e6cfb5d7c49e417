/*
 * Keeps logged purchases and app events in one list under a mutex that also guards the initialised
 * flag; logging does not consult that flag.
 */
#include "device/SocialService.h"

namespace horde::device {

SocialService::SocialService() : PhoneService("social") {}

// Stopped here, not left to the base destructor: the Init callback uses mutex_ and initialized_,
// which are already gone when the base destructor runs.
SocialService::~SocialService() { StopThread(); }

void SocialService::Init() {
    if (Enter("Init")) return;
    Respond("Init", [this] {
        std::lock_guard lock(mutex_);
        initialized_ = true;
    });
}

bool SocialService::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void SocialService::LogPurchase(float amount, std::string currency) {
    // The purchase is noted with Enter first, while currency is still intact; the push below moves
    // it away.
    Enter("LogPurchase", {std::to_string(amount), currency});
    std::lock_guard lock(mutex_);
    events_.push_back({"fb_mobile_purchase", amount, std::move(currency)});
}

void SocialService::LogAppEvent(std::string name, std::optional<float> value) {
    Enter("LogAppEvent", {name});
    std::lock_guard lock(mutex_);
    events_.push_back({std::move(name), value, {}});
}

std::vector<SocialEvent> SocialService::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> SocialService::EventNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& e : events_) names.push_back(e.name);
    return names;
}

}  // namespace horde::device
