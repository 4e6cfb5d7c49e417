#pragma once
// HUDAnimation: the scene component holding the motion curves of the floating words.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "hud/AnimationCurve.h"

namespace horde::hud {

struct AnimationAttribute {
    std::string name;
    AnimationCurve AlphaCurve;
    AnimationCurve ScaleCurve;
    AnimationCurve MoveXCurve;
    AnimationCurve MoveYCurve;
};

class HUDAnimation : public engine::Cloneable<HUDAnimation> {
public:
    // Set in the scene.
    AnimationAttribute DefaultAnimation;
    std::vector<AnimationAttribute> AnimationAttributes;
    float AnimationTime = 1.0f;  // life of a floating word, seconds

    // Filled by Init.
    std::map<std::string, AnimationAttribute, std::less<>> AnimationConfig;

    // Indexes AnimationAttributes by name. A repeated name is a scene error: false, and the
    // display must not start.
    bool Init();
    void Release() { AnimationConfig.clear(); }

    const char* TypeName() const override { return "HUDAnimation"; }
};

}  // namespace horde::hud
