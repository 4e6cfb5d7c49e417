#include "engine/render/SoftwareRasterizer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/EffectSprites.h"
#include "engine/render/FrameSnapshots.h"
#include "engine/render/Image.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderToImage.h"
#include "engine/render/Screen.h"
#include "engine/render/TrailRenderer.h"

using namespace horde::engine;

namespace {

std::string SourceDir() {
    const char* dir = std::getenv("HORDE_SOURCE_DIR");
    return dir ? dir : ".";
}

// Records every mesh of a pass on the camera it runs for.
struct MeshPass final : ScriptableRenderPass {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    void Execute(ScriptableRenderContext& context, const RenderingData&) override {
        auto buffer = CommandBufferPool::Get("test");
        buffer->DrawMesh(mesh, Matrix4x4::Identity(), material);
        context.ExecuteCommandBuffer(*buffer);
        CommandBufferPool::Release(std::move(buffer));
    }
};
struct MeshFeature final : ScriptableRendererFeature {
    MeshPass pass;
    void AddRenderPasses(ScriptableRenderer& r, const RenderingData&) override { r.EnqueuePass(&pass); }
};

// A 16 x 16 frame, one world unit per pixel: two overlapping sprites (a plain red one, and a
// half-transparent checker drawn over it by its sorting order, flipped), then a screen-offset quad
// anchored at the view centre.
class TinyScene : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(16, 16);
        camera = world.CreateGameObject("Cam")->AddComponent<Camera>();
        camera->SetOrthographicSize(8);
        camera->transform()->SetPosition({0, 0, -10});

        auto* red = world.CreateGameObject("red")->AddComponent<SpriteRenderer>();
        red->transform()->SetPosition({-2, -2, 0});
        red->size = {8, 8};
        red->color = {255, 0, 0, 255};
        red->sortingOrder = 0;

        auto checker = std::make_shared<Texture>();
        checker->width = 2;
        checker->height = 2;
        checker->pixels = {{255, 255, 255, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}};
        auto* over = world.CreateGameObject("checker")->AddComponent<SpriteRenderer>();
        over->transform()->SetPosition({2, 2, 0});
        over->size = {8, 8};
        over->texture = checker;
        over->color = {255, 255, 255, 128};
        over->sortingOrder = 1;
        over->flipX = true;
        // Drawn first in hierarchy order but last by its sorting order.
        over->transform()->SetParent(nullptr);

        shader = std::make_shared<Shader>(Shader{"HUD/Sprite", ShaderVertexMode::ScreenOffset});
        material = std::make_unique<Material>(shader);
        material->color = {1, 1, 1, 1};
        const Vector3 anchor{-4, 4, 0};
        const Vector3 verts[4] = {anchor, anchor, anchor, anchor};
        const Vector2 offsets[4] = {{3, 0}, {3, 2}, {0, 2}, {0, 0}};  // RU, RD, LD, LU: 3 x 2 pixels
        const Color32 cols[4] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
        const int32_t tris[6] = {0, 1, 2, 2, 3, 0};
        mesh.SetVertices(verts);
        mesh.SetUVs(1, offsets);
        mesh.SetColors(cols);
        mesh.SetTriangles(tris);

        auto* feature = pipeline.AddFeature<MeshFeature>();
        feature->pass.mesh = &mesh;
        feature->pass.material = material.get();
        pipeline.SetSpriteSource(&sprites);
    }
    void TearDown() override { Screen::Reset(); }

    FrameImage Render() {
        Camera* cameras[] = {camera};
        return test::RenderToImage(pipeline, cameras, 16, 16);
    }

    World world;
    Camera* camera = nullptr;
    std::shared_ptr<Shader> shader;
    std::unique_ptr<Material> material;
    Mesh mesh;
    RenderPipeline pipeline;
    SceneSprites sprites{world};
};

}  // namespace

// The image equals the committed reference of that name; HORDE_UPDATE_REFERENCE=1 rewrites it.
static void ExpectReferenceImage(const FrameImage& image, const std::string& name) {
    const std::string reference = SourceDir() + "/tests/engine/render/data/" + name;
    std::string error;
    if (std::getenv("HORDE_UPDATE_REFERENCE")) {
        ASSERT_TRUE(WritePng(reference, image, error)) << error;
    }
    FrameImage expected;
    ASSERT_TRUE(ReadPng(reference, expected, error)) << error;
    EXPECT_EQ(image, expected) << name;
}

