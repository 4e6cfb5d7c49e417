#pragma once
// The four singleton bases.
//  - Singleton<T>: a plain object created on first use under a per-type lock, then InitInstance().
//  - GameFramework::Singleton<T>: the same, locking only while no instance exists; no init call.
//  - GameFramework::SingletonBehaviour<T>: a scene component kept across scene loads under the
//    SingletonParent object; once destroyed (application quitting) it is never created again in
//    the same run and Instance() answers null.
//  - SingletonBehaviour<T>: the older component base (top level, info-level quit message).
// A "run" of the component singletons is one World: a new World starts with fresh state.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde {

// "Namespace.Type" for diagnostics: the C++ name without the root namespace, dots for "::".
std::string TypeFullName(const std::type_info& type);

namespace detail {
// A component singleton's per-type state, started afresh when another world runs (a new run).
template <typename State>
State& ForCurrentWorld(State& state) {
    const engine::World* current = engine::World::Current();
    uint64_t w = current ? current->serial() : 0;
    if (state.world != w) {
        state.world = w;
        state.instance.Reset();
        state.applicationIsQuitting = false;
    }
    return state;
}
}  // namespace detail

template <typename T>
class Singleton {
public:
    static T& Instance() {
        std::lock_guard lock(mutex_);
        if (!instance_) {
            instance_.reset(new T());  // constructors may be non-public: T befriends Singleton<T>
            instance_->InitInstance();
        }
        return *instance_;
    }
    // Tests only: forget the instance so the next access builds a fresh one.
    static void DestroyInstanceForTests() {
        std::lock_guard lock(mutex_);
        instance_.reset();
    }
    virtual ~Singleton() = default;

protected:
    Singleton() = default;
    virtual void InitInstance() {}

private:
    static inline std::mutex mutex_;
    static inline std::unique_ptr<T> instance_;
};

