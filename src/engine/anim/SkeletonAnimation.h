#pragma once
// The scene component that shows a skeleton: it owns one posed Skeleton and its AnimationState
// and advances them once a frame by the scaled frame time. A copy (a template instantiated)
// shares the skeleton data and its atlases and starts its own state, playing the initial animation
// when it awakes. Material overrides are the component's own: a copy starts without them.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationState.h"
#include "engine/anim/Atlas.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Component.h"

namespace horde::engine {

class SkeletonAnimation final : public Cloneable<SkeletonAnimation> {
public:
    SkeletonAnimation() = default;
    SkeletonAnimation(const SkeletonAnimation& other);
    ~SkeletonAnimation() override;

    // Replaces the skeleton (and drops every track); false for null data.
    bool Initialize(std::shared_ptr<const SkeletonData> data);
    bool valid() const { return skeleton_ != nullptr; }

    Skeleton* skeleton() { return skeleton_.get(); }
    AnimationState* state() { return state_.get(); }
    const SkeletonData* data() const { return skeleton_ ? &skeleton_->data() : nullptr; }

    // Advance by 0 and pose now, so a change shows before the next frame.
    void ForceUpdate();

    // Skins made at run time (pictures replaced on slots) live as long as the component.
    const SkinData* AddCustomSkin(SkinData skin);

    // The atlases the data's attachments show (by their path as region name); the first page
    // material of the first atlas is what replaced pictures are drawn with.
    std::vector<std::shared_ptr<const Atlas>> atlases;

    // The atlas-page material of the slot's region or mesh attachment: the one a run-time
    // attachment carries, else its region's page in the atlases. Null without either.
    Material* GetSlotMaterial(int slot) const;
    // Every atlas page material, first atlas first (each once).
    void AtlasMaterials(std::vector<Material*>& out) const;
    // Draw `replacement` wherever `original` would be drawn; null replacement removes it.
    void SetMaterialOverride(const Material* original, std::shared_ptr<Material> replacement);
    const Material* MaterialOverride(const Material* original) const;
    // A material for one slot whatever its attachment shows; null removes it.
    void SetSlotMaterialOverride(int slot, std::shared_ptr<Material> material);
    const Material* SlotMaterialOverride(int slot) const;
    void ClearCustomSlotMaterials() { slotMaterials_.clear(); }
    // What the slot is drawn with: its own override, else the override of its page material,
    // else the page material.
    const Material* DrawnMaterial(int slot) const;

    float timeScale = 1;
    std::string initialAnimation;  // played on track 0 when the component awakes
    bool initialLoop = true;

    void Awake() override;
    void Update() override;

    const char* TypeName() const override { return "SkeletonAnimation"; }

private:
    void Pose();

    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;
    std::vector<std::unique_ptr<SkinData>> customSkins_;
    std::vector<std::pair<const Material*, std::shared_ptr<Material>>> materialOverrides_;
    std::vector<std::pair<int, std::shared_ptr<Material>>> slotMaterials_;
};

}  // namespace horde::engine
