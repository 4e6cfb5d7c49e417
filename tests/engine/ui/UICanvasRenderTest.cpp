// The canvases on the UI camera, pixel for pixel: colour quads, a text block, sorting order before
// hierarchy order, clipping to a scroll view, inactive objects and other cameras. The scene
// (UICanvasScene.cpp): canvas A (order 0) holds a red 8 x 4 image at x 0..8, rows 4..7; a 4 x 4
// scroll view at x 10..14, rows 10..13, with a 12 x 12 green image inside; an inactive white
// image; the blue text "abcd" at size 2 (a 4.4 x 2 block, x 5.8..10.2, rows 7..8). Canvas B,
// made last but of order -1, is a half-white sheet under it all.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Screen.h"
#include "engine/render/RenderToImage.h"
#include "engine/ui/UICanvasRenderFeature.h"
#include "UICanvasScene.h"

using namespace horde::engine;

namespace {

// A 16 x 16 screen; the camera maps world units to pixels one to one.
class UICanvasRender : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(16, 16);
        for (const char* name : {"UICamera", "Other"}) {
            GameObject* go = world.CreateGameObject(name);
            go->transform()->SetPosition({8, 8, -10});
            auto* cam = go->AddComponent<Camera>();
            cam->SetOrthographicSize(8);
            (name[0] == 'U' ? ui : other) = cam;
        }
        feature = pipeline.AddFeature<UICanvasRenderFeature>(world);
    }
    void TearDown() override { Screen::Reset(); }

    FrameImage Render(Camera* camera) {
        Camera* cameras[] = {camera};
        return test::RenderToImage(pipeline, cameras, 16, 16);
    }

    World world;
    Camera* ui = nullptr;
    Camera* other = nullptr;
    RenderPipeline pipeline;
    UICanvasRenderFeature* feature = nullptr;
};

TEST_F(UICanvasRender, DrawsQuadsAndTextBlocksBySortingOrderClippedToScrollViews) {
    test::BuildUiCanvasScene(world);
    const FrameImage image = Render(ui);
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, grey{128, 128, 128, 255};
    struct Case { int x, y; Color32 want; };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, grey}, {15, 15, grey}, {0, 4, red}, {7, 6, red}, {8, 5, grey}, {0, 3, grey}, {0, 8, grey},
             {6, 7, blue}, {9, 8, blue}, {5, 8, grey}, {10, 8, grey}, {7, 9, grey},
             {10, 10, green}, {13, 13, green}, {9, 11, grey}, {14, 11, grey}, {12, 9, grey}, {12, 14, grey}})
        EXPECT_EQ(image.At(c.x, c.y), c.want) << c.x << "," << c.y;

    // Only the cameras the feature targets draw canvases.
    EXPECT_EQ(Render(other).At(0, 4), (Color32{0, 0, 0, 255}));
}

}  // namespace
