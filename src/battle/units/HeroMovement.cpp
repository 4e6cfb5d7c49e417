#include "battle/units/HeroMovement.h"

#include <algorithm>
#include <cmath>

#include "battle/units/BattleUtils.h"

namespace horde::battle {

using engine::Vector2;
namespace BU = BattleUtils;

namespace {

constexpr float kBoundEpsilon = 0.000001f;

bool Finite(float v) { return std::isfinite(v); }

// The arena's half extent less the hero's margin may be negative for a tiny arena: the hero is
// then held at the centre rather than handed crossed bounds.
float ClampAround(float v, float center, float limit) {
    if (!Finite(center) || !Finite(limit)) return v;
    limit = std::max(limit, 0.0f);
    return std::clamp(v, center - limit, center + limit);
}

// One axis of the level's bounds: a positive coordinate is held below the maximum, any other
// above the minimum.
float ClampBound(float v, float min, float max) {
    if (!Finite(max) || !(max > kBoundEpsilon)) return v;
    if (v > 0) return std::min(v, max);
    return Finite(min) ? std::max(v, min) : v;
}

}  // namespace

Vector2 HeroHeading(bool dashing, Vector2 facing, float h, float v) {
    Vector2 raw = dashing ? facing : Vector2{h, v};
    return BU::SafeNormalize(raw);
}

float HeroSpeed(float accelerationSpeed, float addSelfSpeed, float rowSpeed, float addSelfSpeedRate) {
    float speed = accelerationSpeed + addSelfSpeed + rowSpeed * (addSelfSpeedRate + 100) / 100;
    return Finite(speed) ? speed : 0.0f;
}

Vector2 NextHeroPosition(const HeroStep& s) {
    Vector2 n = BU::SafeNormalize(s.heading);
    float stride = s.speed * s.dt;
    if (!Finite(stride)) stride = 0;
    Vector2 p = s.position;
    Vector2 moved{p.x + n.x * stride, p.y + n.y * stride};
    if (BU::IsFinite(moved)) p = moved;
    if (s.inBossArena) {
        p.x = ClampAround(p.x, s.arenaCenter.x, s.arenaLimitX);
        p.y = ClampAround(p.y, s.arenaCenter.y, s.arenaLimitY);
    }
    p.x = ClampBound(p.x, s.bounds[0], s.bounds[1]);
    p.y = ClampBound(p.y, s.bounds[3], s.bounds[2]);
    return p;
}

float HeroFacingScaleX(float h, float scaleX, bool& isFlip) {
    if (h > 0) {
        isFlip = false;
        return -std::fabs(scaleX);
    }
    if (h < 0) {
        isFlip = true;
        return std::fabs(scaleX);
    }
    return scaleX;
}

}  // namespace horde::battle
