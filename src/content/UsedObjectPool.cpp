/*
 * Hands out copies of template objects and takes them back for reuse. CreatePool registers a
 * template and fills its queue, Spawn takes the oldest usable copy or makes one, and Recycle
 * queues it again. Three maps keyed by packed id hold the state: pools by template, spawned copies
 * and parked copies. Spawn and Recycle remove a copy from one of the last two before entering it
 * in the other. CreatePool has to run before Spawn, or the result is a plain clone that Recycle
 * destroys.
 */
#include "content/UsedObjectPool.h"

#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::content {

using engine::GameObject;
using engine::Handle;
using engine::Transform;
using GameFramework::Log;

namespace {

// An object whose destruction is only queued counts as gone too, so one that still exists but is
// about to disappear is not handed out or counted.
bool UsableObject(const GameObject* go) { return go && !go->IsDestroying() && !go->IsDestroyQueued(); }

void DestroyUsed(GameObject* go) {
    if (UsableObject(go) && go->world()) go->world()->Destroy(go);
}

void DestroyUnknown(GameObject* obj) {
    Log::Warning("{0} has been recycled or not in pooled, it will be destroyed", obj->GetName());
    DestroyUsed(obj);
}

}  // namespace

// With CallManually neither this hook nor Start does anything, and other code has to call
// CreateStartupPools.
void UsedObjectPool::Awake() {
    if (startupPoolMode == StartupPoolMode::Awake) CreateStartupPools();
}

void UsedObjectPool::Start() {
    if (startupPoolMode == StartupPoolMode::Start) CreateStartupPools();
}

GameObject* UsedObjectPool::Copy(GameObject& prefab, Transform* parent, const char* suffix) {
    GameObject* go = prefab.world()->Instantiate(prefab, parent, false);
    go->SetName(prefab.GetName() + suffix);
    return go;
}

// The copy must not be in spawnedObjects at this point. The queue gives the order of reuse, while
// parkedObjects lets Recycle and IsPooled answer by id without searching the queues. Both are
// filled before SetActive, so code that runs on deactivation already finds the copy parked.
void UsedObjectPool::Park(PoolList& pool, GameObject* copy) {
    pool.parked.PushBack(copy);
    parkedObjects.Insert(copy->Id().Packed(), pool.prefab.Id().Packed());
    copy->transform()->SetParent(transform(), false);
    copy->SetActive(false);
}

void UsedObjectPool::ForgetDestroyed() {
    spawnedObjects.EraseIf([](const auto& entry) { return !UsableObject(entry.second.copy.Get()); });
}

void UsedObjectPool::CreateStartupPools() {
    UsedObjectPool* p = Instance();
    if (!p || p->startupPoolsCreated) return;
    // Set before the loop and kept per instance, so a second call on the same instance adds
    // nothing.
    p->startupPoolsCreated = true;
    for (const StartupPool& entry : p->startupPools) CreatePool(entry.prefab.Get(), entry.size);
}

// An existing pool is left as it is, so calling again with a larger size does not grow it. A size
// of 0 or less still registers the template with an empty queue, and Spawn then makes tracked
// copies on demand. With size 2 the loop runs at parked sizes 0 and 1 and stops at 2.
void UsedObjectPool::CreatePool(GameObject* prefab, int initialPoolSize) {
    UsedObjectPool* p = Instance();
    if (!p || !UsableObject(prefab)) return;
    const uint64_t key = prefab->Id().Packed();
    if (p->pooledObjects.contains(key)) return;
    PoolList& pool = p->pooledObjects[key];
    pool.prefab = prefab;
    if (initialPoolSize <= 0) return;
    // The template sleeps while it is copied, so its copies do not wake before they are parked.
    const bool active = prefab->activeSelf();
    prefab->SetActive(false);
    while (static_cast<int>(pool.parked.size()) < initialPoolSize) {
        GameObject* copy = p->Copy(*prefab, p->transform(), "(Spawn)");
        p->Park(pool, copy);
    }
    prefab->SetActive(active);
}

