#pragma once
// The template pool: copies of a template object kept for reuse, first in, first out, by the
// template they were copied from. A scene component singleton; its own object is the parking
// place (copies wait under it, inactive).
//
//   UsedObjectPool::CreatePool(bulletTemplate, 32);
//   GameObject* b = UsedObjectPool::Spawn(bulletTemplate, battleRoot, {x, y, 0});
//   ...
//   UsedObjectPool::Recycle(b);
//
// Copies made for a pool are named like the template with "(Spawn)" in place of "(Clone)"; a
// template without a pool gives plain, untracked copies named "<name>(Clone)". A parked copy that
// was destroyed meanwhile is never handed out. Recycling a copy that already waits in its pool is
// ignored with a warning; recycling anything else the pool did not spawn destroys it with a
// warning. Once a pool has grown to its working size, spawning and recycling allocate nothing of
// their own. Main thread only.
#include <cstdint>
#include <vector>

#include "content/PoolContainers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "shell/Singleton.h"

namespace horde::content {

enum class StartupPoolMode { Awake = 0, Start = 1, CallManually = 2 };

struct StartupPool {
    int size = 0;
    engine::Handle<engine::GameObject> prefab;
};

class UsedObjectPool final : public GameFramework::SingletonBehaviour<UsedObjectPool> {
public:
    using GameObject = engine::GameObject;
    using Transform = engine::Transform;
    using Vector3 = engine::Vector3;
    using Quaternion = engine::Quaternion;

    // Scene settings.
    StartupPoolMode startupPoolMode = StartupPoolMode::CallManually;
    std::vector<StartupPool> startupPools;

    void Awake() override;
    void Start() override;
    const char* TypeName() const override { return "UsedObjectPool"; }

    // --- the pool's operations, on the singleton --------------------------------------------
    static void CreateStartupPools();
    static void CreatePool(GameObject* prefab, int initialPoolSize);
    static GameObject* Spawn(GameObject* prefab, Transform* parent, Vector3 position, Quaternion rotation);
    static GameObject* Spawn(GameObject* prefab, Transform* parent, Vector3 position) {
        return Spawn(prefab, parent, position, Quaternion{});
    }
    static GameObject* Spawn(GameObject* prefab, Transform* parent) { return Spawn(prefab, parent, Vector3{}, Quaternion{}); }
    static GameObject* Spawn(GameObject* prefab, Vector3 position, Quaternion rotation) {
        return Spawn(prefab, nullptr, position, rotation);
    }
    static GameObject* Spawn(GameObject* prefab, Vector3 position) { return Spawn(prefab, nullptr, position, Quaternion{}); }
    static GameObject* Spawn(GameObject* prefab) { return Spawn(prefab, nullptr, Vector3{}, Quaternion{}); }
    static void Recycle(GameObject* obj);
    static void RecycleAll(GameObject* prefab);
    static bool IsSpawned(const GameObject* obj);
    static bool IsPooled(const GameObject* obj);  // waiting in a pool
    static int CountPooled(const GameObject* prefab);
    static int CountSpawned(const GameObject* prefab);
    static int CountAllPooled();
    // `list` emptied first unless appendList, then filled and returned.
    static std::vector<GameObject*>& GetPooled(const GameObject* prefab, std::vector<GameObject*>& list, bool appendList);
    static std::vector<GameObject*>& GetSpawned(const GameObject* prefab, std::vector<GameObject*>& list, bool appendList);
    static std::vector<GameObject*> GetPooled(const GameObject* prefab);
    static std::vector<GameObject*> GetSpawned(const GameObject* prefab);
    static void DestroyPooled(GameObject* prefab);
    static GameObject* GetPrefab(const GameObject* obj);

