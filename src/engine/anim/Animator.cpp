/*
 * Tracks the playing state as an index into states plus the seconds spent in it. Play sets both,
 * Evaluate advances the seconds by both speeds, and GetCurrentAnimatorStateInfo divides them by
 * the state's length.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/core/World.h"

namespace horde::engine {

bool Animator::HasState(std::string_view name) const {
    for (const AnimatorStateDef& s : states)
        if (s.name == name) return true;
    return false;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (layer != 0) return false;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name != state) continue;
        current_ = static_cast<int>(i);
        const float len = states[i].length > 0 ? states[i].length : 0.0f;
        const float nt = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
        // Normalised 0.25 of a 2 second state starts at 0.5 seconds; an instant state starts at 0.
        time_ = static_cast<double>(nt) * len;
        return true;
    }
    return false;
}

void Animator::Evaluate(float dt) {
    // Checked against the size again, since states is public and may have shrunk after Play.
    if (current_ < 0 || static_cast<size_t>(current_) >= states.size()) return;
    if (!std::isfinite(dt) || dt < 0) return;
    const AnimatorStateDef& s = states[static_cast<size_t>(current_)];
    const float rate = (std::isfinite(speed) ? speed : 0.0f) * (std::isfinite(s.speed) ? s.speed : 0.0f);
    time_ += static_cast<double>(dt) * rate;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer != 0 || current_ < 0 || static_cast<size_t>(current_) >= states.size()) return {};
    const AnimatorStateDef& s = states[static_cast<size_t>(current_)];
    AnimatorStateInfo info;
    // A view into states, valid only while that entry stays unchanged.
    info.name = s.name;
    info.length = s.length > 0 ? s.length : 0.0f;
    info.normalizedTime = info.length > 0 ? static_cast<float>(time_ / info.length) : 1.0f;
    return info;
}

void Animator::Awake() {
    // A state played before waking is kept.
    if (current_ < 0 && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
    World* w = world();
    Evaluate(w ? w->time().deltaTime : 0.0f);
}

}  // namespace horde::engine
