/*
 * Drives a skeleton from the component's frame calls and decides which material a slot is drawn
 * with. Initialize builds the Skeleton and AnimationState as a pair, and the frame methods do
 * nothing until it has succeeded. Each update advances the state, then Pose rebuilds the bones
 * from the setup pose. Material lookups start from the slot's current attachment and then apply
 * the component's overrides.
 */
#include "engine/anim/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace horde::engine {

SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& other)
    : Cloneable<SkeletonAnimation>(other),
      atlases(other.atlases),
      timeScale(other.timeScale),
      initialAnimation(other.initialAnimation),
      initialLoop(other.initialLoop) {
    // Rebuilds from the shared data, so the copy begins in the setup pose without the source's
    // tracks, custom skins or overrides.
    if (other.skeleton_) Initialize(other.skeleton_->sharedData());
}

SkeletonAnimation::~SkeletonAnimation() = default;

bool SkeletonAnimation::Initialize(std::shared_ptr<const SkeletonData> data) {
    if (!data) return false;
    // The state goes first: its entries point into the old data.
    state_.reset();
    skeleton_ = std::make_unique<Skeleton>(data);
    state_ = std::make_unique<AnimationState>(std::move(data));
    // Cleared after the old skeleton has been replaced, since its slots and skin pointer may refer
    // to these skins.
    customSkins_.clear();
    materialOverrides_.clear();
    slotMaterials_.clear();
    return true;
}

const SkinData* SkeletonAnimation::AddCustomSkin(SkinData skin) {
    // Each skin has its own allocation, so pointers handed out earlier stay good when the vector
    // grows.
    customSkins_.push_back(std::make_unique<SkinData>(std::move(skin)));
    return customSkins_.back().get();
}

Material* SkeletonAnimation::GetSlotMaterial(int slot) const {
    if (!skeleton_ || slot < 0 || static_cast<size_t>(slot) >= skeleton_->slots().size()) return nullptr;
    const AttachmentData* a = skeleton_->slots()[static_cast<size_t>(slot)].attachment;
    if (!a) return nullptr;
    // An attachment's own material takes precedence. Otherwise the first atlas that has the region
    // decides, even if its page yields null.
    if (a->material) return a->material.get();
    for (const auto& atlas : atlases)
        if (atlas)
            if (const AtlasRegion* r = atlas->FindRegion(a->path)) return atlas->PageMaterial(*r);
    return nullptr;
}

void SkeletonAnimation::AtlasMaterials(std::vector<Material*>& out) const {
    out.clear();
    for (const auto& atlas : atlases) {
        if (!atlas) continue;
        for (const AtlasPage& page : atlas->pages)
            if (page.material && std::find(out.begin(), out.end(), page.material.get()) == out.end())
                out.push_back(page.material.get());
    }
}

void SkeletonAnimation::SetMaterialOverride(const Material* original, std::shared_ptr<Material> replacement) {
    // Null stands for a slot without a page material, so it can have no override.
    if (!original) return;
    for (auto it = materialOverrides_.begin(); it != materialOverrides_.end(); ++it)
        if (it->first == original) {
            if (replacement) it->second = std::move(replacement);
            else materialOverrides_.erase(it);
            // Leaving at once matters: after the erase the iterator is no longer valid for the
            // loop.
            return;
        }
    if (replacement) materialOverrides_.emplace_back(original, std::move(replacement));
}

const Material* SkeletonAnimation::MaterialOverride(const Material* original) const {
    for (const auto& [from, to] : materialOverrides_)
        if (from == original) return to.get();
    return nullptr;
}

void SkeletonAnimation::SetSlotMaterialOverride(int slot, std::shared_ptr<Material> material) {
    for (auto it = slotMaterials_.begin(); it != slotMaterials_.end(); ++it)
        if (it->first == slot) {
            if (material) it->second = std::move(material);
            else slotMaterials_.erase(it);
            return;
        }
    if (material) slotMaterials_.emplace_back(slot, std::move(material));
}

const Material* SkeletonAnimation::SlotMaterialOverride(int slot) const {
    for (const auto& [s, m] : slotMaterials_)
        if (s == slot) return m.get();
    return nullptr;
}

const Material* SkeletonAnimation::DrawnMaterial(int slot) const {
    // A slot override is found without looking at the attachment, so it is returned even for a
    // slot that shows nothing.
    if (const Material* m = SlotMaterialOverride(slot)) return m;
    const Material* page = GetSlotMaterial(slot);
    if (const Material* m = MaterialOverride(page)) return m;
    return page;
}

void SkeletonAnimation::Pose() {
    // Bones go back to setup first, so values from the previous frame do not linger where no
    // animation writes. Slots are not reset here, so an attachment set by hand is not undone by
    // this step.
    skeleton_->SetBonesToSetupPose();
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
}

void SkeletonAnimation::ForceUpdate() {
    if (!valid()) return;
    state_->Update(0);
    Pose();
}

void SkeletonAnimation::Awake() {
    // An animation already on track 0 is kept, so one started before the component awakes is not
    // replaced.
    if (valid() && !initialAnimation.empty() && !state_->GetCurrent(0)) {
        state_->SetAnimation(0, initialAnimation, initialLoop);
        Pose();
    }
}

void SkeletonAnimation::Update() {
    if (!valid()) return;
    World* w = world();
    const float dt = w ? w->time().deltaTime : 0.0f;
    // Without a world, or with a time scale that is not finite, the state advances by 0 and the
    // pose is still rebuilt. A frame of 0.02 s at scale 2 advances it by 0.04 s.
    state_->Update(dt * (std::isfinite(timeScale) ? timeScale : 0.0f));
    Pose();
}

}  // namespace horde::engine