    // --- the same for a component: its object, and the component of the same type back -------
    template <typename T>
    static void CreatePool(T* prefab, int initialPoolSize) {
        CreatePool(ObjectOf(prefab), initialPoolSize);
    }
    template <typename T>
    static T* Spawn(T* prefab, Transform* parent, Vector3 position, Quaternion rotation) {
        GameObject* go = Spawn(ObjectOf(prefab), parent, position, rotation);
        return go ? go->GetComponent<T>() : nullptr;
    }
    template <typename T>
    static T* Spawn(T* prefab, Transform* parent = nullptr) {
        return Spawn(prefab, parent, Vector3{}, Quaternion{});
    }
    template <typename T>
    static void Recycle(T* obj) {
        Recycle(ObjectOf(obj));
    }
    template <typename T>
    static void RecycleAll(T* prefab) {
        RecycleAll(ObjectOf(prefab));
    }
    template <typename T>
    static int CountPooled(const T* prefab) {
        return CountPooled(ObjectOf(prefab));
    }
    template <typename T>
    static int CountSpawned(const T* prefab) {
        return CountSpawned(ObjectOf(prefab));
    }
    template <typename T>
    static std::vector<T*> GetPooled(const T* prefab) {
        return ComponentsOf<T>(GetPooled(ObjectOf(prefab)));
    }
    template <typename T>
    static std::vector<T*> GetSpawned(const T* prefab) {
        return ComponentsOf<T>(GetSpawned(ObjectOf(prefab)));
    }
    template <typename T>
    static void DestroyPooled(T* prefab) {
        DestroyPooled(ObjectOf(prefab));
    }

private:
    struct PoolList {
        engine::Handle<GameObject> prefab;
        RingQueue<engine::Handle<GameObject>> parked;
    };

    template <typename T>
    static GameObject* ObjectOf(T* c) {
        if constexpr (std::is_base_of_v<GameObject, std::remove_cv_t<T>>) return const_cast<GameObject*>(c);
        else return c ? c->gameObject() : nullptr;
    }
    template <typename T>
    static std::vector<T*> ComponentsOf(const std::vector<GameObject*>& objects) {
        std::vector<T*> out;
        for (GameObject* go : objects)
            if (T* t = go->GetComponent<T>()) out.push_back(t);
        return out;
    }

    GameObject* Copy(GameObject& prefab, Transform* parent, const char* suffix);
    void Park(PoolList& pool, GameObject* copy);
    // Forgets spawned copies that were destroyed by other code.
    void ForgetDestroyed();

    struct Spawned {
        engine::Handle<GameObject> copy;
        engine::Handle<GameObject> prefab;
    };

    std::unordered_map<uint64_t, PoolList> pooledObjects;  // by the template's packed id
    RecyclingMap<uint64_t, Spawned> spawnedObjects;        // by the copy's packed id
    RecyclingMap<uint64_t, uint64_t> parkedObjects;  // copy -> template id, while it waits
    bool startupPoolsCreated = false;
    static inline std::vector<GameObject*> tempList;
};

// The operations as free-standing shortcuts.
struct UsedObjectPoolExtensions {
    template <typename T>
    static void CreatePool(T* prefab, int initialPoolSize = 0) {
        UsedObjectPool::CreatePool(prefab, initialPoolSize);
    }
    template <typename T, typename... A>
    static auto Spawn(T* prefab, A&&... args) {
        return UsedObjectPool::Spawn(prefab, std::forward<A>(args)...);
    }
    template <typename T>
    static void Recycle(T* obj) {
        UsedObjectPool::Recycle(obj);
    }
    template <typename T>
    static void RecycleAll(T* prefab) {
        UsedObjectPool::RecycleAll(prefab);
    }
    template <typename T>
    static int CountPooled(const T* prefab) {
        return UsedObjectPool::CountPooled(prefab);
    }
    template <typename T>
    static int CountSpawned(const T* prefab) {
        return UsedObjectPool::CountSpawned(prefab);
    }
    template <typename T>
    static void DestroyPooled(T* prefab) {
        UsedObjectPool::DestroyPooled(prefab);
    }
};

}  // namespace horde::content
