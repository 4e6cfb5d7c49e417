#pragma once
// The module contract: frame hooks every service module receives from the launcher, and the
// abstract base with the defaults. A module that asks for a frame hook must override it; the
// base's hook raises a not-implemented error so the mistake shows on the first frame.
#include <stdexcept>

namespace horde {

class NotImplementedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class IGameLifeCircle {
public:
    virtual ~IGameLifeCircle() = default;
    // realElapsedTime is the real time since start-up (a clock reading), not a delta.
    virtual void Update(float elapsedTime, float realElapsedTime) = 0;
    virtual void FixedUpdate() = 0;
    virtual void LateUpdate() = 0;
    virtual void OnApplicationFocus(bool focus) = 0;
    virtual void OnApplicationPause(bool paused) = 0;
    virtual void OnApplicationQuit() = 0;
};

class IGameModule : public IGameLifeCircle {
public:
    virtual int Priority() const = 0;
    // Read once, when the module is registered.
    virtual bool Updatable() const = 0;
    virtual bool FixedUpdatable() const = 0;
    virtual bool LateUpdatable() const = 0;
    virtual void Initialize() = 0;
    // Higher priority sorts first: -1 when this one's priority is greater.
    virtual int CompareTo(const IGameModule& other) const = 0;
};

class GameBaseModule : public IGameModule {
public:
    int Priority() const override { return 0; }
    bool Updatable() const override { return false; }
    bool FixedUpdatable() const override { return false; }
    bool LateUpdatable() const override { return false; }
    void Update(float, float) override {
        throw NotImplementedException("Module Updatable Trigger is Ture, But Update Function Not Override!");
    }
    void FixedUpdate() override {
        throw NotImplementedException("Module FixedUpdatable Trigger is Ture, But FixedUpdate Function Not Override!");
    }
    void LateUpdate() override {
        throw NotImplementedException("Module LateUpdatable Trigger is Ture, But LateUpdate Function Not Override!");
    }
    void Initialize() override {}
    void OnApplicationFocus(bool) override {}
    void OnApplicationPause(bool) override {}
    void OnApplicationQuit() override {}

    int CompareTo(const IGameModule& other) const final {
        if (Priority() == other.Priority()) return 0;
        return Priority() > other.Priority() ? -1 : 1;
    }
};

}  // namespace horde
