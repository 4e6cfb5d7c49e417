#pragma once
// A state-machine animator reduced to what the game reads: named states with a length, one layer,
// `Play` jumps to a state at a normalised time, and the normalised time keeps growing past 1 as
// the state plays on (a looping clip counts its cycles in the whole part). Transitions and
// blending are the template's business and are not modelled.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace horde::engine {

struct AnimatorStateDef {
    std::string name;
    float length = 1;  // seconds; 0 or less reads as an instant state (normalised time 1 at once)
    float speed = 1;
};

struct AnimatorStateInfo {
    std::string_view name;  // empty when no state plays
    float normalizedTime = 0;
    float length = 0;
    bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

class Animator final : public Cloneable<Animator> {
public:
    std::vector<AnimatorStateDef> states;
    std::string defaultState;  // entered when the component awakes
    float speed = 1;

    bool HasState(std::string_view name) const;
    // False (nothing changes) for an unknown state or a layer other than 0.
    bool Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    // Advances the current state by dt seconds (dt 0 evaluates without moving).
    void Evaluate(float dt);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    void Awake() override;
    void Update() override;

    const char* TypeName() const override { return "Animator"; }

private:
    int current_ = -1;
    double time_ = 0;  // seconds into the current state
};

}  // namespace horde::engine
