#pragma once
// Waiting routines on C++20 coroutines. A routine is a function returning Routine that co_awaits
// the wait objects below; it runs on a host component (Component::StartCoroutine) and stops when
// the host is destroyed or its object deactivated. Routines resume in fixed places of the frame:
// after each fixed step (WaitForFixedUpdate), after the update pass (next frame, game-time and
// real-time waits) and at the end of the frame (WaitForEndOfFrame).
//
//   Routine Blink(Transform* t) {
//       co_await WaitForSeconds{0.5f};
//       t->SetLocalScale({2, 2, 2});
//   }
//   host->StartCoroutine(Blink(host->transform()));
#include <coroutine>
#include <cstdint>
#include <utility>

namespace horde::engine {

enum class WaitKind : uint8_t { NextFrame, Seconds, Realtime, EndOfFrame, FixedStep };

struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    float seconds = 0;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();  // logs and ends the routine: nothing escapes into the frame
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Identifies a started routine; stale ids are ignored by StopCoroutine.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// The awaitables. Each records what the routine waits for; the scheduler does the rest.
template <WaitKind K>
struct BasicWait {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {K, seconds}; }
    void await_resume() const noexcept {}
};

struct WaitForSeconds : BasicWait<WaitKind::Seconds> {  // game time (scaled)
    explicit WaitForSeconds(float s) { seconds = s; }
};
struct WaitForSecondsRealtime : BasicWait<WaitKind::Realtime> {
    explicit WaitForSecondsRealtime(float s) { seconds = s; }
};
struct WaitForEndOfFrame : BasicWait<WaitKind::EndOfFrame> {};
struct WaitForFixedUpdate : BasicWait<WaitKind::FixedStep> {};
struct NextFrame : BasicWait<WaitKind::NextFrame> {};

}  // namespace horde::engine
