/*
 * Poses one instance of shared skeleton data and turns the pose into skeleton-space transforms and
 * vertices. Local bone values are reset from the data, changed by callers, then combined parent by
 * child in UpdateWorldTransform. World results are not refreshed on their own: after a change to a
 * bone or to the skeleton's position or scale, that pass has to run before LocalToWorld or
 * AttachmentWorldVertices give current points. Bones and slots share their indexes with the lists
 * in the data.
 */
#include "engine/core/Assert.h"
#include "engine/anim/Skeleton.h"

#include <cmath>

namespace horde::engine {

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    HORDE_ASSERT(data_, "a skeleton needs data");
    // These sizes match the data's lists from here on; the loops below index both with one
    // counter.
    bones_.resize(data_->bones.size());
    slots_.resize(data_->slots.size());
    SetToSetupPose();
    UpdateWorldTransform();
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& bd = data_->bones[i];
        Bone& b = bones_[i];
        b.x = bd.x;
        b.y = bd.y;
        b.rotation = bd.rotation;
        b.scaleX = bd.scaleX;
        b.scaleY = bd.scaleY;
    }
}

void Skeleton::SetSlotsToSetupPose() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const SlotData& sd = data_->slots[i];
        slots_[i].color = sd.color;
        // The name is resolved through the current skin and then the default one, so a name found
        // in neither leaves the slot empty.
        slots_[i].attachment = sd.attachment.empty() ? nullptr : GetAttachment(static_cast<int>(i), sd.attachment);
    }
}

void Skeleton::UpdateWorldTransform() {
    // Parents precede children in the data, so one pass in order sees every parent updated.
    for (size_t i = 0; i < bones_.size(); ++i) {
        Bone& b = bones_[i];
        const int parent = data_->bones[i].parent;
        const float r = b.rotation * kDeg2Rad;
        const float cs = std::cos(r), sn = std::sin(r);
        // The local matrix is rotation times scale. With rotation 90 and scaleX 2, la is about 0
        // and lc is 2, so the point (1, 0) goes to (0, 2).
        const float la = cs * b.scaleX, lb = -sn * b.scaleY, lc = sn * b.scaleX, ld = cs * b.scaleY;
        // The skeleton's own scale and origin enter at root bones alone; children inherit them
        // through the parent's matrix. With x 10, scaleX -1 and a root at x 3, worldX is 7.
        if (parent < 0) {
            b.a = la * scaleX;
            b.b = lb * scaleX;
            b.c = lc * scaleY;
            b.d = ld * scaleY;
            b.worldX = x + b.x * scaleX;
            b.worldY = y + b.y * scaleY;
        } else {
            const Bone& p = bones_[static_cast<size_t>(parent)];
            // Parent matrix times local matrix, in that order, so the child's rotation and scale
            // act inside the parent's space.
            b.a = p.a * la + p.b * lc;
            b.b = p.a * lb + p.b * ld;
            b.c = p.c * la + p.d * lc;
            b.d = p.c * lb + p.d * ld;
            b.worldX = p.a * b.x + p.b * b.y + p.worldX;
            b.worldY = p.c * b.x + p.d * b.y + p.worldY;
        }
    }
}

Bone* Skeleton::FindBone(std::string_view name) {
    int i = data_->FindBone(name);
    return i < 0 ? nullptr : &bones_[static_cast<size_t>(i)];
}

Slot* Skeleton::FindSlot(std::string_view name) {
    int i = data_->FindSlot(name);
    return i < 0 ? nullptr : &slots_[static_cast<size_t>(i)];
}

void Skeleton::SetSkin(const SkinData* skin) {
    skin_ = skin;
    // Slots keep showing what they show, now resolved through the new skin when it has it.
    for (size_t i = 0; i < slots_.size(); ++i) {
        // A hidden slot stays hidden. For the others the name is read through the old attachment,
        // so the skin holding that attachment must still exist during this call.
        if (!slots_[i].attachment) continue;
        if (const AttachmentData* a = GetAttachment(static_cast<int>(i), slots_[i].attachment->name)) slots_[i].attachment = a;
    }
}

const AttachmentData* Skeleton::GetAttachment(int slot, std::string_view name) const {
    if (skin_)
        if (const AttachmentData* a = skin_->Find(slot, name)) return a;
    if (const SkinData* def = data_->DefaultSkin()) return def->Find(slot, name);
    return nullptr;
}

bool Skeleton::SetAttachment(std::string_view slotName, std::string_view attachmentName) {
    int slot = data_->FindSlot(slotName);
    if (slot < 0) return false;
    if (attachmentName.empty()) {
        slots_[static_cast<size_t>(slot)].attachment = nullptr;
        return true;
    }
    const AttachmentData* a = GetAttachment(slot, attachmentName);
    // An unknown name leaves the slot showing what it showed before.
    if (!a) return false;
    slots_[static_cast<size_t>(slot)].attachment = a;
    return true;
}

Vector2 Skeleton::LocalToWorld(const Bone& bone, Vector2 local) const {
    return {bone.a * local.x + bone.b * local.y + bone.worldX, bone.c * local.x + bone.d * local.y + bone.worldY};
}

void Skeleton::AttachmentWorldVertices(int slot, std::vector<Vector2>& out) const {
    // Cleared before the checks, so a bad slot index or an empty slot gives an empty list and not
    // the previous caller's points.
    out.clear();
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) return;
    const AttachmentData* a = slots_[static_cast<size_t>(slot)].attachment;
    if (!a) return;
    const Bone& bone = bones_[static_cast<size_t>(data_->slots[static_cast<size_t>(slot)].bone)];
    if (a->kind == AttachmentData::Kind::Mesh) {
        // The bound `i + 1` keeps an unpaired last number from being read as half a point.
        for (size_t i = 0; i + 1 < a->vertices.size(); i += 2)
            out.push_back(LocalToWorld(bone, {a->vertices[i], a->vertices[i + 1]}));
        return;
    }
    // A region is a rectangle centred on its offset, rotated and scaled in the bone's space.
    const float r = a->rotation * kDeg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    const float hw = a->width * 0.5f * a->scaleX, hh = a->height * 0.5f * a->scaleY;
    // The corners run around the rectangle from (-hw, -hh). For width 64, height 32, unit scale
    // and rotation 90, that first corner (-32, -16) turns to (16, -32) before the offset is added.
    const Vector2 corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (Vector2 c : corners)
        out.push_back(LocalToWorld(bone, {a->x + c.x * cs - c.y * sn, a->y + c.x * sn + c.y * cs}));
}

}  // namespace horde::engine
