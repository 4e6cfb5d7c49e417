/*
 * Turns skeletons into quads for sprite drawing. CollectSprites gathers the world's
 * SkeletonAnimation components and hands the active ones to AppendDraws, which reads the layer,
 * sorting order and look from the owning object once, then adds a quad for each usable slot. The
 * scratch vectors are members so that their memory is reused between calls, which means one
 * instance must not collect on two threads at once.
 */
#include "engine/anim/SkeletonSprites.h"

#include <algorithm>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace horde::engine {

void SkeletonSprites::AppendDraws(SkeletonAnimation& animation, std::vector<SpriteDraw>& out,
                                  std::vector<Vector2>& corners) {
    const Skeleton* skeleton = animation.skeleton();
    if (!skeleton) return;
    const Transform* t = animation.transform();
    const GameObject* owner = animation.gameObject();
    const int32_t layer = owner ? owner->layer() : 0;
    const Renderer* renderer = owner ? owner->GetComponent<Renderer>() : nullptr;
    const int32_t order = renderer ? renderer->sortingOrder : 0;
    const RendererLook look = LookOf(renderer);
    const auto& slots = skeleton->slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        const AttachmentData* a = slots[i].attachment;
        if (!a || a->kind != AttachmentData::Kind::Region) continue;
        // These corners are still relative to the skeleton's object; the transform below takes
        // them into the world.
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
        // Colours multiply per channel: a slot alpha of 0.5 over an attachment alpha of 0.5 gives
        // 0.25 before the look is applied.
        ShadeDraw(d, {s.r * c.r, s.g * c.g, s.b * c.b, s.a * c.a}, look);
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
