#pragma once
// A particle system as data: points emitted from its object at a rate per second and per world
// unit travelled, flying at a start speed in a seeded random direction under gravity, ageing out
// after their lifetime. Stepped once a frame by the frame driver (Update, scaled frame time), or
// by hand through Simulate. Particles live in world space by default, so a system on a moving
// object leaves them behind along its path (emission is spread along the step's segment, not
// heaped at its end); in local space they move with the object.
//
// Play starts (or resumes) emission and the system's clock; Stop ends emission and lets living
// particles finish (or drops them with clear = true); Clear drops particles only. A system that
// does not loop stops emitting once its duration has passed. Storage is reserved to maxParticles
// at Play, so a running system allocates nothing; emission beyond the cap is dropped.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"

namespace horde::engine {

struct Particle {
    Vector3 position;  // world space, or the object's space for Local simulation
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color;
};

class ParticleSystem final : public Cloneable<ParticleSystem, Renderer> {
public:
    enum class Space : uint8_t { World, Local };

    // Settings (a template's values).
    float duration = 1;            // seconds of emission per cycle
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 1;
    float startSpeed = 1;
    float startSize = 0.1f;
    Color startColor;
    float rateOverTime = 10;       // particles per second
    float rateOverDistance = 0;    // particles per world unit the object moves
    int32_t maxParticles = 100;
    Vector3 gravity{0, 0, 0};      // world units per second squared
    Space simulationSpace = Space::World;
    uint32_t seed = 1;             // every copy starts the same sequence

    void Play();
    // Emission ends; living particles run out unless `clear`.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    // Spawns `count` particles now (capped), whether or not the system plays.
    void Emit(int count);
    // Advances by `dt` seconds (non-finite or negative counts as 0).
    void Simulate(float dt);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    // Playing or still showing particles.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    float time() const { return time_; }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }

    void Awake() override;
    void Update() override;
    const char* TypeName() const override { return "ParticleSystem"; }

private:
    Vector3 EmitterPosition() const;
    void Spawn(Vector3 at);

    std::vector<Particle> particles_;
    Random random_{1};
    bool playing_ = false;
    bool emitting_ = false;
    bool hasLast_ = false;
    float time_ = 0;
    float timeCarry_ = 0;      // fractional particles owed by the rate over time
    float distanceCarry_ = 0;  // the same for the rate over distance
    Vector3 last_;             // emitter position at the last step
};

}  // namespace horde::engine
