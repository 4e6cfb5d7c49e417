#pragma once
// The hero's step as plain arithmetic, so that every rule of it is testable without a battle:
// the heading (a dash's facing or the input axes), the speed, and the two clamps (the boss arena
// around its centre, the level's bounds). Nothing here touches a scene object.
//
//   HeroStep s{.position = p, .heading = {h, v}, .speed = 5, .dt = 0.016f};
//   engine::Vector2 next = NextHeroPosition(s);   // never a non-finite value
#include <array>

#include "engine/core/Math.h"

namespace horde::battle {

// Where the hero may go in a level: left, right, top, bottom. An axis is bounded only when its
// maximum (right, top) is above 0.000001.
using HeroMoveBounds = std::array<float, 4>;

struct HeroStep {
    engine::Vector2 position{};
    engine::Vector2 heading{};  // any length; normalised here (zero below 0.00001)
    float speed = 0;
    float dt = 0;
    // The boss arena: during a boss phase of a level whose type is not 3.
    bool inBossArena = false;
    engine::Vector2 arenaCenter{};
    float arenaLimitX = 0;
    float arenaLimitY = 0;
    HeroMoveBounds bounds{};
};

// position + unit heading x speed x dt, held in the arena and the level's bounds. A non-finite
// heading, speed, step or bound counts as none, so the answer is always finite when the position is.
engine::Vector2 NextHeroPosition(const HeroStep& step);

// The heading of the frame: the dash keeps the hero's facing, otherwise the input axes.
engine::Vector2 HeroHeading(bool dashing, engine::Vector2 facing, float h, float v);

// accelerationSpeed + curAddSelfSpeed + row speed x (curAddSelfSpeedRate + 100) / 100; 0 when the
// sum is not finite.
float HeroSpeed(float accelerationSpeed, float addSelfSpeed, float rowSpeed, float addSelfSpeedRate);

// The skeleton's x scale for the input: positive H faces right (negative scale: the art faces
// left), negative H faces left; at H = 0 the facing stays. Sets `isFlip` as it turns.
float HeroFacingScaleX(float h, float scaleX, bool& isFlip);

}  // namespace horde::battle