TEST_F(TinyScene, DrawsSpritesByOrderThenPassMeshesExactlyAsTheReference) {
    const FrameImage image = Render();

    // Spot checks worked out by hand (rows from the top): the red sprite covers x 2 ... 9 and
    // rows 6 ... 13; the checker x 6 ... 13, rows 2 ... 9, at alpha 128 over red or black.
    EXPECT_EQ(image.At(0, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(image.At(3, 12), (Color32{255, 0, 0, 255}));
    // flipped checker: its top-left quarter shows the texture's top-right texel (blue), its
    // top-right quarter the top-left one (white), over black
    EXPECT_EQ(image.At(7, 3), (Color32{0, 0, 128, 255}));
    EXPECT_EQ(image.At(12, 3), (Color32{128, 128, 128, 255}));
    // bottom-left quarter of the checker shows the texture's bottom-right texel (yellow), over red
    EXPECT_EQ(image.At(7, 8), (Color32{255, 128, 0, 255}));
    // the 3 x 2 offset quad (x 4 ... 6, rows 2 ... 3) sits with its lower-left corner at the anchor,
    // pixel (4, 4) from the top-left, and draws over the checker
    EXPECT_EQ(image.At(4, 3), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(image.At(6, 2), (Color32{0, 0, 0, 255}));

    ExpectReferenceImage(image, "tiny_scene.png");
}

TEST_F(TinyScene, SpritesOnLayersTheCameraDoesNotDrawAreLeftOut) {
    for (GameObject* root : world.roots()) root->SetLayer(5);
    pipeline.SetCullingMask("Cam", ~(1u << 5));
    const FrameImage image = Render();
    EXPECT_EQ(image.At(3, 12), (Color32{0, 0, 0, 255}));
}

namespace {

// A 16 x 16 frame, one world unit per pixel, over black: sprites drawn through their renderers'
// materials (a flashed checker, a tinted plain sprite, a faded white one), a particle and a trail.
class LookScene : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(16, 16);
        camera = world.CreateGameObject("Cam")->AddComponent<Camera>();
        camera->SetOrthographicSize(8);
        camera->transform()->SetPosition({0, 0, -10});

        auto checker = std::make_shared<Texture>();
        checker->width = 2;
        checker->height = 2;
        checker->pixels = {{255, 255, 255, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}};
        auto* flashed = Sprite("flashed", {-4, 4});
        flashed->texture = checker;
        flashed->SetFloat("_FillPhase", 0.5f);

        auto* frozen = Sprite("frozen", {4, 4});
        frozen->color = {200, 100, 60, 255};
        frozen->SetColor("_MainColor", {0.5f, 0.5f, 1, 1});

        Sprite("faded", {-4, -4})->SetFloat("_Alpha", 0.5f);

        GameObject* sparks = world.CreateGameObject("sparks");
        sparks->transform()->SetPosition({4, -4, 0});
        auto* particles = sparks->AddComponent<ParticleSystem>();
        particles->startSpeed = 0;
        particles->startSize = 2;
        particles->startColor = {0, 1, 0, 1};
        particles->Emit(1);

        GameObject* streak = world.CreateGameObject("streak");
        auto* trail = streak->AddComponent<TrailRenderer>();
        trail->time = 10;
        trail->startWidth = trail->endWidth = 2;
        trail->SetColor("_MainColor", {1, 0.5f, 0, 1});
        streak->transform()->SetPosition({-7, 0, 0});
        trail->Simulate(0);
        streak->transform()->SetPosition({7, 0, 0});
        trail->Simulate(0);

        pipeline.SetSpriteSource(&sprites);
        pipeline.AddSpriteSource(&effects);
    }
    void TearDown() override { Screen::Reset(); }

    SpriteRenderer* Sprite(const char* name, Vector2 at) {
        auto* r = world.CreateGameObject(name)->AddComponent<SpriteRenderer>();
        r->transform()->SetPosition({at.x, at.y, 0});
        r->size = {4, 4};
        return r;
    }
    FrameImage Render() {
        Camera* cameras[] = {camera};
        return test::RenderToImage(pipeline, cameras, 16, 16);
    }

    World world;
    Camera* camera = nullptr;
    RenderPipeline pipeline;
    SceneSprites sprites{world};
    EffectSprites effects{world};
};

}  // namespace

TEST_F(LookScene, MaterialFlashTintAndFadeParticlesAndTrailsDrawExactlyAsTheReference) {
    const FrameImage image = Render();
    // The checker (columns 2 ... 5, rows 2 ... 5) half way to white, texel by texel: white stays,
    // blue, green and yellow lighten.
    EXPECT_EQ(image.At(2, 2), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(image.At(5, 2), (Color32{128, 128, 255, 255}));
    EXPECT_EQ(image.At(2, 5), (Color32{128, 255, 128, 255}));
    EXPECT_EQ(image.At(5, 5), (Color32{255, 255, 128, 255}));
    // The tinted sprite (columns 10 ... 13): its colour times the tint.
    EXPECT_EQ(image.At(10, 2), (Color32{100, 50, 60, 255}));
    // The faded white sprite (rows 10 ... 13) at half opacity over black.
    EXPECT_EQ(image.At(2, 10), (Color32{128, 128, 128, 255}));
    // The particle: a 2 x 2 green square centred at (4, -4).
    EXPECT_EQ(image.At(11, 11), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(image.At(12, 12), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(image.At(13, 12), (Color32{0, 0, 0, 255}));
    // The trail: a strip 2 wide from x -7 to 7 along y 0, in its tint.
    EXPECT_EQ(image.At(1, 7), (Color32{255, 128, 0, 255}));
    EXPECT_EQ(image.At(14, 8), (Color32{255, 128, 0, 255}));
    EXPECT_EQ(image.At(0, 7), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(image.At(7, 9), (Color32{0, 0, 0, 255}));

    ExpectReferenceImage(image, "look_scene.png");
}

TEST(SoftwareRasterizer, TrianglesSharingAnEdgeDrawEachPixelOnce) {
    SoftwareRasterizer raster(4, 4);
    raster.Clear({0, 0, 0, 0});
    const RasterVertex a{0, 0, {}, {255, 255, 255, 128}}, b{4, 0, {}, {255, 255, 255, 128}},
        c{4, 4, {}, {255, 255, 255, 128}}, d{0, 4, {}, {255, 255, 255, 128}};
    raster.DrawTriangle(a, b, c, nullptr);
    raster.DrawTriangle(c, d, a, nullptr);
    for (const Color32& p : raster.image().pixels) EXPECT_EQ(p, (Color32{128, 128, 128, 128}));
    // degenerate and non-finite triangles draw nothing
    const RasterVertex nan{std::numeric_limits<float>::quiet_NaN(), 0, {}, {}};
    raster.DrawTriangle(a, b, nan, nullptr);
    raster.DrawTriangle(a, b, a, nullptr);
    EXPECT_EQ(raster.trianglesDrawn(), 2);
}

TEST(SoftwareRasterizer, AMeshWithBadIndicesDrawsOnlyItsGoodTriangles) {
    Screen::SetSize(4, 4);
    World world;
    auto* camera = world.CreateGameObject("Cam")->AddComponent<Camera>();
    camera->SetOrthographicSize(2);
    Mesh mesh;
    const Vector3 verts[3] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}};
    const int32_t tris[6] = {0, 1, 7, 0, 1, 2};
    mesh.SetVertices(verts);
    mesh.SetTriangles(tris);
    Material material(std::make_shared<Shader>());
    SoftwareRasterizer raster(4, 4);
    raster.BeginCamera(*camera);
    raster.DrawMesh({&mesh, Matrix4x4::Identity(), &material});
    EXPECT_EQ(raster.trianglesDrawn(), 1);
    Screen::Reset();
}

namespace {

// Counts the cameras a pass runs on, as the HUD and canvas features target "UICamera".
struct CountingPass final : ScriptableRenderPass {
    std::vector<const Camera*> ranOn;
    void Execute(ScriptableRenderContext&, const RenderingData& data) override { ranOn.push_back(data.cameraData.camera); }
};
struct NamedFeature final : ScriptableRendererFeature {
    CountingPass pass;
    void AddRenderPasses(ScriptableRenderer& r, const RenderingData& data) override {
        if (data.cameraData.cameraName == "UICamera") r.EnqueuePass(&pass);
    }
};

}  // namespace

TEST(RenderPipeline, OfTwoCamerasWithOneNameOnlyTheOneFoundByThatNameDraws) {
    World world;
    GameObject* scene = world.CreateGameObject("BattleScene");
    auto* sceneUi = world.CreateGameObject("UICamera", scene->transform())->AddComponent<Camera>();
    sceneUi->SetDepth(100);
    world.CreateGameObject("Main")->AddComponent<Camera>();
    // Made later at the root, as the UI factory makes its own.
    world.CreateGameObject("UICamera")->AddComponent<Camera>()->SetDepth(100);

    std::vector<Camera*> cameras;
    RenderPipeline::CollectCameras(world, cameras);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0]->gameObject()->GetName(), "Main");
    EXPECT_EQ(cameras[1], sceneUi);
    EXPECT_EQ(world.Find("UICamera")->GetComponent<Camera>(), sceneUi);  // where the HUD builds its meshes

    RenderPipeline pipeline;
    auto* feature = pipeline.AddFeature<NamedFeature>();
    pipeline.Render(cameras, nullptr);
    EXPECT_EQ(feature->pass.ranOn, (std::vector<const Camera*>{sceneUi}));

    // With the scene's camera gone the other one draws.
    scene->SetActive(false);
    RenderPipeline::CollectCameras(world, cameras);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[1]->gameObject()->transform()->parent(), nullptr);
}

