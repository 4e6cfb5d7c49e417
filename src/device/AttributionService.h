#pragma once
// The install-attribution SDK: a customer user id set by the game, the SDK's own device id, and
// in-app events with text values. Events are kept in order for tests to read.
#include <map>
#include <string>
#include <vector>

#include "device/PhoneService.h"

namespace horde::device {

struct AttributionEvent {
    std::string name;
    std::map<std::string, std::string> values;
    bool operator==(const AttributionEvent&) const = default;
};

class AttributionService final : public PhoneService {
public:
    AttributionService();
    ~AttributionService() override;

    void SetCustomerUserId(std::string id);
    std::string GetAppsFlyerId();
    void SendEvent(std::string name, std::map<std::string, std::string> values);

    std::string CustomerUserId() const;
    std::vector<AttributionEvent> Events() const;
    std::vector<std::string> EventNames() const;
    std::string deviceId = "1700000000000-1234567890123456789";

private:
    mutable std::mutex mutex_;
    std::string customerUserId_;
    std::vector<AttributionEvent> events_;
};

}  // namespace horde::device
