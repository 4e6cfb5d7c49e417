#pragma once
// A scene object: a name, an active flag, a layer, a transform and components. Objects are owned
// by their World; everyone else holds a Handle<GameObject> or a raw pointer for one call.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace horde::engine {

class World;

class GameObject final : public Object {
public:
    // In the current world (World::Current()).
    static GameObject* Create(std::string_view name, Transform* parent = nullptr);

    Transform* transform() { return transform_; }
    const Transform* transform() const { return transform_; }
    World* world() const { return world_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and under active parents, in a scene, and not being destroyed. Kept up to
    // date by SetActive and SetParent, so reading it costs nothing.
    bool activeInHierarchy() const { return hierarchyActive_ && !destroying_ && !sceneName_.empty(); }
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string_view tag) { tag_ = tag; }
    // The scene the object lives in: the world's scene, "DontDestroyOnLoad", or empty for a
    // template that was never placed in a scene.
    const std::string& sceneName() const { return sceneName_; }

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        raw->hooks_ = HookMaskOf<T>();
        Attach(std::move(c));
        return raw;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
        return nullptr;
    }
    template <typename T>
    T* GetOrAddComponent() {
        if (T* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    }
    // Depth first, this object included.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    bool IsDestroying() const { return destroying_; }
    // Destroy() was called: the object still works until the end of the frame, but whoever hands
    // objects out (a pool) must treat it as gone.
    bool IsDestroyQueued() const { return destroyQueued_; }

    const char* TypeName() const override { return "GameObject"; }

    // Scene objects come and go by the thousand in a battle: their storage is reused.
    static void* operator new(size_t n) { return BlockPool<GameObject>::Allocate(n); }
    static void operator delete(void* p, size_t n) noexcept { BlockPool<GameObject>::Free(p, n); }

private:
    friend class World;
    friend class Component;
    friend class Transform;
    GameObject(World* world, std::string_view name);
    void Attach(std::unique_ptr<Component> c);
    void PropagateActive(bool wasActive);
    // Recomputes hierarchyActive_ here and below, where it changed; runs no callbacks.
    void RefreshHierarchyActive();

    World* world_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    std::string sceneName_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool hierarchyActive_ = true;  // activeSelf_ here and on every parent
    bool destroying_ = false;
    bool tearingDown_ = false;     // inside a subtree the world is destroying right now
    bool destroyQueued_ = false;
    size_t ownerSlot_ = 0;  // index in the world's owner list
};

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
        if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    GetComponents<T>(out);
    for (Transform* child : transform_->children())
        child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace horde::engine
