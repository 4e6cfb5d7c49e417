#pragma once
// Placement of a scene object and its place in the hierarchy. Every GameObject has exactly one,
// created with it. Positions are kept local; world values are derived through the parents and
// cached: a change marks the transform and everything below it stale, and a read refreshes only
// the stale part of the chain above it, so reads cost O(1) amortised whatever the depth.
#include <string_view>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace horde::engine {

class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        MarkStale();
    }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q;
        MarkStale();
    }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        MarkStale();
    }

    Vector3 position() const {
        Refresh();
        return worldPosition_;
    }
    Quaternion rotation() const {
        Refresh();
        return worldRotation_;
    }
    Vector3 lossyScale() const {
        Refresh();
        return worldScale_;
    }
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetPosition(Vector3 world);
    void SetRotation(Quaternion world);
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 forward() const { return rotation() * Vector3{0, 0, 1}; }
    void LookAt(Vector3 worldPoint, Vector3 up = Vector3::Up());

    Transform* parent() const { return parent_; }
    // Keeps the world placement by default, like re-parenting in the editor.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // null when out of range
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    // A descendant by a '/'-separated path of names ("a/b/c"); null when missing.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;

    const char* TypeName() const override { return "Transform"; }

    // One with every scene object: its storage is reused like theirs.
    static void* operator new(size_t n) { return BlockPool<Transform>::Allocate(n); }
    static void operator delete(void* p, size_t n) noexcept { BlockPool<Transform>::Free(p, n); }

private:
    friend class GameObject;
    friend class World;
    void Detach();
    // A stale transform has stale children: marking stops where it finds one already stale.
    void MarkStale() {
        if (!stale_) MarkSubtreeStale();
    }
    void MarkSubtreeStale();
    void Refresh() const {
        if (stale_) RefreshFromParent();
    }
    void RefreshFromParent() const;

    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::One();
    // World values: position = parent's position + parent's rotation * (local position scaled by
    // the parent's lossy scale); rotation = parent's * local; lossy scale = parent's * local.
    mutable Vector3 worldPosition_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 worldScale_ = Vector3::One();
    mutable bool stale_ = false;  // a fresh transform's world values are its (identity) locals
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace horde::engine
