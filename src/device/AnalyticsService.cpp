/*
 * Keeps in memory what the game reports to analytics and crash reporting, so that the phone side
 * can read it back. The setters and LogEvent go through Enter and then store their value under
 * mutex_, whatever Enter returned. The dependency check and the instance id are answered later
 * through Respond, using values captured at the time of the call. The getters return copies, which
 * later calls do not change.
 */
#include "device/AnalyticsService.h"

namespace horde::device {

AnalyticsService::AnalyticsService() : PhoneService("analytics") {}

AnalyticsService::~AnalyticsService() { StopThread(); }

void AnalyticsService::CheckAndFixDependencies(DependencyCallback onDone) {
    std::optional<std::string> failure = Enter("CheckAndFixDependencies");
    DependencyStatus status;
    {
        std::lock_guard lock(mutex_);
        // Read when the check is made, so a later SetDependencyStatus affects only the next check.
        status = status_;
    }
    Respond("CheckAndFixDependencies", [status, failure, onDone = std::move(onDone)] {
        // A failure from Enter overrides the stored status: even with Available set, the callback
        // gets UnavailableOther and the error text.
        if (onDone) onDone(failure ? DependencyStatus::UnavailableOther : status, failure);
    });
}

void AnalyticsService::TakeDefaultApp() { Enter("TakeDefaultApp"); }

void AnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
    Enter("SetAnalyticsCollectionEnabled", {enabled ? "true" : "false"});
    std::lock_guard lock(mutex_);
    analyticsEnabled_ = enabled;
}

void AnalyticsService::SetCrashCollectionEnabled(bool enabled) {
    Enter("SetCrashCollectionEnabled", {enabled ? "true" : "false"});
    std::lock_guard lock(mutex_);
    crashEnabled_ = enabled;
}

void AnalyticsService::SetReportUncaughtExceptionsAsFatal(bool fatal) {
    Enter("SetReportUncaughtExceptionsAsFatal", {fatal ? "true" : "false"});
    std::lock_guard lock(mutex_);
    uncaughtFatal_ = fatal;
}

void AnalyticsService::SetCrashCustomKey(std::string key, std::string value) {
    // Enter gets copies, since both strings are moved into the map below. Setting a key again
    // replaces its value.
    Enter("SetCrashCustomKey", {key, value});
    std::lock_guard lock(mutex_);
    customKeys_[std::move(key)] = std::move(value);
}

void AnalyticsService::LogEvent(AnalyticsEvent event) {
    // Only the name goes to Enter; the parameters are kept with the stored event.
    Enter("LogEvent", {event.name});
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

void AnalyticsService::GetAnalyticsInstanceId(std::function<void(std::string)> onId) {
    std::optional<std::string> failure = Enter("GetAnalyticsInstanceId");
    if (failure) return;  // the task faults: no id arrives
    // The id is copied into the answer, so changing instanceId afterwards does not alter a pending
    // one.
    Respond("GetAnalyticsInstanceId", [id = instanceId, onId = std::move(onId)] {
        if (onId) onId(id);
    });
}

void AnalyticsService::SetDependencyStatus(DependencyStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

std::vector<AnalyticsEvent> AnalyticsService::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// One name per logged event, in logging order, with repeats kept.
std::vector<std::string> AnalyticsService::EventNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& e : events_) names.push_back(e.name);
    return names;
}

std::map<std::string, std::string> AnalyticsService::CrashCustomKeys() const {
    std::lock_guard lock(mutex_);
    return customKeys_;
}

bool AnalyticsService::AnalyticsCollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return analyticsEnabled_;
}

bool AnalyticsService::CrashCollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return crashEnabled_;
}

bool AnalyticsService::UncaughtExceptionsFatal() const {
    std::lock_guard lock(mutex_);
    return uncaughtFatal_;
}

}  // namespace horde::device
