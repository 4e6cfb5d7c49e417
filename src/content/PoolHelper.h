#pragma once
// Scene objects made from object templates by address, reused through the path pool (Pool.h).
// A request for an address takes a parked object of that address; only when there is none is the
// template loaded through the asset manager and copied. Every copy made here is remembered with
// its address, so it can be recycled without naming the address, and ClearPrefabPool can destroy
// all objects of an address (parked or in use) and release the template.
//
// Parked objects wait inactive under "tempRecyleRoot" (inactive, kept across scene loads) unless
// the caller names another root; "tempRecyleEnableRoot" (active) is the second parking root.
// Both are made by InitPoolHelper, once per world. Main thread only.
#include <any>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace horde::content {

class PoolHelper {
public:
    using LoadCallback = std::function<void(engine::GameObject*, const std::any& userData)>;

    // Makes both parking roots in the current world unless they exist.
    static void InitPoolHelper();
    static engine::GameObject* tempRecyleRoot();
    static engine::GameObject* tempRecyleEnableRoot();

    // A parked object (placed under `parent` keeping its world position, activated) at once, or a
    // new copy under `parent` once the template has loaded; null when it fails to load (logged).
    // With nameUsePath the object is named `path`. A parent destroyed meanwhile gets no copy.
    static void LoadPrefabAsync(std::string_view path, LoadCallback callBack, engine::Transform* parent = nullptr,
                                std::any userData = {}, bool nameUsePath = false);
    // The same, waiting for the template; null when it does not load.
    static engine::GameObject* LoadPrefabSync(std::string_view path, engine::Transform* parent = nullptr);
    // Loads the template once and parks `count` new copies.
    static void PreloadPrefabToPoolAsync(std::string_view path, int count);

    // Deactivates the object, places it under `recyleRoot` (null: tempRecyleRoot) and parks it
    // under the address it was made from. An object not made here is logged and left alone.
    static void Recycle(engine::GameObject* obj, engine::Transform* recyleRoot = nullptr);
    // The same under the given address, for objects made elsewhere.
    static void Recycle(std::string_view path, engine::GameObject* obj, engine::Transform* recyleRoot = nullptr);
    // Recycle, with `path` as the address of an object not made here.
    static void RecycleDelay(engine::GameObject* obj, std::string_view path = {}, engine::Transform* recyleRoot = nullptr);
    // Recycles at once (the time has no effect), under tempRecyleRoot.
    static void RecyleWithTime(engine::GameObject* obj, float time, std::string_view path = {});

    // Destroys every object made from the address, parked or in use, and releases the template.
    static void ClearPrefabPool(std::string_view path);
    static void ClearPrefabPool(engine::GameObject* obj);
    static void ClearAllPrefab();

    // The address the object was made from; null when it was not made here.
    static const std::string* AddressOf(const engine::GameObject* obj);
    static size_t MadeCount();
    static void ResetForTests();
};

}  // namespace horde::content
