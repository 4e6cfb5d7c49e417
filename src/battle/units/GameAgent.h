#pragma once
// A monster's crowd agent: the simulator agent number, the heading and speed it is driven with,
// and its own seeded generator for the tiny jitter that keeps equal agents from locking into
// each other. Drive runs once a frame for a monster that has an agent.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/crowd/CrowdSimulator.h"

namespace horde::battle {

struct GameAgent {
    engine::crowd::AgentId sid = engine::crowd::kNoAgent;
    float speed = 1;
    bool isPaused = true;
    bool isFirst = true;
    engine::Vector2 normalized{};
    engine::Random rng{1};

    // Back to a fresh agent's state, with the generator seeded from the unit id so that a battle
    // replays the same.
    void Reset(int32_t unitId);
    // Reads where the simulator moved the agent into `position` (unchanged when not finite), then
    // sets the preferred velocity normalized x speed x dt x 4 plus a jitter of at most 1e-4.
    // False when paused, without a live agent or on a non-finite position.
    bool Drive(engine::crowd::CrowdSimulator& crowd, float dt, engine::Vector2& position);
};

}  // namespace horde::battle
