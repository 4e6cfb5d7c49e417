#pragma once
// The social SDK's event log: initialised asynchronously (Init answers on the service's thread),
// then purchases and app events with an optional value. Events are kept for tests to read.
#include <optional>
#include <string>
#include <vector>

#include "device/PhoneService.h"

namespace horde::device {

struct SocialEvent {
    std::string name;                // "fb_mobile_purchase" for a purchase
    std::optional<float> value;      // the purchase amount or the event's value
    std::string currency;            // purchases only
    bool operator==(const SocialEvent&) const = default;
};

class SocialService final : public PhoneService {
public:
    SocialService();
    ~SocialService() override;

    void Init();
    bool IsInitialized() const;
    void LogPurchase(float amount, std::string currency);
    void LogAppEvent(std::string name, std::optional<float> value = std::nullopt);

    std::vector<SocialEvent> Events() const;
    std::vector<std::string> EventNames() const;

private:
    mutable std::mutex mutex_;
    bool initialized_ = false;
    std::vector<SocialEvent> events_;
};

}  // namespace horde::device
