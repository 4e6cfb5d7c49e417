#pragma once
// The scene component that shows a skeleton: it owns one posed Skeleton and its AnimationState
// and advances them once a frame by the scaled frame time. A copy (a template instantiated)
// shares the skeleton data and starts its own state, playing the initial animation when it
// awakes.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationState.h"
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

    float timeScale = 1;
    int32_t sortingOrder = 0;  // draw order of the skeleton's renderer among the scene's sprites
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
};

}  // namespace horde::engine