GameObject* UsedObjectPool::Spawn(GameObject* prefab, Transform* parent, Vector3 position, Quaternion rotation) {
    if (!UsableObject(prefab)) return nullptr;
    UsedObjectPool* p = Instance();
    PoolList* found = nullptr;
    if (p)
        if (auto it = p->pooledObjects.find(prefab->Id().Packed()); it != p->pooledObjects.end()) found = &it->second;
    if (!found) {
        GameObject* go = prefab->world()->Instantiate(*prefab, parent, false);
        go->SetName(prefab->GetName() + "(Clone)");
        go->transform()->SetLocalPosition(position);
        go->transform()->SetLocalRotation(rotation);
        go->SetActive(true);
        return go;
    }
    PoolList& pool = *found;
    GameObject* go = nullptr;
    // Each handle popped also leaves parkedObjects, usable or not, so the two stay in step. With A
    // destroyed and B alive in the queue, A is dropped, B is returned and the queue ends empty.
    while (!pool.parked.empty()) {
        Handle<GameObject> h = pool.parked.PopFront();
        p->parkedObjects.Erase(h.Id().Packed());
        if (GameObject* g = h.Get(); UsableObject(g)) {  // one destroyed meanwhile is skipped
            go = g;
            break;
        }
    }
    if (!go) go = p->Copy(*prefab, parent, "(Spawn)");
    // Parent and placement are set before activation, so a parked copy wakes up where it belongs
    // and not under the pool's object.
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition(position);
    go->transform()->SetLocalRotation(rotation);
    go->SetActive(true);
    p->spawnedObjects.Insert(go->Id().Packed(), Spawned{go, pool.prefab});
    return go;
}

void UsedObjectPool::Recycle(GameObject* obj) {
    if (!obj) return;
    if (!HasInstance()) {
        DestroyUnknown(obj);
        return;
    }
    UsedObjectPool* p = Instance();
    const uint64_t id = obj->Id().Packed();
    if (p->parkedObjects.Contains(id)) {
        Log::Warning("{0} is already in the pool, recycle ignored", obj->GetName());
        return;
    }
    Spawned* recorded = p->spawnedObjects.Find(id);
    if (!recorded) {
        DestroyUnknown(obj);
        return;
    }
    // Copied out first, because recorded points into the entry that the next line erases.
    Handle<GameObject> prefab = recorded->prefab;
    p->spawnedObjects.Erase(id);
    if (obj->IsDestroying()) return;  // destroyed by other code: just forget it
    // The pool may be gone: DestroyPooled removes it but leaves copies that are out in
    // spawnedObjects. Such a copy has no queue to return to and is destroyed here.
    auto it = p->pooledObjects.find(prefab.Id().Packed());
    if (it == p->pooledObjects.end()) {
        DestroyUnknown(obj);
        return;
    }
    p->Park(it->second, obj);
}

void UsedObjectPool::RecycleAll(GameObject* prefab) {
    if (!prefab || !HasInstance()) return;
    // Recycle erases from spawnedObjects, so the copies are collected into a list first instead of
    // being recycled while that map is walked.
    GetSpawned(prefab, tempList, false);
    for (GameObject* go : tempList) Recycle(go);
    tempList.clear();
}

// Looks up the record without pruning, so a copy destroyed by other code can still count as
// spawned until CountSpawned or GetSpawned runs ForgetDestroyed.
bool UsedObjectPool::IsSpawned(const GameObject* obj) {
    return obj && HasInstance() && Instance()->spawnedObjects.Contains(obj->Id().Packed());
}

bool UsedObjectPool::IsPooled(const GameObject* obj) {
    return obj && HasInstance() && Instance()->parkedObjects.Contains(obj->Id().Packed());
}

