#pragma once
// The analytics SDK with its crash reporting: a dependency check that must report "available"
// before use, event logging with parameters, collection switches, crash-report custom keys and
// an asynchronous instance id. Events are kept in order for tests to read.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device/PhoneService.h"

namespace horde::device {

enum class DependencyStatus { Available = 0, UnavailableDisabled, UnavailableMissing, UnavailableUpdateRequired, UnavailableOther };

using ParameterValue = std::variant<std::string, int64_t, double>;
struct AnalyticsParameter {
    std::string name;
    ParameterValue value;
    bool operator==(const AnalyticsParameter&) const = default;
};
struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
    bool operator==(const AnalyticsEvent&) const = default;
};

class AnalyticsService final : public PhoneService {
public:
    // The status, or the error the check raised.
    using DependencyCallback = std::function<void(DependencyStatus, std::optional<std::string> error)>;

    AnalyticsService();
    ~AnalyticsService() override;

    void CheckAndFixDependencies(DependencyCallback onDone);
    void TakeDefaultApp();
    void SetAnalyticsCollectionEnabled(bool enabled);
    void SetCrashCollectionEnabled(bool enabled);
    void SetReportUncaughtExceptionsAsFatal(bool fatal);
    void SetCrashCustomKey(std::string key, std::string value);
    void LogEvent(AnalyticsEvent event);
    void GetAnalyticsInstanceId(std::function<void(std::string)> onId);

    // --- the phone side ------------------------------------------------------------------------
    void SetDependencyStatus(DependencyStatus status);
    std::vector<AnalyticsEvent> Events() const;
    std::vector<std::string> EventNames() const;
    std::map<std::string, std::string> CrashCustomKeys() const;
    bool AnalyticsCollectionEnabled() const;
    bool CrashCollectionEnabled() const;
    bool UncaughtExceptionsFatal() const;
    std::string instanceId = "desktop-analytics-instance-0001";

private:
    mutable std::mutex mutex_;
    DependencyStatus status_ = DependencyStatus::Available;
    std::vector<AnalyticsEvent> events_;
    std::map<std::string, std::string> customKeys_;
    bool analyticsEnabled_ = false;
    bool crashEnabled_ = false;
    bool uncaughtFatal_ = false;
};

}  // namespace horde::device
