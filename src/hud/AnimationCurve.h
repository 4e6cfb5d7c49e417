#pragma once
// A keyframed curve of time to value, evaluated by linear interpolation between keys and held
// flat before the first and after the last. Keys are kept sorted by time.
#include <vector>

namespace horde::hud {

struct Keyframe {
    float time = 0;
    float value = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);

    // A key whose time is NaN is not kept.
    void AddKey(Keyframe key);
    const std::vector<Keyframe>& keys() const { return keys_; }
    // 0 for a curve without keys.
    float Evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace horde::hud
