#pragma once
// What every service of the phone side shares: it records each call, answers on its own thread,
// and can be told, per method, how to answer.
//
//   service.SetAnswer("SDKInit", Answer::Held());   // keep the answer back...
//   service.ReleaseHeld("SDKInit");                 // ...and send it now
//   service.SetAnswer("LoadRewardedAd", Answer::After(0.5));
//   service.FailOn("SDKPay", "java.lang.IllegalStateException: not connected");
//
// Answers are Now unless told otherwise. A failure makes the call itself fail (for an activity
// method, the call raises; for an SDK operation, it completes with that error).
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/CallLog.h"
#include "device/DeviceThread.h"

namespace horde::device {

struct Answer {
    enum class Kind { Now, After, Held, Never };
    Kind kind = Kind::Now;
    double seconds = 0;

    static Answer Now() { return {}; }
    static Answer After(double seconds) { return {Kind::After, seconds}; }
    static Answer Held() { return {Kind::Held, 0}; }
    static Answer Never() { return {Kind::Never, 0}; }
};

class PhoneService {
public:
    virtual ~PhoneService() = default;

    void SetAnswer(std::string_view method, Answer answer);
    void FailOn(std::string_view method, std::string error);
    void ClearFailure(std::string_view method);

    // Sends the answers held back for `method` (every method when empty), in the order of their
    // calls; returns how many.
    size_t ReleaseHeld(std::string_view method = {});
    size_t HeldCount(std::string_view method = {}) const;

    // Until this service's thread has sent every answer that is due.
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    const CallLog& calls() const { return calls_; }
    CallLog& calls() { return calls_; }
    DeviceThread& thread() { return thread_; }

protected:
    explicit PhoneService(std::string threadName) : thread_(std::move(threadName)) {}
    // Every service's destructor calls this first, so no answer runs while its state is destroyed.
    void StopThread() { thread_.Stop(); }

    // Records the call; the failure set for the method, if any.
    std::optional<std::string> Enter(std::string_view method, std::vector<std::string> args = {});
    // Schedules `answer` on this service's thread the way the method is told to answer.
    void Respond(std::string_view method, std::function<void()> answer);

private:
    struct Held {
        std::string method;
        std::function<void()> fn;
    };
    Answer AnswerFor(std::string_view method) const;

    mutable std::mutex mutex_;
    std::map<std::string, Answer, std::less<>> answers_;
    std::map<std::string, std::string, std::less<>> failures_;
    std::vector<Held> held_;
    CallLog calls_;
    DeviceThread thread_;  // last: joined first, while the state its work uses still exists
};

}  // namespace horde::device
