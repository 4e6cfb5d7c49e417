/*
 * Links a component to its owner and, through the owner, to the World that activates it and runs
 * its coroutines. Without an owner the accessors give null and the coroutine calls do nothing.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace horde::engine {

// Owner, list slots and the awoken and started flags keep their defaults, so a copy goes through
// its own lifecycle from the beginning.
Component::Component(const Component& other) : Object(other), hooks_(other.hooks_), enabled_(other.enabled_) {}

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }
World* Component::world() const { return owner_ ? owner_->world() : nullptr; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && !destroying_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without a world only the flag is recorded.
    if (!owner_ || !owner_->world()) return;
    if (enabled) owner_->world()->Activate(this);
    else owner_->world()->Deactivate(this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    World* w = world();
    if (!w) return {};
    return w->StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (World* w = world()) w->StopRoutine(handle);
}

void Component::StopAllCoroutines() {
    if (World* w = world()) w->StopRoutines(this);
}

}  // namespace horde::engine
