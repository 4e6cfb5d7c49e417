#pragma once
// One posed instance of a SkeletonData: local bone values that animations write, world transforms
// computed from them, and the attachment each slot shows. Cheap to copy (the data is shared), so
// a query can pose a scratch copy without disturbing the shown one.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/SkeletonData.h"

namespace horde::engine {

struct Bone {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local, written by animations
    // World affine transform in skeleton space: world = (a b; c d) * local + (worldX, worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

struct Slot {
    const AttachmentData* attachment = nullptr;
    Color color{};
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }

    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();

    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    Bone* FindBone(std::string_view name);
    Slot* FindSlot(std::string_view name);

    // The skin looked in first; the data's default skin is the fallback. A skin set here must
    // outlive its use (custom skins are held by whoever made them, e.g. the animation component).
    void SetSkin(const SkinData* skin);
    const SkinData* skin() const { return skin_; }
    // The attachment `name` for `slot` in the current skin, else in the default skin.
    const AttachmentData* GetAttachment(int slot, std::string_view name) const;
    // Shows the named attachment in the slot (empty name hides it); false when either is unknown.
    bool SetAttachment(std::string_view slotName, std::string_view attachmentName);

    // A point in a bone's space taken to skeleton space.
    Vector2 LocalToWorld(const Bone& bone, Vector2 local) const;
    // Corners of a region attachment, or the vertices of a mesh, in skeleton space.
    void AttachmentWorldVertices(int slot, std::vector<Vector2>& out) const;

    float x = 0, y = 0;            // skeleton origin in its object's space
    float scaleX = 1, scaleY = 1;  // -1 flips

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    const SkinData* skin_ = nullptr;
};

}  // namespace horde::engine