// Counts live copies, not queue entries: three parked handles with one object destroyed give 2.
// The dead handle stays queued until Spawn or DestroyPooled pops it.
int UsedObjectPool::CountPooled(const GameObject* prefab) {
    if (!prefab || !HasInstance()) return 0;
    UsedObjectPool* p = Instance();
    auto it = p->pooledObjects.find(prefab->Id().Packed());
    if (it == p->pooledObjects.end()) return 0;
    int n = 0;
    for (size_t i = 0; i < it->second.parked.size(); ++i)
        if (UsableObject(it->second.parked[i].Get())) ++n;
    return n;
}

int UsedObjectPool::CountSpawned(const GameObject* prefab) {
    if (!prefab || !HasInstance()) return 0;
    UsedObjectPool* p = Instance();
    p->ForgetDestroyed();
    int n = 0;
    for (const auto& [id, spawned] : p->spawnedObjects)
        if (spawned.prefab.Id() == prefab->Id()) ++n;
    return n;
}

int UsedObjectPool::CountAllPooled() {
    if (!HasInstance()) return 0;
    int n = 0;
    for (const auto& [key, pool] : Instance()->pooledObjects)
        for (size_t i = 0; i < pool.parked.size(); ++i)
            if (UsableObject(pool.parked[i].Get())) ++n;
    return n;
}

std::vector<GameObject*>& UsedObjectPool::GetPooled(const GameObject* prefab, std::vector<GameObject*>& list,
                                                     bool appendList) {
    if (!appendList) list.clear();
    if (!prefab || !HasInstance()) return list;
    UsedObjectPool* p = Instance();
    auto it = p->pooledObjects.find(prefab->Id().Packed());
    if (it == p->pooledObjects.end()) return list;
    for (size_t i = 0; i < it->second.parked.size(); ++i)
        if (GameObject* go = it->second.parked[i].Get(); UsableObject(go)) list.push_back(go);
    return list;
}

std::vector<GameObject*>& UsedObjectPool::GetSpawned(const GameObject* prefab, std::vector<GameObject*>& list,
                                                      bool appendList) {
    if (!appendList) list.clear();
    if (!prefab || !HasInstance()) return list;
    UsedObjectPool* p = Instance();
    p->ForgetDestroyed();
    for (const auto& [id, spawned] : p->spawnedObjects)
        if (spawned.prefab.Id() == prefab->Id()) list.push_back(spawned.copy.Get());
    return list;
}

std::vector<GameObject*> UsedObjectPool::GetPooled(const GameObject* prefab) {
    std::vector<GameObject*> out;
    GetPooled(prefab, out, false);
    return out;
}

std::vector<GameObject*> UsedObjectPool::GetSpawned(const GameObject* prefab) {
    std::vector<GameObject*> out;
    GetSpawned(prefab, out, false);
    return out;
}

void UsedObjectPool::DestroyPooled(GameObject* prefab) {
    if (!prefab || !HasInstance()) return;
    UsedObjectPool* p = Instance();
    auto it = p->pooledObjects.find(prefab->Id().Packed());
    if (it == p->pooledObjects.end()) return;
    // The queue is moved out and the map entry erased before anything is destroyed, so code
    // reacting to a destruction finds no pool for this template. Copies that are out are not
    // touched.
    PoolList pool = std::move(it->second);
    p->pooledObjects.erase(it);
    while (!pool.parked.empty()) {
        Handle<GameObject> h = pool.parked.PopFront();
        p->parkedObjects.Erase(h.Id().Packed());
        DestroyUsed(h.Get());
    }
}

// Answers for spawned copies only. A parked copy gives null, since Recycle erased its record.
GameObject* UsedObjectPool::GetPrefab(const GameObject* obj) {
    if (!obj || !HasInstance()) return nullptr;
    const Spawned* spawned = Instance()->spawnedObjects.Find(obj->Id().Packed());
    return spawned ? spawned->prefab.Get() : nullptr;
}

}  // namespace horde::content
