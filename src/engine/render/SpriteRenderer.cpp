/*
 * Turns the world's sprite renderers into SpriteDraw quads with world corners, texture coordinates
 * and a final byte colour. CollectSprites appends to the caller's list without clearing it, so
 * several sources can fill one list. Layer masks and draw order are left to whoever receives it.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace horde::engine {

namespace {

uint8_t Byte(float v) {
    // Catches NaN as well as zero and negatives.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

Color ToColor(Color32 c) {
    return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
            static_cast<float>(c.a) / 255.0f};
}

void ShadeDraw(SpriteDraw& draw, Color base, const RendererLook& look) {
    const Color& t = look.tint;
    // Products above 1 saturate: a base of 0.8 under a tint of 2 gives 255.
    draw.color = {Byte(base.r * t.r), Byte(base.g * t.g), Byte(base.b * t.b), Byte(base.a * t.a * look.alpha)};
    draw.fill = Byte(look.fill);
}

SpriteDraw SceneSprites::ToDraw(const SpriteRenderer& renderer) {
    SpriteDraw d;
    const Transform* t = renderer.transform();
    const float hx = renderer.size.x * 0.5f;
    const float hy = renderer.size.y * 0.5f;
    const Vector3 local[4] = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
    for (int i = 0; i < 4; ++i) d.corners[i] = t ? t->TransformPoint(local[i]) : local[i];
    float u0 = renderer.uvMin.x, u1 = renderer.uvMax.x, v0 = renderer.uvMin.y, v1 = renderer.uvMax.y;
    // Swapping the coordinates mirrors the picture while the corners stay put. Corners and uvs
    // must keep the same order.
    if (renderer.flipX) std::swap(u0, u1);
    if (renderer.flipY) std::swap(v0, v1);
    d.uvs[0] = {u0, v0};
    d.uvs[1] = {u1, v0};
    d.uvs[2] = {u1, v1};
    d.uvs[3] = {u0, v1};
    ShadeDraw(d, ToColor(renderer.color), LookOf(&renderer));
    // A borrowed pointer: the draw does not keep the texture alive.
    d.texture = renderer.texture.get();
    d.sortingOrder = renderer.sortingOrder;
    d.layer = renderer.gameObject() ? renderer.gameObject()->layer() : 0;
    return d;
}

void SceneSprites::CollectSprites(const Camera&, std::vector<SpriteDraw>& out) {
    scratch_.clear();
    world_.FindObjectsOfType<SpriteRenderer>(scratch_);
    for (const SpriteRenderer* r : scratch_) {
        if (r->enabled()) out.push_back(ToDraw(*r));
    }
}

}  // namespace horde::engine