namespace GameFramework {

template <typename T>
class Singleton {
public:
    static T& Instance() {
        T* p = instance_.load(std::memory_order_acquire);
        if (!p) {
            std::lock_guard lock(mutex_);
            p = instance_.load(std::memory_order_relaxed);
            if (!p) {
                storage_.reset(new T());
                p = storage_.get();
                instance_.store(p, std::memory_order_release);
            }
        }
        return *p;
    }
    virtual ~Singleton() = default;
    virtual void Initialize() {}
    virtual void Release() {}

protected:
    Singleton() = default;

private:
    static inline std::mutex mutex_;
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::unique_ptr<T> storage_;
};

enum class UpdateMode { FIXED_UPDATE = 0, UPDATE = 1, LATE_UPDATE = 2 };

// Components that take a Release() call from SingletonParent at quit.
class IReleasable {
public:
    virtual ~IReleasable() = default;
    virtual void Release() = 0;
};

class SingletonParent;
engine::Transform* SingletonParentTransform();  // the parent object's transform, created on demand

template <typename T>
class SingletonBehaviour : public engine::Component, public IReleasable {
public:
    static T* Instance() {
        State& s = StateForCurrentWorld();
        if (s.applicationIsQuitting) {
            Log::Warning("[Singleton] Instance '" + TypeFullName(typeid(T)) +
                         "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        if (T* t = s.instance.Get()) return t;
        std::lock_guard lock(s.mutex);
        if (T* t = s.instance.Get()) return t;
        engine::World* world = engine::World::Current();
        if (!world) return nullptr;
        std::vector<T*> found;
        world->FindObjectsOfType<T>(found, true);
        if (!found.empty()) {
            s.instance = found.front();
            if (found.size() > 1)
                Log::Error("[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                           "Reopenning the scene might fix it.");
            return s.instance.Get();
        }
        engine::GameObject* go = world->CreateGameObject("(Singleton) " + TypeFullName(typeid(T)));
        T* t = go->AddComponent<T>();
        s.instance = t;
        world->DontDestroyOnLoad(go);
        if constexpr (!std::is_same_v<T, SingletonParent>) {
            if (engine::Transform* parent = SingletonParentTransform()) go->transform()->SetParent(parent, true);
        }
        return t;
    }

    static bool HasInstance() { return StateForCurrentWorld().instance.Get() != nullptr; }

    static void DestroySingleton() {
        if (T* t = Instance()) {
            if (auto* w = t->world()) w->Destroy(t->gameObject());
        }
    }

    UpdateMode updateMode = UpdateMode::UPDATE;

    virtual void OnUpdate(float /*delta*/) {}
    void Release() override {}

    void Update() override {
        if (updateMode == UpdateMode::UPDATE) OnUpdate(world()->time().deltaTime);
    }
    void LateUpdate() override {
        if (updateMode == UpdateMode::LATE_UPDATE) OnUpdate(world()->time().deltaTime);
    }
    void FixedUpdate() override {
        if (updateMode == UpdateMode::FIXED_UPDATE) OnUpdate(world()->time().fixedDeltaTime);
    }
    void OnDestroy() override {
        State& s = StateForCurrentWorld();
        s.instance.Reset();
        s.applicationIsQuitting = true;
    }

private:
    struct State {
        uint64_t world = 0;
        engine::Handle<T> instance;
        bool applicationIsQuitting = false;
        std::mutex mutex;
    };
    static State& StateForCurrentWorld() {
        static State state;
        return detail::ForCurrentWorld(state);
    }
};

class SingletonParent final : public SingletonBehaviour<SingletonParent> {
public:
    // Sends Release to every releasable component of this object and all objects below it.
    void OnApplicationQuit() override;
    const char* TypeName() const override { return "SingletonParent"; }
};

}  // namespace GameFramework

// The older component base: the instance is kept at the top level and a second component of the
// same type destroys its own object.
template <typename T>
class SingletonBehaviour : public engine::Component {
public:
    static T* Instance() {
        State& s = StateForCurrentWorld();
        std::lock_guard lock(s.mutex);
        if (s.applicationIsQuitting) {
            GameFramework::Log::Info("[Singleton] Instance '" + TypeFullName(typeid(T)) +
                                     "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        if (T* t = s.instance.Get()) return t;
        engine::World* world = engine::World::Current();
        if (!world) return nullptr;
        std::vector<T*> found;
        world->FindObjectsOfType<T>(found, true);
        if (!found.empty()) {
            s.instance = found.front();
            if (found.size() > 1)
                GameFramework::Log::Error("[Singleton] Something went really wrong  - there should never be more than 1 "
                                          "singleton! Reopening the scene might fix it.");
            return s.instance.Get();
        }
        engine::GameObject* go = world->CreateGameObject("(singleton) " + TypeFullName(typeid(T)));
        s.creating = true;
        T* t = go->AddComponent<T>();
        s.creating = false;
        s.instance = t;
        GameFramework::Log::Info("[Singleton] An instance of " + TypeFullName(typeid(T)) +
                                 " is needed in the scene, so '" + go->GetName() + "' was created.");
        return t;
    }

    void Awake() override {
        State& s = StateForCurrentWorld();
        T* self = static_cast<T*>(this);
        if (!s.instance.Get()) s.instance = self;
        if (s.instance.Get() == self) {
            world()->DontDestroyOnLoad(gameObject());
            InitInstance();
        } else {
            world()->Destroy(gameObject());
        }
    }
    void OnDestroy() override {
        State& s = StateForCurrentWorld();
        if (s.instance.Get() == nullptr || s.instance.Id() == Id()) s.applicationIsQuitting = true;
    }

protected:
    virtual void InitInstance() {}

private:
    struct State {
        uint64_t world = 0;
        engine::Handle<T> instance;
        bool applicationIsQuitting = false;
        bool creating = false;
        std::recursive_mutex mutex;
    };
    static State& StateForCurrentWorld() {
        static State state;
        return detail::ForCurrentWorld(state);
    }
};

}  // namespace horde
