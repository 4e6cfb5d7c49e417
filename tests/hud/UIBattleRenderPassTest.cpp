/*
 * Checks which HUD meshes reach the frame, on which cameras and in what order, and how the
 * pipeline orders its passes. The fixture lets the display build its meshes with UpdateFrame, then
 * renders one camera into a sink that notes mesh pointers and draws nothing. A mesh has to be
 * shown and updated before Render can find it. The last test leaves the HUD out and logs the calls
 * that plain passes receive.
 */
#include "hud/UIBattleRenderPassFeature.h"

#include <gtest/gtest.h>

#include <vector>

#include "HudFixture.h"
#include "engine/render/RenderPipeline.h"

using namespace horde;
using namespace horde::hud;
using namespace horde::hud::test;

namespace {

// Keeps bare pointers for comparing identity, so the results mean something only while the scene's
// meshes are alive.
struct RecordingSink final : engine::FrameSink {
    std::vector<const engine::Mesh*> meshes;
    std::vector<std::string> cameras;
    void BeginCamera(const engine::Camera& c) override { cameras.push_back(c.gameObject()->GetName()); }
    void DrawSprites(std::span<const engine::SpriteDraw>) override {}
    void DrawMesh(const engine::DrawMeshCommand& command) override { meshes.push_back(command.mesh); }
};

class RenderPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.hud->Init());
        feature = pipeline.AddFeature<UIBattleRenderPassFeature>();
        // The default target is "MainCamera", a name this scene doesn't have, so without this line
        // the UI camera would get no HUD.
        feature->CameraSettings.TargetCamerasName = {"UICamera"};
    }
    std::vector<const engine::Mesh*> Render(engine::Camera* camera) {
        // A new sink for each call keeps the draws of earlier renders out of the result.
        RecordingSink sink;
        engine::Camera* cameras[] = {camera};
        pipeline.Render(cameras, &sink);
        return sink.meshes;
    }
    void Frame(float t) { scene.hud->UpdateFrame(scene.Frame(t)); }

    // Members are destroyed in reverse order, so the pipeline and its feature go before the scene
    // whose meshes they draw.
    HudScene scene;
    engine::RenderPipeline pipeline;
    UIBattleRenderPassFeature* feature = nullptr;
};

}  // namespace

TEST_F(RenderPassTest, DrawsTheBarsThenTheWordsOnTheTargetCameraOnly) {
    EXPECT_EQ(UIBattleRenderPassFeature::Instance(), feature);
    scene.hud->ShowJumpWorld(JumpWorldType::WHITE, nullptr, "12", 0);
    Frame(0);
    const engine::Mesh* words = scene.hud->JPContext()->mesh()->RealMesh.get();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(Render(scene.uiCamera), (std::vector<const engine::Mesh*>{words}));  // only words were ever shown

    scene.hud->CreateHpTitle(HUDHpType::SmallRedHp, 1, 0, nullptr);
    scene.hud->ShowHpTitle(1, true);
    Frame(0.016f);
    const engine::Mesh* bars = scene.hud->HPContext()->mesh()->RealMesh.get();
    // The words were shown first, yet the bars come first: the order is fixed by the pass and not
    // by when things appeared. The words pointer still matches because the mesh object is kept
    // from frame to frame.
    EXPECT_EQ(Render(scene.uiCamera), (std::vector<const engine::Mesh*>{bars, words}));
    EXPECT_TRUE(Render(scene.battleCamera).empty());

    // A mesh without its material draws nothing.
    scene.hud->HPContext()->mesh()->RealMaterial.reset();
    EXPECT_EQ(Render(scene.uiCamera), (std::vector<const engine::Mesh*>{words}));

    scene.hud->Release();
    // The pass reads its meshes from static members, so Release() has to clear them, or a later
    // render would follow a pointer to a mesh that is gone.
    EXPECT_EQ(UIBattleHudPass::HpMesh, nullptr);
    EXPECT_TRUE(Render(scene.uiCamera).empty());
}

TEST_F(RenderPassTest, TheCameraFilterMatchesNamesOrEverythingElseWhenReversed) {
    engine::RenderingData data;
    struct Case {
        const char* camera;
        bool reverse;
        bool runs;
    };
    // The target list holds just "UICamera", so the four cases cover a name in the list and one
    // outside it, each with the filter plain and reversed.
    for (auto c : {Case{"UICamera", false, true}, Case{"BattleCamera", false, false}, Case{"UICamera", true, false},
                   Case{"BattleCamera", true, true}}) {
        feature->CameraSettings.IsReverse = c.reverse;
        data.cameraData.cameraName = c.camera;
        EXPECT_EQ(feature->CheckTargetCamera(data), c.runs) << c.camera << c.reverse;
    }
    EXPECT_EQ(RenderFeature::RenderFeatureCameraSettings{}.TargetCamerasName, (std::vector<std::string>{"MainCamera"}));
}

TEST(RenderPipeline, RunsPassesByEventKeepingQueueOrderAndSetsThemUpFirst) {
    struct Pass final : engine::ScriptableRenderPass {
        Pass(std::vector<std::string>& log, std::string name, engine::RenderPassEvent e) : log_(log), name_(std::move(name)) {
            renderPassEvent = e;
        }
        void Configure() override { log_.push_back("configure " + name_); }
        void Execute(engine::ScriptableRenderContext&, const engine::RenderingData&) override { log_.push_back(name_); }
        void OnCameraCleanup() override { log_.push_back("cleanup " + name_); }
        std::vector<std::string>& log_;
        std::string name_;
    };
    struct Feature final : engine::ScriptableRendererFeature {
        explicit Feature(std::vector<std::string>& log)
            : late(log, "late", engine::RenderPassEvent::AfterRendering),
              a(log, "a", engine::RenderPassEvent::AfterRenderingOpaques),
              b(log, "b", engine::RenderPassEvent::AfterRenderingOpaques),
              early(log, "early", engine::RenderPassEvent::BeforeRendering) {}
        void AddRenderPasses(engine::ScriptableRenderer& r, const engine::RenderingData&) override {
            // Queued with the latest event first, so running in queue order would fail the test. a
            // and b share an event and must keep their order, which calls for a stable sort. The
            // renderer gets pointers to members of the feature, which outlives the render.
            for (auto* p : {&late, &a, &b, &early}) r.EnqueuePass(p);
        }
        Pass late, a, b, early;
    };
    engine::World world;
    auto* camera = world.CreateGameObject("Cam")->AddComponent<engine::Camera>();
    std::vector<std::string> log;
    engine::RenderPipeline pipeline;
    pipeline.AddFeature<Feature>(log);
    engine::Camera* cameras[] = {camera};
    // There is no sink here: the passes must still be configured, run and cleaned up when nothing
    // receives the draws.
    pipeline.Render(cameras, nullptr);
    // The three stages don't interleave: all passes are configured before the first one executes,
    // and cleanup starts after the last has executed, each stage in event order.
    EXPECT_EQ(log, (std::vector<std::string>{"configure early", "configure a", "configure b", "configure late", "early", "a",
                                             "b", "late", "cleanup early", "cleanup a", "cleanup b", "cleanup late"}));
}
