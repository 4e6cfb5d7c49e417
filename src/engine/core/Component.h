#pragma once
// A component: behaviour attached to a scene object, driven by the frame driver through the
// engine's lifecycle. Awake runs when the component first finds its object active, then OnEnable;
// Start runs once before its first update; Update / LateUpdate / FixedUpdate run while it is
// enabled on an active object; OnDisable when it stops being so; OnDestroy when destroyed (only if
// it had awoken).
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace horde::engine {

class GameObject;
class Transform;
class World;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);  // copies settings, never identity or owner
    ~Component() override = default;

    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;
    World* world() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationQuit() {}

    // A copy for Instantiate; components that cannot be copied return null and are left out of
    // the copy. Derive from Cloneable<T> to get this from T's copy constructor.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    // Runs the routine at once up to its first wait, then from the frame driver.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    const char* TypeName() const override { return "Component"; }

private:
    friend class GameObject;
    friend class World;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableSent_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool destroying_ = false;
};

template <typename T, typename Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

}  // namespace horde::engine
