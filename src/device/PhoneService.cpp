/*
 * Records calls and delivers their answers on the service's own thread. A service calls Enter to
 * log a call and learn of a failure set for it, and Respond to have its answer posted, delayed,
 * held or dropped as the method's Answer says. mutex_ guards the settings and the held list, and
 * is released before anything is posted to the thread.
 */
#include "device/PhoneService.h"

namespace horde::device {

void PhoneService::SetAnswer(std::string_view method, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.insert_or_assign(std::string(method), answer);
}

void PhoneService::FailOn(std::string_view method, std::string error) {
    std::lock_guard lock(mutex_);
    failures_.insert_or_assign(std::string(method), std::move(error));
}

void PhoneService::ClearFailure(std::string_view method) {
    std::lock_guard lock(mutex_);
    if (auto it = failures_.find(method); it != failures_.end()) failures_.erase(it);
}

// The caller must hold mutex_, as Respond does. The mutex is not recursive, so locking it here
// would deadlock.
Answer PhoneService::AnswerFor(std::string_view method) const {
    auto it = answers_.find(method);
    return it == answers_.end() ? Answer::Now() : it->second;
}

std::optional<std::string> PhoneService::Enter(std::string_view method, std::vector<std::string> args) {
    calls_.Add(method, std::move(args));
    std::lock_guard lock(mutex_);
    auto it = failures_.find(method);
    if (it == failures_.end()) return std::nullopt;
    return it->second;
}

void PhoneService::Respond(std::string_view method, std::function<void()> answer) {
    Answer how;
    {
        std::lock_guard lock(mutex_);
        how = AnswerFor(method);
        // Lookup and storing share one lock, so no ReleaseHeld can slip in between. A later
        // SetAnswer leaves an answer already held where it is.
        if (how.kind == Answer::Kind::Held) {
            held_.push_back({std::string(method), std::move(answer)});
            return;
        }
    }
    switch (how.kind) {
        case Answer::Kind::Now: thread_.Post(std::move(answer)); break;
        case Answer::Kind::After: thread_.Post(std::move(answer), how.seconds); break;
        default: break;  // Never: the answer is dropped
    }
}

size_t PhoneService::ReleaseHeld(std::string_view method) {
    std::vector<Held> release;
    {
        std::lock_guard lock(mutex_);
        for (auto it = held_.begin(); it != held_.end();) {
            if (method.empty() || it->method == method) {
                release.push_back(std::move(*it));
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& h : release) thread_.Post(std::move(h.fn));
    return release.size();
}

size_t PhoneService::HeldCount(std::string_view method) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& h : held_) n += method.empty() || h.method == method;
    return n;
}

// Answers that are Held or Never were not posted to the thread, so they are not waited for.
bool PhoneService::WaitIdle(std::chrono::milliseconds timeout) { return thread_.WaitIdle(timeout); }

}  // namespace horde::device
