#include "engine/anim/SkeletonSprites.h"

#include <algorithm>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace horde::engine {

namespace {

uint8_t Byte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

void SkeletonSprites::AppendDraws(SkeletonAnimation& animation, std::vector<SpriteDraw>& out,
                                  std::vector<Vector2>& corners) {
    const Skeleton* skeleton = animation.skeleton();
    if (!skeleton) return;
    const Transform* t = animation.transform();
    const GameObject* owner = animation.gameObject();
    const int32_t layer = owner ? owner->layer() : 0;
    const Renderer* renderer = owner ? owner->GetComponent<Renderer>() : nullptr;
    const int32_t order = renderer ? renderer->sortingOrder : 0;
    const Color tint = renderer ? renderer->GetColor("_MainColor") : Color{};
    const float fill = renderer ? std::clamp(renderer->GetFloat("_FillPhase", 0), 0.0f, 1.0f) : 0.0f;
    const float alpha = renderer ? renderer->GetFloat("_Alpha", 1) : 1.0f;
    auto shade = [fill](float c) { return c + (1 - c) * fill; };
    const auto& slots = skeleton->slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        const AttachmentData* a = slots[i].attachment;
        if (!a || a->kind != AttachmentData::Kind::Region) continue;
        skeleton->AttachmentWorldVertices(static_cast<int>(i), corners);
        if (corners.size() != 4) continue;
        SpriteDraw d;
        for (int k = 0; k < 4; ++k) {
            const Vector3 local{corners[static_cast<size_t>(k)].x, corners[static_cast<size_t>(k)].y, 0};
            d.corners[k] = t ? t->TransformPoint(local) : local;
        }
        d.uvs[0] = {0, 0};
        d.uvs[1] = {1, 0};
        d.uvs[2] = {1, 1};
        d.uvs[3] = {0, 1};
        const Color& s = slots[i].color;
        const Color& c = a->color;
        d.color = {Byte(shade(s.r * c.r * tint.r)), Byte(shade(s.g * c.g * tint.g)), Byte(shade(s.b * c.b * tint.b)),
                   Byte(s.a * c.a * tint.a * alpha)};
        d.sortingOrder = order;
        d.layer = layer;
        out.push_back(d);
    }
}

void SkeletonSprites::CollectSprites(const Camera&, std::vector<SpriteDraw>& out) {
    scratch_.clear();
    world_.FindObjectsOfType<SkeletonAnimation>(scratch_);
    for (SkeletonAnimation* s : scratch_) {
        if (s->isActiveAndEnabled()) AppendDraws(*s, out, corners_);
    }
}

}  // namespace horde::engine
