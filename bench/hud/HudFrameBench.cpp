// The head-up display per frame, its mesh rebuild, a burst of floating words and a snapshot frame.
// Baselines in the same run: a plain copy of the bytes the rebuild writes. Ratios and allocation
// counts are printed after the table (see main in AtlasReadBench.cpp).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/HeapCounter.h"
#include "common/HudAtlasBytes.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Screen.h"
#include "engine/render/SoftwareRasterizer.h"
#include "hud/CSerialzieStream.h"
#include "hud/HUDBehaviour.h"
#include "hud/UIBattleRenderPassFeature.h"

using namespace horde;
using namespace horde::hud;

namespace {

// Measures the battle HUD at several levels: a whole frame, the mesh rebuild alone, a burst of
// floating words, and a rasterised picture. Scene sets up the world, atlas, animation, cameras and
// 300 units with health bars, and the frame, burst and snapshot benchmarks drive it by showing
// words and then updating with a HudFrame. The mesh benchmarks work without a Scene and are set
// against plain memcpy loops of the same vertex count. Results leave as counters, which the
// reporter in AtlasReadBench.cpp finds by benchmark name and argument.
constexpr int kBars = 300;
constexpr int kWords = 200;
constexpr int kTurnover = 30;  // words expiring and appearing per frame
constexpr float kDt = 1.0f / 60.0f;

// Owns the world; the raw pointers refer to objects created in it and are valid only until world
// is reset. The screen size is set through static calls, so scenes should not overlap: destroying
// one resets the size for the other.
struct Scene {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    HUDBehaviour* hud = nullptr;
    engine::Camera* battle = nullptr;
    engine::Camera* ui = nullptr;
    std::vector<engine::Transform*> units;

    explicit Scene(float wordLife) {
        engine::Screen::SetSize(1080, 1920);
        auto* go = world->CreateGameObject("HUD");
        auto* atlas = go->AddComponent<AtlasManager>();
        atlas->AtlasConfig = bench::HudAtlasBytes();
        auto texture = std::make_shared<Texture>();
        texture->width = texture->height = 512;
        texture->pixels.assign(512 * 512, Color32{255, 255, 255, 255});
        atlas->AtlasPng = texture;
        atlas->HudSprite = std::make_shared<Shader>(Shader{"HUD/Sprite", engine::ShaderVertexMode::ScreenOffset});
        atlas->BloodBk = {.SpriteName = "bk", .Width = 64, .Height = 8};
        atlas->BloodRed = {.SpriteName = "red", .Width = 62, .Height = 6};
        SpriteConfig number;
        number.JPType = JumpWorldType::WHITE;
        number.JPSpriteType = JumpWorldSpriteType::Number;
        number.SpriteName = "n";
        atlas->JumpWord = {number};
        auto* animation = go->AddComponent<HUDAnimation>();
        // The word lifetime is the caller's choice, while the curve keys below run from 0 to 1
        // whatever its value.
        animation->AnimationTime = wordLife;
        animation->DefaultAnimation.AlphaCurve = {{0, 1}, {1, 0}};
        animation->DefaultAnimation.ScaleCurve = {{0, 1}, {0.2f, 1.5f}, {1, 1}};
        animation->DefaultAnimation.MoveYCurve = {{0, 0}, {1, 40}};
        hud = go->AddComponent<HUDBehaviour>();
        hud->Init();
        battle = world->CreateGameObject("BattleCamera")->AddComponent<engine::Camera>();
        ui = world->CreateGameObject("UICamera")->AddComponent<engine::Camera>();
        for (int i = 0; i < kBars; ++i) {
            auto* t = world->CreateGameObject("unit")->transform();
            // Lays the units out in 20 columns and 15 rows, x from -4 to 3.6 and y from -4 to 4.4.
            // Unit 45 is in column 5, row 2, at (-2, -2.8).
            t->SetPosition({static_cast<float>(i % 20) * 0.4f - 4, static_cast<float>(i / 20) * 0.6f - 4, 0});
            units.push_back(t);
            // Title ids start at 1, so unit i has id i + 1; BM_HudFrame relies on the same
            // mapping.
            hud->CreateHpTitle(HUDHpType::SmallRedHp, i + 1, 0.5f, t);
            hud->ShowHpTitle(i + 1, true);
        }
    }
    ~Scene() {
        // hud lives in the world, so it must be released before world.reset() leaves the pointer
        // dangling.
        hud->Release();
        world.reset();
        engine::Screen::Reset();
    }
    // Only time comes from the caller. deltaTime stays one 60th of a second even when time jumps,
    // as it does in the warm case of BM_ShowJumpWorld500.
    HudFrame Frame(float time) const { return {.battleCamera = battle, .uiCamera = ui, .time = time, .deltaTime = kDt, .screenWidth = 1080}; }
};

// One battle frame of the display: every bar re-shown and refilled, 30 new words of five glyphs,
// the update. Words live just long enough that about 200 are on screen and 30 expire per frame.
void BM_HudFrame(benchmark::State& state) {
    // 200 / 30 is about 6.67 frames, or 0.111 s; at 30 new words a frame that keeps about 200
    // alive.
    const float life = static_cast<float>(kWords) / kTurnover * kDt;
    Scene scene(life);
    float time = 0;
    int frame = 0;
    auto step = [&] {
        time += kDt;
        for (int i = 0; i < kBars; ++i) {
            scene.hud->ShowHpTitle(i + 1, true);
            // The rate moves by 0.01 per frame and wraps from 0.99 to 0, so each bar has a new
            // fill in each frame.
            scene.hud->SetHpRate(i + 1, static_cast<float>((i + frame) % 100) / 100.0f);
        }
        for (int i = 0; i < kTurnover; ++i) {
            // The unit index advances by 30 a frame and passes over the 300 units in ten frames.
            // The number stays between 10000 and 99999, which keeps each word at five glyphs.
            scene.hud->JPContext()->ShowJumpWorld(JumpWorldType::WHITE, scene.units[static_cast<size_t>((frame * kTurnover + i) % kBars)],
                                                  10000 + frame % 90000, 0, time);
        }
        scene.hud->UpdateFrame(scene.Frame(time));
        ++frame;
    };
    for (int i = 0; i < 120; ++i) step();  // warm-up: pools and arrays at their steady size
    // Read after the warm-up, so allocations made while filling the pools are not charged to the
    // measured frames.
    const uint64_t before = bench::HeapAllocations();
    for (auto _ : state) step();
    state.counters["allocs_per_frame"] = static_cast<double>(bench::HeapAllocations() - before) / static_cast<double>(state.iterations());
    state.counters["quads"] = scene.hud->HPContext()->mesh()->SpriteVertex.size() + scene.hud->JPContext()->mesh()->SpriteVertex.size();
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

struct VertexBytes {
    Vector3 p;
    Vector2 uv, off;
    Color32 c;
};

// The floor for a frame's mesh work: copying the vertex bytes of the same 1,600 quads once.
void BM_HudFrameCopyBaseline(benchmark::State& state) {
    // Four vertices per quad, two quads per bar and five per word: 4 * (600 + 1000) = 6,400.
    const size_t vertices = size_t{4} * (2 * kBars + 5 * kWords);
    std::vector<VertexBytes> from(vertices), to(vertices);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), vertices * sizeof(VertexBytes));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HudFrameCopyBaseline)->Unit(benchmark::kMicrosecond);

