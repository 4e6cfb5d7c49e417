/*
 * Turns particles and trail segments into untextured quads appended to a caller's list.
 * CollectSprites finds both kinds of component in the world, particle systems first and then
 * trails, and passes the enabled ones to the AppendDraws overloads. Each overload fills one
 * SpriteDraw with the values its quads share, then changes the rest and copies it out per quad.
 */
#include "engine/render/EffectSprites.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

namespace horde::engine {

namespace {

SpriteDraw Blank(const Renderer& renderer) {
    SpriteDraw d;
    d.uvs[0] = {0, 0};
    d.uvs[1] = {1, 0};
    d.uvs[2] = {1, 1};
    d.uvs[3] = {0, 1};
    d.sortingOrder = renderer.sortingOrder;
    d.layer = renderer.gameObject() ? renderer.gameObject()->layer() : 0;
    return d;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void EffectSprites::AppendDraws(const ParticleSystem& system, std::vector<SpriteDraw>& out) {
    if (system.particles().empty()) return;
    const RendererLook look = LookOf(&system);
    // Null for world-space systems, whose positions need no transform.
    const Transform* t = system.simulationSpace == ParticleSystem::Space::Local ? system.transform() : nullptr;
    SpriteDraw d = Blank(system);
    for (const Particle& p : system.particles()) {
        const float h = p.size * 0.5f;
        // Written as a negated test so that a NaN size is skipped along with zero and negative
        // ones.
        if (!(h > 0) || !Finite(p.position)) continue;
        const Vector3 c = p.position;
        const Vector3 local[4] = {{c.x - h, c.y - h, c.z}, {c.x + h, c.y - h, c.z}, {c.x + h, c.y + h, c.z},
                                  {c.x - h, c.y + h, c.z}};
        for (int i = 0; i < 4; ++i) d.corners[i] = t ? t->TransformPoint(local[i]) : local[i];
        ShadeDraw(d, p.color, look);
        out.push_back(d);
    }
}

void EffectSprites::AppendDraws(const TrailRenderer& trail, std::vector<SpriteDraw>& out) {
    const size_t n = trail.positionCount();
    if (n < 2) return;
    SpriteDraw d = Blank(trail);
    // Every segment has the same colour and look, so shading is done once and copied with each
    // quad.
    ShadeDraw(d, Color{}, LookOf(&trail));
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vector3 a = trail.GetPosition(i), b = trail.GetPosition(i + 1);
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Coincident points have no direction and would divide by zero below. The length ignores
        // z, so a segment running only along z is dropped too.
        if (!(length > 0) || !std::isfinite(length)) continue;
        // The side of the segment in the view plane, scaled to half the width at each end.
        const float nx = -dy / length, ny = dx / length;
        const float ha = trail.WidthAt(i) * 0.5f, hb = trail.WidthAt(i + 1) * 0.5f;
        // Goes round the quad in the same order as a particle's corners. From (0,0) to (2,0) with
        // width 1, the normal is (0,1) and the corners are (0,-0.5), (2,-0.5), (2,0.5), (0,0.5).
        d.corners[0] = {a.x - nx * ha, a.y - ny * ha, a.z};
        d.corners[1] = {b.x - nx * hb, b.y - ny * hb, b.z};
        d.corners[2] = {b.x + nx * hb, b.y + ny * hb, b.z};
        d.corners[3] = {a.x + nx * ha, a.y + ny * ha, a.z};
        out.push_back(d);
    }
}

void EffectSprites::CollectSprites(const Camera&, std::vector<SpriteDraw>& out) {
    // The list is a member so that its storage is reused; clearing it drops last call's pointers,
    // whose objects may be gone.
    particles_.clear();
    world_.FindObjectsOfType<ParticleSystem>(particles_);
    for (const ParticleSystem* p : particles_)
        if (p->enabled()) AppendDraws(*p, out);
    trails_.clear();
    world_.FindObjectsOfType<TrailRenderer>(trails_);
    for (const TrailRenderer* t : trails_)
        if (t->enabled()) AppendDraws(*t, out);
}

}  // namespace horde::engine
