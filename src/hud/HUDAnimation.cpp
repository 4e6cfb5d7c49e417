/*
 * Copies the scene's animations into a name-keyed index, stopping at the first repeated name.
 */
#include "hud/HUDAnimation.h"

namespace horde::hud {

bool HUDAnimation::Init() {
    AnimationConfig.clear();
    for (const AnimationAttribute& attribute : AnimationAttributes) {
        if (!AnimationConfig.emplace(attribute.name, attribute).second) return false;
    }
    return true;
}

}  // namespace horde::hud
