/*
 * Hands out scene objects by address, asking Pool for a parked one first and otherwise copying a
 * loaded template. MakeCopy records each new copy in dirPath under its packed id; the recycle
 * methods read that record to find the address, and the clear methods use it to reach objects in
 * use as well as parked ones. A returned object goes through Park, which deactivates it, moves it
 * under a root and pushes it on the address's stack. The default roots are made when first needed.
 */
#include "content/PoolHelper.h"

#include <unordered_map>

#include "content/Pool.h"
#include "content/UResourceManager.h"
#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::content {

using engine::GameObject;
using engine::Handle;
using engine::TemplateAsset;
using engine::Transform;
using GameFramework::Log;

namespace {

struct Made {
    Handle<GameObject> object;
    std::string address;
};

struct HelperState {
    // An entry stays through parking and reuse, so a copy can be returned many times without its
    // address being named.
    std::unordered_map<uint64_t, Made> dirPath;  // by packed object id
    Handle<GameObject> recycleRoot;
    Handle<GameObject> recycleEnableRoot;
};

HelperState& Helper() {
    static HelperState state;
    return state;
}

// The default parking root, made on first need: an object recycled before start-up would
// otherwise stay active where it was.
Transform* DefaultRoot() {
    if (!Helper().recycleRoot.Get()) PoolHelper::InitPoolHelper();
    GameObject* root = Helper().recycleRoot.Get();
    return root ? root->transform() : nullptr;
}

Transform* EnableRoot() {
    if (!Helper().recycleEnableRoot.Get()) PoolHelper::InitPoolHelper();
    GameObject* root = Helper().recycleEnableRoot.Get();
    return root ? root->transform() : nullptr;
}

// Returns null and records nothing when the template gives no object. Without nameUsePath a copy
// that comes up as "Orc" is renamed "Orc(Clone)".
GameObject* MakeCopy(const TemplateAsset& tpl, Transform* parent, const std::string& path, bool nameUsePath) {
    GameObject* go = tpl.Instantiate(parent, false);
    if (!go) return nullptr;
    go->SetName(nameUsePath ? path : go->GetName() + "(Clone)");
    Helper().dirPath.try_emplace(go->Id().Packed(), Made{go, path});
    return go;
}

// Parks the object under `root` unless it already waits in a pool (Pool::Recycle logs that).
void Park(const std::string& address, GameObject* obj, Transform* root) {
    // Asked before anything is changed, because an object that already waits must not be moved
    // from the root it waits under. The Pool::Recycle call here parks nothing and serves only for
    // its warning.
    if (Pool::IsParked(obj)) {
        Pool::Recycle(address, obj);
        return;
    }
    // Needed even though the default root is inactive, since a root named by the caller may be
    // active.
    obj->SetActive(false);
    obj->transform()->SetParent(root, true);
    Pool::Recycle(address, obj);
}

const std::string* Recorded(const GameObject* obj) {
    if (!obj) return nullptr;
    auto it = Helper().dirPath.find(obj->Id().Packed());
    return it == Helper().dirPath.end() ? nullptr : &it->second.address;
}

// Null, an object already being destroyed and one that belongs to no world are passed over, so the
// clear methods can pass in whatever a handle gives.
void DestroyObject(GameObject* go) {
    if (go && !go->IsDestroying() && go->world()) go->world()->Destroy(go);
}

}  // namespace

// Each root is tested through its own handle, so a later call remakes only the one that is gone.
// Without a current world nothing is made, and DefaultRoot and EnableRoot then return null.
void PoolHelper::InitPoolHelper() {
    HelperState& s = Helper();
    engine::World* world = engine::World::Current();
    if (!world) return;
    if (!s.recycleRoot.Get()) {
        GameObject* root = world->CreateGameObject("tempRecyleRoot");
        root->SetActive(false);
        world->DontDestroyOnLoad(root);
        s.recycleRoot = root;
    }
    if (!s.recycleEnableRoot.Get()) {
        GameObject* root = world->CreateGameObject("tempRecyleEnableRoot");
        world->DontDestroyOnLoad(root);
        s.recycleEnableRoot = root;
    }
}

