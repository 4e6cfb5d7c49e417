/*
 * Records the user id and events handed over by the game and gives them back on request. The three
 * game-facing calls go through Enter before taking mutex_; the readers return copies made under
 * the lock, so a caller can keep a result while more events arrive.
 */
#include "device/AttributionService.h"

namespace horde::device {

AttributionService::AttributionService() : PhoneService("attribution") {}

// Stops here because events_ and mutex_ are already destroyed when a base destructor runs.
AttributionService::~AttributionService() { StopThread(); }

void AttributionService::SetCustomerUserId(std::string id) {
    Enter("SetCustomerUserId", {id});
    std::lock_guard lock(mutex_);
    customerUserId_ = std::move(id);
}

std::string AttributionService::GetAppsFlyerId() {
    Enter("GetAppsFlyerId");
    std::lock_guard lock(mutex_);
    return deviceId;
}

void AttributionService::SendEvent(std::string name, std::map<std::string, std::string> values) {
    Enter("SendEvent", {name});
    std::lock_guard lock(mutex_);
    events_.push_back({std::move(name), std::move(values)});
}

std::string AttributionService::CustomerUserId() const {
    std::lock_guard lock(mutex_);
    return customerUserId_;
}

std::vector<AttributionEvent> AttributionService::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> AttributionService::EventNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& e : events_) names.push_back(e.name);
    return names;
}

}  // namespace horde::device
