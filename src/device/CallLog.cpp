/*
 * Keeps a bounded list of calls under one mutex. Add appends and trims; the readers scan and copy
 * under the lock, so their results do not change when later calls arrive, and they cover only
 * calls not yet trimmed.
 */
#include "device/CallLog.h"

namespace horde::device {

void CallLog::Add(std::string_view method, std::vector<std::string> args) {
    std::lock_guard lock(mutex_);
    // Trimmed by halves, so the cost of dropping the oldest calls is spread over many adds.
    if (calls_.size() >= kMaxCalls)
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(kMaxCalls / 2));
    // Added after the trim, so the list never exceeds kMaxCalls: with 4096 entries the oldest 2048
    // go, and this call makes 2049.
    calls_.push_back({std::string(method), std::move(args)});
}

std::vector<RecordedCall> CallLog::All() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<RecordedCall> CallLog::Of(std::string_view method) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

size_t CallLog::Count(std::string_view method) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& c : calls_) n += c.method == method;
    return n;
}

std::vector<std::string> CallLog::Methods() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : calls_) out.push_back(c.method);
    return out;
}

void CallLog::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace horde::device
