/*
 * Couples a unit to its crowd agent: each drive copies out the position the simulator reached,
 * then hands in the wish it should follow next. A reset leaves the agent unassigned and paused, so
 * driving does nothing until both are changed from outside.
 */
#include "battle/units/GameAgent.h"

#include <cmath>
#include <numbers>

namespace horde::battle {

void GameAgent::Reset(int32_t unitId) {
    sid = engine::crowd::kNoAgent;
    speed = 1;
    isPaused = true;
    isFirst = true;
    normalized = {};
    rng.Seed(static_cast<uint32_t>(unitId));
}

bool GameAgent::Drive(engine::crowd::CrowdSimulator& crowd, float dt, engine::Vector2& position) {
    if (isPaused || sid == engine::crowd::kNoAgent || !crowd.IsValid(sid)) return false;
    engine::Vector2 p = crowd.GetAgentPosition(sid);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    position = p;
    float k = speed * dt * 4;
    // An overflowing product becomes 0, which leaves just the jitter.
    engine::Vector2 v = normalized * (std::isfinite(k) ? k : 0.0f);
    float u = rng.Range(0.0f, 1.0f), w = rng.Range(0.0f, 1.0f);
    float a = 2 * std::numbers::pi_v<float> * u;
    v = v + engine::Vector2{std::cos(a), std::sin(a)} * (w * 0.0001f);
    crowd.SetAgentPrefVelocity(sid, v);  // refuses a non-finite wish
    isFirst = false;
    return true;
}

}  // namespace horde::battle
