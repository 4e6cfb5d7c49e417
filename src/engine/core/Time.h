#pragma once
// Frame timing. The frame driver fills Time before each frame; real time comes from an injectable
// clock so a test or the program can run at a fixed delta and stay deterministic.
#include <chrono>
#include <cstdint>

namespace horde::engine {

class RealClock {
public:
    virtual ~RealClock() = default;
    virtual double Now() = 0;  // seconds since the clock was made
};

// Wall time since construction.
class SteadyClock final : public RealClock {
public:
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Advances only when told: real time in tests and fixed-delta runs.
class ManualClock final : public RealClock {
public:
    double Now() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }
private:
    double now_ = 0;
};

struct Time {
    float deltaTime = 0;           // scaled frame delta
    float unscaledDeltaTime = 0;
    float time = 0;                // scaled game time since start
    float unscaledTime = 0;
    float realtimeSinceStartup = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333333f;  // caps the fixed steps one frame may run
    float timeScale = 1;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace horde::engine
