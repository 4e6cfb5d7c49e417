#pragma once
// The skeletons a frame shows, as sprites: every region attachment of every enabled
// SkeletonAnimation on an active object becomes a coloured quad (slot colour times attachment
// colour) in the slots' order, at the sorting order of the renderer on the skeleton's object (0
// without one). That renderer's material tints, flashes and fades it as it does a sprite
// (RendererLook in Renderer.h). Skeleton pictures are not
// textured yet: a skeleton draws as its coloured parts. Mesh attachments are left out.
#include <vector>

#include "engine/render/SpriteRenderer.h"

namespace horde::engine {

class SkeletonAnimation;

class SkeletonSprites final : public SpriteSource {
public:
    explicit SkeletonSprites(World& world) : world_(world) {}
    void CollectSprites(const Camera& camera, std::vector<SpriteDraw>& out) override;

    // The quads of one skeleton, appended to `out`; `corners` is scratch.
    static void AppendDraws(SkeletonAnimation& skeleton, std::vector<SpriteDraw>& out, std::vector<Vector2>& corners);

private:
    World& world_;
    std::vector<SkeletonAnimation*> scratch_;
    std::vector<Vector2> corners_;
};

}  // namespace horde::engine
