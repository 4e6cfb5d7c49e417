// The display drawn end to end: a floating number through the UI camera's pass, sampled from the
// atlas texture by the software rasteriser, lands upright where its anchor and offsets say.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderToImage.h"
#include "hud/UIBattleRenderPassFeature.h"

using namespace horde;
using namespace horde::hud;
using namespace horde::hud::test;

TEST(HudSnapshot, AGlyphDrawsUprightAtItsAnchorFromTheAtlas) {
    HudScene scene;
    engine::Screen::SetSize(64, 64);
    // The glyph "n1" covers atlas pixels x 10 ... 20, y 0 ... 19 (from the top): its upper half red,
    // its lower half blue; everything else transparent.
    auto texture = std::make_shared<Texture>();
    texture->width = texture->height = 256;
    texture->pixels.assign(256 * 256, Color32{0, 0, 0, 0});
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 21; ++x)
            texture->pixels[static_cast<size_t>(y * 256 + x)] = y < 10 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255};
    scene.atlas->AtlasPng = texture;
    scene.atlas->HudSprite = std::make_shared<Shader>(Shader{"HUD/Sprite", engine::ShaderVertexMode::ScreenOffset});
    scene.animation->DefaultAnimation.AlphaCurve = {{0, 1}};
    scene.animation->DefaultAnimation.ScaleCurve = {{0, 0.2f}};  // 0.2 x 5 x (1080 / 1080): scale 1
    ASSERT_TRUE(scene.hud->Init());

    auto* monster = scene.world->CreateGameObject("monster")->transform();
    monster->SetPosition({10, 0, 0});  // the battle camera's centre: the screen's centre
    scene.hud->ShowJumpWorld(JumpWorldType::WHITE, monster, 1, 0);
    scene.hud->UpdateFrame(scene.Frame(0));

    engine::RenderPipeline pipeline;
    pipeline.AddFeature<UIBattleRenderPassFeature>()->CameraSettings.TargetCamerasName = {"UICamera"};
    engine::Camera* cameras[] = {scene.battleCamera, scene.uiCamera};
    const engine::FrameImage image = engine::test::RenderToImage(pipeline, cameras, 64, 64);

    // 11 x 20 pixels, its lower-left corner 5 left of and 2 above the centre (32, 32):
    // columns 27 ... 37, rows 10 ... 29 from the top.
    int drawn = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 27 && x <= 37 && y >= 10 && y <= 29;
            const Color32 expected = !inside ? Color32{0, 0, 0, 255} : y < 20 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255};
            EXPECT_EQ(image.At(x, y), expected) << x << "," << y;
            drawn += inside;
        }
    }
    EXPECT_EQ(drawn, 220);
}
