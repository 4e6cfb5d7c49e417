#pragma once
// A thumb on the stick for headless runs: a deterministic steering policy that turns what it can see
// of a battle into the two input axes, as a player would steer. It keeps away from the nearest
// threats (the closer one weighs more), drifts toward items and chests when nothing presses, stays
// off the walls of a boss arena and circles inside it so a boss is kited rather than met, and
// otherwise walks a wide circle so waves come to it from one side at a time. With a threat near or
// inside the arena the stick is pushed all the way, and pushes that cancel turn into a sidestep.
//
//   AutopilotView view;            // reused: refilled every frame, storage kept
//   source.Read(view);             // a battle's read-only view of itself
//   Vector2 axes = policy.Steer(view);
//   Input::SetAxis("Horizontal", axes.x); Input::SetAxis("Vertical", axes.y);
//
// The same views in the same order give the same axes on every build: only +, -, *, / and sqrt
// (all correctly rounded) are used, and the result is quantised to 1/64 so that a recording of it
// prints exactly. Nothing is allocated per frame.
#include <vector>

#include "engine/core/Math.h"

namespace horde::engine {

// What the policy may know of the battle, in world units. The lists are in a stable order (the
// battle's own list order): the policy's sums depend on it.
struct AutopilotView {
    bool hasHero = false;         // no hero (loading, between battles): the stick rests
    Vector2 hero{};
    std::vector<Vector2> threats;  // monsters alive and their shots
    std::vector<float> threatReach;  // how far each threat reaches beyond its centre; missing: 0
    std::vector<Vector2> pickups;  // items lying on the ground, chests among them
    bool hasArena = false;         // a boss arena is up: the hero must stay inside it
    Vector2 arenaCenter{};
    Vector2 arenaHalfSize{};       // half width, half height of what the hero may reach

    void Clear() {
        hasHero = false;
        threats.clear();
        threatReach.clear();
        pickups.clear();
        hasArena = false;
    }
};

// The battle's side: fills a view of itself without changing anything.
class AutopilotSource {
public:
    virtual ~AutopilotSource() = default;
    virtual void Read(AutopilotView& view) const = 0;
};

struct AutopilotDef {
    float threatRadius = 3.5f;   // threats whose reach comes nearer than this push the hero away
    float pickupRadius = 9.0f;   // items nearer than this pull it
    float pickupWeight = 0.8f;   // the pull toward the nearest item, against a push of up to 1 a monster
    float wallMargin = 2.0f;     // inside the arena, walls nearer than this push back
    float orbitRadius = 4.0f;    // the idle walk's circle around the arena's centre or the start
    float orbitWeight = 0.45f;   // how firmly the idle walk and the arena circling steer
};

class AutopilotPolicy {
public:
    explicit AutopilotPolicy(AutopilotDef def = {}) : def_(def) {}
    // The axes for this view, each in [-1, 1], a multiple of 1/64; (0, 0) without a hero.
    Vector2 Steer(const AutopilotView& view) const;
    const AutopilotDef& Def() const { return def_; }

private:
    AutopilotDef def_;
};

}  // namespace horde::engine
