/*
 * Maintains the transform tree and its cached world position, rotation and scale. Changes mark a
 * subtree stale, and a later read recomputes values from the parent chain. World-space setters
 * convert into the parent's space and store local values, which remain the source of truth.
 * Reparenting also carries the world's root list, the scene name and the active state along.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace horde::engine {

// Skipping a stale child is sound because everything below it is stale too: RefreshFromParent
// brings the parent up to date before it clears its own flag, so a fresh node has no stale
// ancestor.
void Transform::MarkSubtreeStale() {
    stale_ = true;
    for (Transform* c : children_)
        if (!c->stale_) c->MarkSubtreeStale();
}

void Transform::RefreshFromParent() const {
    if (parent_) {
        parent_->Refresh();
        // Scale, then rotate, then move: under a parent at (10, 0, 0), turned 90 degrees about y
        // with scale 2, local (0, 0, 3) becomes (0, 0, 6), then (6, 0, 0), then (16, 0, 0).
        worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * localPosition_.Scale(parent_->worldScale_);
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = parent_->worldScale_.Scale(localScale_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    stale_ = false;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Refresh();
    return worldPosition_ + worldRotation_ * local.Scale(worldScale_);
}

// Undoes TransformPoint in reverse order. An axis with zero scale has no inverse and gives 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Refresh();
    Vector3 d = worldRotation_.Inverse() * (world - worldPosition_);
    Vector3 s = worldScale_;
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quaternion world) {
    // World is parent times local, so the parent's inverse must be on the left.
    SetLocalRotation(parent_ ? parent_->rotation().Inverse() * world : world);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
    Vector3 d = worldPoint - position();
    // A target at the object's own position gives no direction, so the rotation is kept.
    if (d.Magnitude() < 1e-6f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& s = parent_->children_;
    std::erase(s, this);
    s.push_back(this);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

// Descends one name per slash-separated part. The first match not being destroyed is taken at each
// level, with no return to a later sibling of the same name. An empty path yields this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (c->gameObject()->GetName() == name && !c->gameObject()->IsDestroying()) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Unlinks from the parent, or from the world's root list when there is none. It leaves the active
// state alone; SetParent updates that afterwards.
void Transform::Detach() {
    World* w = gameObject()->world();
    if (parent_) {
        // A tree is torn down last child first: that one leaves in constant time.
        auto& siblings = parent_->children_;
        if (!siblings.empty() && siblings.back() == this) siblings.pop_back();
        else std::erase(siblings, this);
        parent_ = nullptr;
        MarkStale();
    } else if (w) {
        std::erase(w->roots_, gameObject());
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    GameObject* go = gameObject();
    // Taken before any link changes, since PropagateActive compares the old state with the new
    // one.
    bool wasActive = go->activeInHierarchy();
    Vector3 wp, ws;
    Quaternion wr;
    // The world pose has to be read while the old parent is still linked; after Detach the same
    // calls would give other values.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    Detach();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    else if (World* w = go->world(); w && !go->sceneName().empty()) w->roots_.push_back(go);
    MarkStale();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent ? parent->lossyScale() : Vector3::One();
        // Under a parent axis of zero scale no local value can restore the world scale, so the
        // world number itself is kept as local.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    if (parent && go->sceneName() != parent->gameObject()->sceneName()) {
        // A child lives in its parent's scene.
        ScratchObjects scratch(*go->world());
        // The whole subtree is renamed, using ids on a borrowed stack instead of recursion. Moving
        // to no parent skips this and keeps the current scene name.
        std::vector<ObjectId>& stack = scratch.get();
        stack.push_back(go->Id());
        while (!stack.empty()) {
            auto* g = static_cast<GameObject*>(ObjectRegistry::Resolve(stack.back()));
            stack.pop_back();
            g->sceneName_ = parent->gameObject()->sceneName_;
            for (Transform* c : g->transform()->children_) stack.push_back(c->gameObject()->Id());
        }
    }
    // The order matters: activeInHierarchy reads both the scene name and the refreshed flag, so
    // both must be settled before PropagateActive. A template placed under an active scene object
    // becomes active here. Component callbacks can run in that last call, when the tree is already
    // consistent.
    go->RefreshHierarchyActive();
    go->PropagateActive(wasActive);
}

}  // namespace horde::engine