GameObject* PoolHelper::tempRecyleRoot() { return Helper().recycleRoot.Get(); }
GameObject* PoolHelper::tempRecyleEnableRoot() { return Helper().recycleEnableRoot.Get(); }

// With a parked object callBack runs before this method returns, so the caller's state must be
// ready by then; otherwise it runs when the load completes. It is called on failure too, with a
// null object.
void PoolHelper::LoadPrefabAsync(std::string_view path, LoadCallback callBack, Transform* parent, std::any userData,
                                 bool nameUsePath) {
    if (GameObject* parked = Pool::GetItem(path)) {
        parked->transform()->SetParent(parent, true);
        parked->SetActive(true);
        if (nameUsePath) parked->SetName(path);
        if (callBack) callBack(parked, userData);
        return;
    }
    // The request can outlive the arguments, so the path is copied and the parent held by handle.
    // hasParent separates "no parent wanted" from "parent gone": both give a null handle result,
    // but only the second must prevent the copy.
    UResourceManager::LoadAsset<TemplateAsset>(
        path, [path = std::string(path), callBack = std::move(callBack), parentHandle = Handle<Transform>(parent),
               hasParent = parent != nullptr, userData = std::move(userData), nameUsePath](const AssetRequest& r) {
            GameObject* copy = nullptr;
            auto tpl = r.ResultAs<TemplateAsset>();
            if (r.error() || !tpl) {
                Log::Error("ResHelp load asset error :" + path);
            } else if (hasParent && !parentHandle.Get()) {
                Log::Warning("ResHelp parent destroyed before the asset loaded :" + path);
            } else {
                copy = MakeCopy(*tpl, parentHandle.Get(), path, nameUsePath);
            }
            if (callBack) callBack(copy, userData);
        });
}

GameObject* PoolHelper::LoadPrefabSync(std::string_view path, Transform* parent) {
    GameObject* go = Pool::GetItem(path);
    if (!go) {
        auto tpl = UResourceManager::LoadAssetSync<TemplateAsset>(path);
        if (tpl) go = MakeCopy(*tpl, parent, std::string(path), false);
        if (!go) {
            Log::Error("PoolHelp load asset is null");
            return nullptr;
        }
    }
    // Applies to both sources: a parked object is still inactive under its parking root, while a
    // fresh copy already sits under the parent.
    go->SetActive(true);
    go->transform()->SetParent(parent, true);
    return go;
}

// One callback is shared by all requests, and each successful completion makes and parks one copy:
// a count of 3 issues three requests and parks up to three objects. A count of zero or less
// requests nothing.
void PoolHelper::PreloadPrefabToPoolAsync(std::string_view path, int count) {
    if (path.empty()) {
        Log::Error("预加载的地址为空" + std::string(path));
        return;
    }
    AssetCallback preloaded([path = std::string(path)](const AssetRequest& r) {
        auto tpl = r.ResultAs<TemplateAsset>();
        if (r.error() || !tpl) {
            Log::Error("PoolHelp Preload asset error :" + path);
            return;
        }
        GameObject* go = MakeCopy(*tpl, nullptr, path, false);
        if (!go) {
            Log::Error("PoolHelp Preload asset error :" + path);
            return;
        }
        Recycle(path, go, nullptr);
        Log::Info("PreloadAsset success :" + path);
    });
    for (int i = 0; i < count; ++i) UResourceManager::LoadAsset<TemplateAsset>(path, preloaded);
}

