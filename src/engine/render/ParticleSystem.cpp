/*
 * Steps a particle simulation: Simulate ages and moves the living particles, then emits new ones,
 * so a particle is first moved in the step after its birth. Play resets the clock, carries and
 * random sequence unless the system is already playing. Update feeds Simulate the world's frame
 * time, and Emit spawns outside that schedule.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace horde::engine {

namespace {
constexpr float kTwoPi = 6.28318531f;
float Finite(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }
}  // namespace

Vector3 ParticleSystem::EmitterPosition() const {
    // A local system emits from its own origin, so it never counts as moving and the rate over
    // distance yields nothing.
    if (simulationSpace == Space::Local) return {};
    const Transform* t = transform();
    return t ? t->position() : Vector3{};
}

void ParticleSystem::Play() {
    if (!playing_) {
        random_.Seed(seed);
        time_ = 0;
        timeCarry_ = distanceCarry_ = 0;
        // Forgets the old position, so the first step does not emit along whatever path the object
        // took while stopped.
        hasLast_ = false;
    }
    playing_ = emitting_ = true;
    particles_.reserve(static_cast<size_t>(std::max(maxParticles, 0)));
}

void ParticleSystem::Stop(bool clear) {
    playing_ = emitting_ = false;
    if (clear) Clear();
}

void ParticleSystem::Spawn(Vector3 at) {
    // Returns before drawing a random number, so dropped particles do not advance the sequence.
    if (particles_.size() >= static_cast<size_t>(std::max(maxParticles, 0))) return;
    const float angle = random_.Range(0.0f, kTwoPi);
    const float speed = Finite(startSpeed);
    Particle p;
    p.position = at;
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed, 0};
    p.lifetime = Finite(startLifetime);
    p.size = Finite(startSize);
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    const Vector3 at = EmitterPosition();
    for (int i = 0; i < count; ++i) Spawn(at);
}

void ParticleSystem::Simulate(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // Age and move what lives; the dead leave by swap-free compaction so order stays spawn order.
    const Vector3 g{Finite(gravity.x), Finite(gravity.y), Finite(gravity.z)};
    size_t keep = 0;
    for (Particle& p : particles_) {
        p.age += dt;
        if (!(p.age < p.lifetime)) continue;
        // Velocity is updated first and the new value moves the particle.
        p.velocity = {p.velocity.x + g.x * dt, p.velocity.y + g.y * dt, p.velocity.z + g.z * dt};
        p.position = {p.position.x + p.velocity.x * dt, p.position.y + p.velocity.y * dt, p.position.z + p.velocity.z * dt};
        particles_[keep++] = p;
    }
    particles_.resize(keep);
    // Particles left after Stop still age and move above; only the clock and emission need a
    // playing system.
    if (!playing_) return;

    const Vector3 now = EmitterPosition();
    const Vector3 from = hasLast_ ? last_ : now;
    last_ = now;
    hasLast_ = true;
    if (emitting_) {
        float emitTime = dt;
        // The last step of a non-looping system counts only the time left: with duration 1, time
        // 0.75 and dt 0.5, it emits for 0.25 s.
        if (!loop && time_ + dt > duration) emitTime = std::max(Finite(duration) - time_, 0.0f);
        // The fraction carries over so slow rates are not lost. At 10 per second and dt 0.25, 2.5
        // are owed: 2 spawn, 0.5 stays, and the next step owes 3.
        float owed = timeCarry_ + std::max(Finite(rateOverTime), 0.0f) * emitTime;
        const Vector3 d{now.x - from.x, now.y - from.y, now.z - from.z};
        const float moved = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        float owedByDistance = distanceCarry_ + std::max(Finite(rateOverDistance), 0.0f) * Finite(moved);
        // The cap keeps the conversion within int range.
        const int n = static_cast<int>(std::min(std::floor(owed), 1e6f));
        const int m = static_cast<int>(std::min(std::floor(owedByDistance), 1e6f));
        timeCarry_ = owed - static_cast<float>(n);
        distanceCarry_ = owedByDistance - static_cast<float>(m);
        // Spread along the segment the emitter moved this step, the newest at its end.
        const int total = n + m;
        for (int i = 1; i <= total; ++i) {
            // Starts at 1/total, since the previous step may already have spawned at the segment's
            // start. Four particles land at 0.25, 0.5, 0.75 and 1.
            const float u = static_cast<float>(i) / static_cast<float>(total);
            Spawn({from.x + d.x * u, from.y + d.y * u, from.z + d.z * u});
        }
    }
    time_ += dt;
    if (time_ >= duration && std::isfinite(duration)) {
        if (loop) {
            // Keeps the overshoot, so cycles do not drift: time 1.25 with duration 1 becomes 0.25.
            // A zero duration would make fmod return NaN.
            time_ = duration > 0 ? std::fmod(time_, duration) : 0.0f;
        } else {
            emitting_ = false;
            if (particles_.empty()) playing_ = false;
        }
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Update() {
    World* w = world();
    Simulate(w ? w->time().deltaTime : 0.0f);
}

}  // namespace horde::engine
