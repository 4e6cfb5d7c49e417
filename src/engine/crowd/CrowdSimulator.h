#pragma once
// Reciprocal collision avoidance for a crowd of disc agents in the plane (the optimal reciprocal
// collision avoidance of van den Berg, Guy, Lin and Manocha, 2011: each neighbour contributes a
// half-plane of permitted velocities, a 2-D linear program picks the permitted velocity nearest the
// preferred one, and a 3-D program minimises the worst violation when the half-planes leave nothing).
//
// Contract the battle relies on:
// - an id returned by AddAgent stays valid until DeleteAgent or Clear; ids are never reused until
//   Clear (a battle clears at its end), so a stale id reads as not valid rather than as another agent;
// - Step computes every agent's new velocity from the positions and velocities at the start of the
//   step, then moves every agent: the result does not depend on the order agents were added or on
//   the number of workers (bit-identical for any worker count);
// - neighbour search is a uniform grid, never all pairs; finite inputs never produce NaN; a
//   non-finite position or velocity handed in is refused (the call does nothing and returns false);
// - nothing is allocated by Step once the agent count has been reached before (storage is reserved
//   and only grows).
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"

namespace horde::engine::crowd {

using AgentId = int32_t;
inline constexpr AgentId kNoAgent = -1;

struct AgentDefaults {
    float neighborDist = 1.0f;
    int maxNeighbors = 5;
    float timeHorizon = 1.0f;
    float timeHorizonObst = 1.0f;  // kept for the interface; no obstacles are ever added
    float radius = 0.3f;
    float maxSpeed = 1.0f;
    Vector2 velocity{};
};

class CrowdSimulator {
public:
    CrowdSimulator();
    ~CrowdSimulator();
    CrowdSimulator(const CrowdSimulator&) = delete;
    CrowdSimulator& operator=(const CrowdSimulator&) = delete;

    void SetTimeStep(float seconds);  // a step that is not positive and finite is refused
    float GetTimeStep() const;
    // Defaults with a negative or non-finite field, a horizon that is not positive or more than
    // 1024 neighbours are refused: the previous defaults stay.
    void SetAgentDefaults(const AgentDefaults& defaults);
    const AgentDefaults& GetAgentDefaults() const;

    // Adds an agent with the current defaults at `position`; kNoAgent when the position is not finite
    // (or when every id has been handed out since the last Clear).
    AgentId AddAgent(Vector2 position);
    void DeleteAgent(AgentId id);  // no-op for an id that is not valid
    bool IsValid(AgentId id) const;
    int AgentCount() const;

    Vector2 GetAgentPosition(AgentId id) const;  // (0, 0) for an invalid id
    bool SetAgentPosition(AgentId id, Vector2 position);
    Vector2 GetAgentPrefVelocity(AgentId id) const;
    bool SetAgentPrefVelocity(AgentId id, Vector2 velocity);
    Vector2 GetAgentVelocity(AgentId id) const;
    bool SetAgentRadius(AgentId id, float radius);  // negative or non-finite radius refused
    bool SetAgentMaxSpeed(AgentId id, float maxSpeed);

    // Worker threads for the velocity phase (0 or 1 = run on the calling thread; at most 64).
    void SetWorkerCount(int workers);

    void Step();
    void ProcessObstacles() {}  // obstacles are never added; kept so callers read as the engine's
    void Clear();               // removes every agent and restarts the id count

    // Brute-force reference: the same step with all-pairs neighbour search. The oracle for tests
    // and the baseline for benchmarks; never used by the game.
    void StepBruteForce();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace horde::engine::crowd