TEST(FrameSnapshots, WritesTheChosenFramesAsNumberedPngs) {
    const auto dir = std::filesystem::temp_directory_path() / ("horde_snapshots_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    World world;
    FrameSnapshots snapshots(world, {.directory = dir.string(), .every = 2, .width = 8, .height = 4});
    for (int64_t frame = 1; frame <= 5; ++frame) EXPECT_TRUE(snapshots.AfterFrame(frame));
    EXPECT_EQ(snapshots.written(), 2);
    FrameImage image;
    std::string error;
    ASSERT_TRUE(ReadPng((dir / "frame_000004.png").string(), image, error)) << error;
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 4);
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_000003.png"));
    std::filesystem::remove_all(dir);
}

namespace horde::engine {
namespace {

TEST(TextureSampling, ClampsOrWrapsAndPngBytesDecode) {
    FrameImage image(2, 1);
    image.pixels[0] = {1, 2, 3, 255};
    image.pixels[1] = {4, 5, 6, 255};
    Texture t{.name = "t", .width = 2, .height = 1, .pixels = image.pixels};
    struct Case {
        float u;
        bool repeat;
        Color32 texel;
    };
    for (const Case& c : std::initializer_list<Case>{{0.25f, false, {1, 2, 3, 255}}, {1.25f, false, {4, 5, 6, 255}},
                                                     {-0.75f, false, {1, 2, 3, 255}}, {1.25f, true, {1, 2, 3, 255}},
                                                     {-0.25f, true, {4, 5, 6, 255}}, {2.75f, true, {4, 5, 6, 255}}}) {
        t.repeat = c.repeat;
        EXPECT_EQ(t.Sample({c.u, 0.5f}), c.texel) << c.u << " " << c.repeat;
    }

    const auto path = std::filesystem::temp_directory_path() / ("horde-decode-" + std::to_string(getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(WritePng(path.string(), image, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    FrameImage decoded;
    ASSERT_TRUE(DecodePng(bytes, decoded, error)) << error;
    EXPECT_EQ(decoded, image);
    const std::vector<uint8_t> junk{1, 2, 3};
    EXPECT_FALSE(DecodePng(junk, decoded, error));
    EXPECT_FALSE(DecodePng({}, decoded, error));
    EXPECT_EQ(decoded, image);  // a failed decode leaves the image as it was
}

}  // namespace
}  // namespace horde::engine