void PoolHelper::Recycle(GameObject* obj, Transform* recyleRoot) {
    if (!obj) return;
    Transform* root = recyleRoot ? recyleRoot : DefaultRoot();
    // With no root to be had the object stays where it is, still active and not parked.
    if (!root) return;
    const std::string* address = Recorded(obj);
    if (!address) {
        Log::Error("Recycle Error ! 资源创建没有走池子！" + obj->GetName());
        return;
    }
    Park(*address, obj, root);
}

// The given path decides the stack even when the object has a recorded address. The record itself
// is not changed, so ClearPrefabPool still finds the object by the address it was made from.
void PoolHelper::Recycle(std::string_view path, GameObject* obj, Transform* recyleRoot) {
    if (!obj) return;
    Transform* root = recyleRoot ? recyleRoot : DefaultRoot();
    if (!root) return;
    Park(std::string(path), obj, root);
}

void PoolHelper::RecycleDelay(GameObject* obj, std::string_view path, Transform* recyleRoot) {
    if (!obj) return;
    Transform* root = recyleRoot ? recyleRoot : DefaultRoot();
    if (!root) return;
    const std::string* address = Recorded(obj);
    if (!address && path.empty()) {
        Log::Error("Recycle Error ! 资源创建没有走池子,回收请加上路径！");
        return;
    }
    // The recorded address wins over the argument: an object made from "a" and returned with path
    // "b" goes on the stack of "a".
    Park(address ? *address : std::string(path), obj, root);
}

void PoolHelper::RecyleWithTime(GameObject* obj, float /*time*/, std::string_view path) {
    if (!obj) return;
    if (Pool::IsParked(obj)) {  // already waiting: leave it where it waits
        Pool::Recycle(path, obj);
        return;
    }
    // Only a stop on the way when an address is known, as Park then moves the object to the
    // default root. With neither a record nor a path it stays here, unparked.
    if (Transform* enableRoot = EnableRoot()) obj->transform()->SetParent(enableRoot, true);
    const std::string* address = Recorded(obj);
    if (!address && path.empty()) {
        Log::Error("Recycle Error ! 资源创建没有走池子，回收请加上路径！");
        return;
    }
    Transform* root = DefaultRoot();
    if (!root) return;
    Park(address ? *address : std::string(path), obj, root);
}

void PoolHelper::ClearPrefabPool(std::string_view path) {
    if (path.empty()) return;
    // Without a clearFunc this just drops the stack. The loop below destroys the objects through
    // their records, which cover parked ones and those in use.
    Pool::ClearByPath(path);
    HelperState& s = Helper();
    for (auto it = s.dirPath.begin(); it != s.dirPath.end();) {
        if (it->second.address == path) {
            DestroyObject(it->second.object.Get());
            it = s.dirPath.erase(it);
        } else {
            ++it;
        }
    }
    UResourceManager::ReleaseAsset(path);
}

void PoolHelper::ClearPrefabPool(GameObject* obj) {
    const std::string* address = Recorded(obj);
    if (!address) {
        Log::Error("PoolHelper 该对象不是通过池子创建，无法清除，请传入资源路径");
        return;
    }
    std::string path = *address;  // the entry goes during the clear
    ClearPrefabPool(path);
}

void PoolHelper::ClearAllPrefab() {
    HelperState& s = Helper();
    auto all = std::move(s.dirPath);
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    s.dirPath.clear();
    for (auto& [id, made] : all) {
        // Copies of one address repeat this call: the first drops the stack, the later ones find
        // none and return at once.
        Pool::ClearByPath(made.address);
        DestroyObject(made.object.Get());
        UResourceManager::ReleaseAsset(made.address);
    }
}

const std::string* PoolHelper::AddressOf(const GameObject* obj) { return Recorded(obj); }
size_t PoolHelper::MadeCount() { return Helper().dirPath.size(); }

// Forgets the records, roots and stacks without destroying the objects behind them.
void PoolHelper::ResetForTests() {
    Helper() = HelperState{};
    Pool::ResetForTests();
}

}  // namespace horde::content
