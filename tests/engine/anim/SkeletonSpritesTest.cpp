/*
 * Follows a skeleton from its component to the sprites a frame sink receives. The world holds a
 * posed skeleton, a plain sprite, an inactive skeleton and a camera. RenderPipeline gathers from
 * two sources, SceneSprites and SkeletonSprites, sorts the result and hands it to a recording
 * sink, where the test reads order, colour and corners.
 */
#include "engine/anim/SkeletonSprites.h"

#include <gtest/gtest.h>

#include "AnimTestData.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderPipeline.h"

namespace horde::engine {
namespace {

class RecordingSink final : public FrameSink {
public:
    void BeginCamera(const Camera&) override {}
    // Copies the sprites because a span does not own them. assign drops the previous call's list,
    // so sizes below count one render and not a running total.
    void DrawSprites(std::span<const SpriteDraw> sprites) override { drawn.assign(sprites.begin(), sprites.end()); }
    void DrawMesh(const DrawMeshCommand&) override {}
    std::vector<SpriteDraw> drawn;
};

TEST(SkeletonSprites, RegionAttachmentsBecomeTintedQuadsInWorldSortedWithTheScenesSprites) {
    World world;
    GameObject* hero = world.CreateGameObject("hero");
    hero->transform()->SetPosition({10, 20, 0});
    hero->transform()->SetLocalScale({2, 2, 1});
    auto* skeleton = hero->AddComponent<SkeletonAnimation>();
    ASSERT_TRUE(skeleton->Initialize(test::ArmData()));
    // The world is never stepped here, so the pose has to be computed by hand before its corners
    // are read.
    skeleton->ForceUpdate();
    auto* renderer = hero->AddComponent<MeshRenderer>();
    renderer->sortingOrder = 3;
    renderer->SetFloat("_FillPhase", 0.5f);  // half way to white
    renderer->SetFloat("_Alpha", 0.5f);
    // Slot colour and renderer values are combined later: green is 0.5 * 255 = 127.5, rounded to
    // 128, and alpha is 1 * 0.5, which also gives 128.
    skeleton->skeleton()->slots()[0].color = {1, 0.5f, 0, 1};

    GameObject* ground = world.CreateGameObject("ground");
    // The higher order puts the ground last although it comes from the source that is set first,
    // so sorting must span both sources.
    ground->AddComponent<SpriteRenderer>()->sortingOrder = 5;
    GameObject* hidden = world.CreateGameObject("hidden");
    hidden->AddComponent<SkeletonAnimation>()->Initialize(test::ArmData());
    hidden->SetActive(false);
    Camera* camera = world.CreateGameObject("camera")->AddComponent<Camera>();

    SceneSprites sprites(world);
    SkeletonSprites skeletons(world);
    RenderPipeline pipeline;
    pipeline.SetSpriteSource(&sprites);
    pipeline.AddSpriteSource(&skeletons);
    RecordingSink sink;
    std::vector<Camera*> cameras{camera};
    pipeline.Render(cameras, &sink);

    ASSERT_EQ(sink.drawn.size(), 2u);  // the inactive skeleton draws nothing
    const SpriteDraw& arm = sink.drawn[0];  // order 3 before the ground's 5
    EXPECT_EQ(arm.sortingOrder, 3);
    EXPECT_EQ(arm.color, (Color32{255, 128, 0, 128}));  // slot colour, half the opacity
    EXPECT_EQ(arm.fill, 128);                              // half way to white, applied when drawn
    EXPECT_EQ(arm.texture, nullptr);
    // The fist (2 x 1, centred on the arm bone at (1, 0)) in the object's space, then scaled by 2
    // and moved to (10, 20).
    const Vector3 corners[4] = {{10, 19, 0}, {14, 19, 0}, {14, 21, 0}, {10, 21, 0}};
    // Traced for corner 2: (2, 0.5) in the skeleton's space becomes (4, 1) after scaling, then
    // (14, 21) after the move.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(arm.corners[i].x, corners[i].x, 1e-5f) << i;
        EXPECT_NEAR(arm.corners[i].y, corners[i].y, 1e-5f) << i;
    }
    EXPECT_EQ(sink.drawn[1].sortingOrder, 5);

    // A mesh attachment is not drawn.
    skeleton->skeleton()->SetAttachment("hand", "open");
    pipeline.Render(cameras, &sink);
    // What remains is the ground sprite alone.
    EXPECT_EQ(sink.drawn.size(), 1u);
}

}  // namespace
}  // namespace horde::engine
