#pragma once
// Holds the service modules, one per concrete type, and calls their hooks in registration order.
// The manager never sorts and catches nothing: an error from a hook propagates to the frame.
#include <memory>
#include <typeindex>
#include <vector>

#include "shell/GameModule.h"

namespace horde {

class GameModuleManager {
public:
    // Registers an instance the caller keeps alive (a static singleton); ignored when its type is
    // already registered.
    void Add(IGameModule& instance);

    // The registered module of type T, created and registered (owned here) when there is none.
    template <typename T>
    T& Add() {
        if (T* existing = Get<T>()) return *existing;
        auto module = std::make_unique<T>();
        T& ref = *module;
        Register(std::type_index(typeid(T)), ref, std::move(module));
        return ref;
    }

    template <typename T>
    T* Get() const {
        for (const auto& e : modules_)
            if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.module);
        return nullptr;
    }

    void Initialize();
    void Update(float elapsedTime, float realElapsedTime);
    void LateUpdate();
    void FixedUpdate();
    void OnApplicationFocus(bool focus);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    size_t Count() const { return modules_.size(); }
    const std::vector<IGameModule*>& updateList() const { return updateList_; }
    const std::vector<IGameModule*>& lateUpdateList() const { return lateUpdateList_; }
    const std::vector<IGameModule*>& fixedUpdateList() const { return fixedUpdateList_; }

private:
    struct Entry {
        std::type_index type;
        IGameModule* module;
        std::unique_ptr<IGameModule> owned;  // null for instances registered by reference
    };
    void Register(std::type_index type, IGameModule& module, std::unique_ptr<IGameModule> owned);

    std::vector<Entry> modules_;
    std::vector<IGameModule*> updateList_;
    std::vector<IGameModule*> lateUpdateList_;
    std::vector<IGameModule*> fixedUpdateList_;
};

}  // namespace horde
