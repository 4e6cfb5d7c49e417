#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"


#include "engine/core/World.h"

namespace horde::engine {

GameObject* GameObject::Create(std::string_view name, Transform* parent) {
    World* w = World::Current();
    HORDE_ASSERT(w, "no world");
    return w->CreateGameObject(name, parent);
}

GameObject::GameObject(World* world, std::string_view name) : world_(world) {
    SetName(name);
    components_.reserve(2);  // the transform and, most often, one more: one allocation, not two
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->owner_ = this;
    t->hooks_ = 0;
    t->SetName(name);
    components_.push_back(std::move(t));
}

void GameObject::RefreshHierarchyActive() {
    // No callbacks run here, so one reused stack serves every call.
    std::vector<GameObject*>& stack = world_->activeWalk_;
    const size_t base = stack.size();
    stack.push_back(this);
    while (stack.size() > base) {
        GameObject* g = stack.back();
        stack.pop_back();
        const Transform* p = g->transform_->parent();
        bool now = g->activeSelf_ && (!p || p->gameObject()->hierarchyActive_);
        if (now == g->hierarchyActive_ && g != this) continue;  // nothing below changes either
        g->hierarchyActive_ = now;
        for (Transform* child : g->transform_->children()) stack.push_back(child->gameObject());
    }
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
    RefreshHierarchyActive();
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
