#pragma once
// A component: behaviour attached to a scene object, driven by the frame driver through the
// engine's lifecycle. Awake runs when the component first finds its object active, then OnEnable;
// Start runs once before its first update; Update / LateUpdate / FixedUpdate run while it is
// enabled on an active object; OnDisable when it stops being so; OnDestroy when destroyed (only if
// it had awoken).
//
// The frame driver visits a component in a per-frame pass only if its type overrides that pass's
// hook: GameObject::AddComponent<T> records which hooks T declares (HookMaskOf<T>), copies inherit
// the record, and a component attached any other way is visited by every pass.
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace horde::engine {

class GameObject;
class Transform;
class World;

// The hooks the world calls from lists (one list per hook, in registration order), then Start,
// which only decides whether a component waits for a Start pass at all.
enum class Hook : uint8_t { FixedUpdate, Update, LateUpdate, ApplicationFocus, ApplicationPause, ApplicationQuit, Start };
inline constexpr int kHookListCount = 6;
inline constexpr int kHookCount = 7;
using HookMask = uint8_t;
inline constexpr HookMask HookBit(Hook h) { return static_cast<HookMask>(1u << static_cast<unsigned>(h)); }
inline constexpr HookMask kAllHooks = static_cast<HookMask>((1u << kHookCount) - 1);

template <typename T>
constexpr HookMask HookMaskOf();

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

    // The hooks the world calls this component for (see HookMaskOf).
    HookMask hooks() const { return hooks_; }

private:
    friend class GameObject;
    friend class World;
    static constexpr uint32_t kUnlisted = UINT32_MAX;
    GameObject* owner_ = nullptr;
    uint32_t hookSlot_[kHookListCount] = {kUnlisted, kUnlisted, kUnlisted, kUnlisted, kUnlisted, kUnlisted};
    HookMask hooks_ = kAllHooks;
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

namespace detail {
// True when T (or a base between T and Component) declares the hook: `&T::Update` then names that
// class's member instead of Component's. A hook T cannot name (private, or overloaded) counts as
// declared, so the component is visited rather than silently skipped.
#define HORDE_DECLARES_HOOK(NAME, SIG)                                                   \
    template <typename T>                                                                \
    constexpr bool Declares##NAME() {                                                    \
        if constexpr (requires { &T::NAME; })                                            \
            return !std::is_same_v<decltype(&T::NAME), SIG>;                             \
        else                                                                             \
            return true;                                                                 \
    }
HORDE_DECLARES_HOOK(FixedUpdate, void (Component::*)())
HORDE_DECLARES_HOOK(Update, void (Component::*)())
HORDE_DECLARES_HOOK(LateUpdate, void (Component::*)())
HORDE_DECLARES_HOOK(OnApplicationFocus, void (Component::*)(bool))
HORDE_DECLARES_HOOK(OnApplicationPause, void (Component::*)(bool))
HORDE_DECLARES_HOOK(OnApplicationQuit, void (Component::*)())
HORDE_DECLARES_HOOK(Start, void (Component::*)())
#undef HORDE_DECLARES_HOOK
}  // namespace detail

template <typename T>
constexpr HookMask HookMaskOf() {
    static_assert(std::is_base_of_v<Component, T>);
    HookMask m = 0;
    if (detail::DeclaresFixedUpdate<T>()) m |= HookBit(Hook::FixedUpdate);
    if (detail::DeclaresUpdate<T>()) m |= HookBit(Hook::Update);
    if (detail::DeclaresLateUpdate<T>()) m |= HookBit(Hook::LateUpdate);
    if (detail::DeclaresOnApplicationFocus<T>()) m |= HookBit(Hook::ApplicationFocus);
    if (detail::DeclaresOnApplicationPause<T>()) m |= HookBit(Hook::ApplicationPause);
    if (detail::DeclaresOnApplicationQuit<T>()) m |= HookBit(Hook::ApplicationQuit);
    if (detail::DeclaresStart<T>()) m |= HookBit(Hook::Start);
    return m;
}

}  // namespace horde::engine