// The values double as benchmark arguments and as indexes into the shapes names in PrintHudRatios,
// so change them together.
enum Shape { kSteady = 0, kShrink = 1, kGrow = 2 };

// The rebuild at a number of quads: steady, 10 % erased then put back, or into new storage.
void BM_MeshRebuild(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto shape = static_cast<Shape>(state.range(1));
    // The meshes are handed pointers to these elements, and erasing uses the same addresses, so
    // the vector is sized once and must not grow later.
    std::vector<HUDVertexInfo> quads(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        quads[static_cast<size_t>(i)].WorldPos = {static_cast<float>(i), 0, 0};
        quads[static_cast<size_t>(i)].uv2RD = {16, 20};
    }
    // Updates until the mesh is no longer dirty, so that the timed loop starts from a settled
    // mesh.
    auto fill = [&](HUDRenderMesh& mesh) {
        for (auto& q : quads) mesh.PushHUDVertex(&q);
        while (mesh.MeshDirty()) mesh.UpdateLogic();
    };
    HUDRenderMesh mesh;
    mesh.Init(nullptr, nullptr);
    // The growing case builds its own mesh in each iteration, so the shared one is left empty and
    // the quads never belong to both.
    if (shape != kGrow) fill(mesh);
    int64_t vertices = 0;
    for (auto _ : state) {
        if (shape == kSteady) {
            // Nothing has changed since the last update, so the mesh is marked dirty by hand to
            // get a rebuild.
            mesh.SetMeshDirty();
            mesh.UpdateLogic();
            // The count is taken from the capacity of Verts, not from four times the number of
            // quads.
            vertices += mesh.Verts.capacity();
        } else if (shape == kShrink) {
            // Every tenth quad goes: with n = 100 these are 0, 10, ... 90, ten in all. The same
            // ones are pushed back below, so the next iteration starts with n quads again, and
            // both rebuilds are counted.
            for (int i = 0; i < n; i += 10) mesh.EraseHUDVertex(&quads[static_cast<size_t>(i)]);
            mesh.UpdateLogic();
            vertices += mesh.Verts.capacity();
            for (int i = 0; i < n; i += 10) mesh.PushHUDVertex(&quads[static_cast<size_t>(i)]);
            mesh.UpdateLogic();
            vertices += mesh.Verts.capacity();
        } else {
            HUDRenderMesh fresh;
            for (auto& q : quads) {
                // The quads outlive each fresh mesh, so Index is put back to -1 before the next
                // mesh takes them.
                q.Index = -1;
                fresh.PushHUDVertex(&q);
            }
            fresh.UpdateLogic();
            vertices += fresh.Verts.capacity();
        }
    }
    state.counters["verts_per_s"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
}
// Size comes first and shape second in the name, so 1,000 growing quads run as
// BM_MeshRebuild/1000/2.
BENCHMARK(BM_MeshRebuild)->ArgsProduct({{100, 1000, 10000}, {kSteady, kShrink, kGrow}})->Unit(benchmark::kMicrosecond);

// The same vertex bytes copied plainly, twice (the lists, then the mesh object), per vertex.
void BM_MeshCopyBaseline(benchmark::State& state) {
    const size_t vertices = size_t{4} * static_cast<size_t>(state.range(0));
    std::vector<VertexBytes> a(vertices), b(vertices), c(vertices);
    int64_t written = 0;
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), vertices * sizeof(VertexBytes));
        std::memcpy(c.data(), b.data(), vertices * sizeof(VertexBytes));
        benchmark::ClobberMemory();
        // Vertices are counted once although they are copied twice, so the rate is that of the two
        // copies together.
        written += static_cast<int64_t>(vertices);
    }
    state.counters["verts_per_s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshCopyBaseline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 500 floating texts in one frame: from the pools made at start (cold) or from pools that already
// hold enough (warm).
void BM_ShowJumpWorld500(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new scene per iteration gives the cold case untouched pools each time; building it
        // falls in the paused section.
        auto scene = std::make_unique<Scene>(1.0f);
        JumpWorldContext& jp = *scene->hud->JPContext();
        if (warm) {
            // Shows 500 words at time 0 with a life of 1 s, then updates at 0, 2 and 2.1. By 2
            // they have expired, so the timed burst at time 3 finds pools that have already served
            // 500.
            for (int i = 0; i < 500; ++i) jp.ShowJumpWorld(JumpWorldType::WHITE, nullptr, "-12.5K", 0, 0);
            jp.UpdateMesh(scene->Frame(0));
            jp.UpdateMesh(scene->Frame(2));
            jp.UpdateMesh(scene->Frame(2.1f));
        }
        // Both readings of the heap counter are taken while timing is paused and enclose just the
        // burst, leaving out the scene's own allocations.
        const uint64_t before = bench::HeapAllocations();
        state.ResumeTiming();
        for (int i = 0; i < 500; ++i) jp.ShowJumpWorld(JumpWorldType::WHITE, nullptr, "-12.5K", 0, 3);
        state.PauseTiming();
        allocs += bench::HeapAllocations() - before;
        // Destroyed here, while paused, rather than at the end of the loop body, where its
        // teardown would be timed. jp refers into the scene and is invalid from here on.
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShowJumpWorld500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 1080 x 1920 frame of the full HUD load through the UI camera's pass; with and without the PNG.
void BM_SnapshotFrame(benchmark::State& state) {
    const bool png = state.range(0) != 0;
    Scene scene(static_cast<float>(kWords) / kTurnover * kDt);
    // Indexes units by word, which needs kWords to be no larger than kBars. The two updates below,
    // at 0.01 and 0.02 s, fall well within the 0.111 s life, so the words are still showing.
    for (int i = 0; i < kWords; ++i) scene.hud->JPContext()->ShowJumpWorld(JumpWorldType::WHITE, scene.units[static_cast<size_t>(i)], 12345, 0, 0);
    scene.hud->UpdateFrame(scene.Frame(0.01f));
    scene.hud->UpdateFrame(scene.Frame(0.02f));
    engine::RenderPipeline pipeline;
    auto* feature = pipeline.AddFeature<UIBattleRenderPassFeature>();
    // Must equal the name Scene gives its UI camera; the battle camera is also passed to Render
    // but isn't listed here.
    feature->CameraSettings.TargetCamerasName = {"UICamera"};
    engine::SoftwareRasterizer raster(1080, 1920);
    engine::Camera* cameras[] = {scene.battle, scene.ui};
    const std::string path = "/tmp/horde_bench_snapshot.png";
    for (auto _ : state) {
        // Starts each iteration from opaque black, so frames don't draw over one another.
        raster.Clear({0, 0, 0, 255});
        pipeline.Render(cameras, &raster);
        if (png) {
            std::string error;
            engine::WritePng(path, raster.image(), error);
        }
        benchmark::DoNotOptimize(raster.image().pixels.data());
    }
    // The rasterizer lives across iterations, so its triangle total is divided to give a figure
    // per frame.
    state.counters["triangles"] = static_cast<double>(raster.trianglesDrawn()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
