#include "engine/anim/SkeletonAnimation.h"

#include <cmath>

#include "engine/core/World.h"

namespace horde::engine {

SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& other)
    : Cloneable<SkeletonAnimation>(other),
      timeScale(other.timeScale),
      sortingOrder(other.sortingOrder),
      initialAnimation(other.initialAnimation),
      initialLoop(other.initialLoop) {
    if (other.skeleton_) Initialize(other.skeleton_->sharedData());
}

SkeletonAnimation::~SkeletonAnimation() = default;

bool SkeletonAnimation::Initialize(std::shared_ptr<const SkeletonData> data) {
    if (!data) return false;
    // The state goes first: its entries point into the old data.
    state_.reset();
    skeleton_ = std::make_unique<Skeleton>(data);
    state_ = std::make_unique<AnimationState>(std::move(data));
    customSkins_.clear();
    return true;
}

const SkinData* SkeletonAnimation::AddCustomSkin(SkinData skin) {
    customSkins_.push_back(std::make_unique<SkinData>(std::move(skin)));
    return customSkins_.back().get();
}

void SkeletonAnimation::Pose() {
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
    if (valid() && !initialAnimation.empty() && !state_->GetCurrent(0)) {
        state_->SetAnimation(0, initialAnimation, initialLoop);
        Pose();
    }
}

void SkeletonAnimation::Update() {
    if (!valid()) return;
    World* w = world();
    const float dt = w ? w->time().deltaTime : 0.0f;
    state_->Update(dt * (std::isfinite(timeScale) ? timeScale : 0.0f));
    Pose();
}

}  // namespace horde::engine
