#pragma once
// Particle systems and trails as sprites, so frame snapshots show a bullet's sparks and streak:
// every living particle of an enabled ParticleSystem on an active object is a square of its size
// in its colour, centred on it (world space, or the system's object space for Local systems);
// every enabled TrailRenderer on an active object is a strip of quads, one per pair of successive
// points, as wide as the trail is at each end. Both draw white in their renderer's look
// (RendererLook: tint, flash, fade) at its sorting order, untextured.
#include <vector>

#include "engine/render/SpriteRenderer.h"

namespace horde::engine {

class ParticleSystem;
class TrailRenderer;

class EffectSprites final : public SpriteSource {
public:
    explicit EffectSprites(World& world) : world_(world) {}
    void CollectSprites(const Camera& camera, std::vector<SpriteDraw>& out) override;

    static void AppendDraws(const ParticleSystem& system, std::vector<SpriteDraw>& out);
    static void AppendDraws(const TrailRenderer& trail, std::vector<SpriteDraw>& out);

private:
    World& world_;
    std::vector<ParticleSystem*> particles_;
    std::vector<TrailRenderer*> trails_;
};

}  // namespace horde::engine
