#include "engine/core/GameObject.h"

#include <cassert>

#include "engine/core/World.h"

namespace horde::engine {

GameObject* GameObject::Create(std::string_view name, Transform* parent) {
    World* w = World::Current();
    assert(w && "no world");
    return w->CreateGameObject(name, parent);
}

GameObject::GameObject(World* world, std::string_view name) : world_(world) {
    SetName(name);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->owner_ = this;
    t->SetName(name);
    components_.push_back(std::move(t));
}

bool GameObject::activeInHierarchy() const {
    if (destroying_) return false;
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return !sceneName_.empty();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->SetName(GetName());
    components_.push_back(std::move(c));
    if (world_) world_->Register(raw);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive || !world_) return;
    // Walk the subtree; each object's own flag decides whether its state really changed.
    ScratchObjects scratch(*world_);
    std::vector<ObjectId>& stack = scratch.get();
    stack.push_back(Id());
    while (!stack.empty()) {
        auto* go = static_cast<GameObject*>(ObjectRegistry::Resolve(stack.back()));
        stack.pop_back();
        if (!go) continue;  // destroyed by a callback of an object visited before it
        if (go != this && !go->activeSelf_) continue;  // an inactive child stays inactive
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (now) world_->Activate(c);
            else world_->Deactivate(c);
        }
        if (!now) world_->StopRoutinesOfObject(go);
        for (Transform* child : go->transform_->children()) stack.push_back(child->gameObject()->Id());
    }
}

}  // namespace horde::engine
