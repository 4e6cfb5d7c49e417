// Damage numbers. (1) The number text against a naive formatter (string building, a "{:.1f}" text
// parsed back, as a direct port would do), over a mix of hits from single digits to millions:
// ns per text, the naive / ours ratio and heap allocations per text. (2) 500 damage numbers in one
// frame through JumpNumberManager::CreateInstance into a running HUD, against the same 500 handed
// to the HUD directly: with a cold display (fresh pools) and a warm one (pools already grown),
// us per burst, allocations per burst and the ratios.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battle/BattleManager.h"
#include "battle/JumpNumberManager.h"
#include "common/HeapCounter.h"
#include "common/HudAtlasBytes.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "hud/AtlasManager.h"
#include "hud/CSerialzieStream.h"
#include "hud/HUDAnimation.h"
#include "hud/HUDBehaviour.h"

namespace {

using namespace horde;
using namespace horde::hud;
using battle::JumpNumberManager;
using Clock = std::chrono::steady_clock;

// The fixed seed gives the same hits on every run. Drawing the digit count first spreads the
// values over the magnitudes; a single draw below 100,000,000 would almost always land in the
// millions. Every fifth value keeps its sign and the others are negated.
std::vector<int64_t> Hits(size_t n) {
    std::mt19937_64 rng(7);
    std::vector<int64_t> out;
    for (size_t i = 0; i < n; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 8);
        // For 3 digits the limit is 1,000, so the value lies in 0 to 999; zero and shorter numbers
        // can occur.
        int64_t v = static_cast<int64_t>(rng() % static_cast<uint64_t>(std::pow(10.0, digits)));
        out.push_back(i % 5 == 0 ? v : -v);
    }
    return out;
}

std::string NaiveFormat(int64_t v) {
    // The magnitude picks the unit, while the sign stays in v and x and so reaches the text.
    const double m = std::fabs(static_cast<double>(v));
    if (m < 1000) return std::to_string(v);
    const bool millions = m >= 1000000;
    const double x = static_cast<double>(v) / (millions ? 1000000.0 : 1000.0);
    const std::string rounded = fmt::format("{:.1f}", x);
    // Parsing the rounded text back makes the whole-number test below see the rounded value: 2,010
    // gives 2.01, then "2.0", then 2, and comes out as "2K", while 1,234 stays "1.2K".
    const double r = std::stod(rounded);
    const std::string suffix = millions ? "M" : "K";
    if (r >= 10 || r == std::floor(r)) return std::to_string(static_cast<int64_t>(r)) + suffix;
    return rounded + suffix;
}

void BM_NumberText(benchmark::State& state) {
    const std::vector<int64_t> hits = Hits(4096);
    double oursNs = 0, naiveNs = 0, oursAllocs = 0, naiveAllocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // One NumberText serves all 4,096 calls of an iteration, so its construction falls outside
        // the timed part.
        JumpNumberManager::NumberText t;
        size_t sink = 0;
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        // Summing the lengths uses each result, and DoNotOptimize on the sum keeps the compiler
        // from dropping the work.
        for (int64_t h : hits) sink += JumpNumberManager::GetFormatStr(h, t).size();
        auto t1 = Clock::now();
        uint64_t a1 = bench::HeapAllocations();
        for (int64_t h : hits) sink += NaiveFormat(h).size();
        auto t2 = Clock::now();
        uint64_t a2 = bench::HeapAllocations();
        benchmark::DoNotOptimize(sink);
        const double n = static_cast<double>(hits.size());
        // Each iteration adds its mean per text; dividing by the run count at the end gives the
        // mean over iterations.
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
        naiveNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / n;
        oursAllocs += static_cast<double>(a1 - a0) / n;
        naiveAllocs += static_cast<double>(a2 - a1) / n;
        ++runs;
    }
    const double r = static_cast<double>(runs);
    state.counters["ours_ns_per_text"] = oursNs / r;
    state.counters["naive_ns_per_text"] = naiveNs / r;
    // Both sums cover the same number of runs, so the count cancels out of the ratio.
    state.counters["naive_over_ours"] = naiveNs / oursNs;
    state.counters["ours_allocs_per_text"] = oursAllocs / r;
    state.counters["naive_allocs_per_text"] = naiveAllocs / r;
}
BENCHMARK(BM_NumberText)->Unit(benchmark::kMillisecond)->Iterations(50);

constexpr int kNumbers = 500;
constexpr float kDt = 1.0f / 60.0f;

// A battle scene with a running HUD whose four number kinds share the glyphs, and 50 targets.
struct Scene {
    // Held by pointer so that the destructor can end the world before it resets the screen.
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    // The HUD, the cameras and the targets are created through the world and are not deleted here;
    // these pointers must not be used once the world is reset.
    HUDBehaviour* hud = nullptr;
    engine::Camera* battleCamera = nullptr;
    engine::Camera* uiCamera = nullptr;
    std::unique_ptr<JumpNumberManager> numbers;
    std::vector<engine::Transform*> targets;
    float time = 0;

    Scene() {
        // The screen size is global state, which the destructor puts back. Its width must agree
        // with the screenWidth passed in Frame.
        engine::Screen::SetSize(1080, 1920);
        auto* go = world->CreateGameObject("HUD");
        auto* atlas = go->AddComponent<AtlasManager>();
        atlas->AtlasConfig = bench::HudAtlasBytes();
        for (JumpWorldType type : {JumpWorldType::WHITE, JumpWorldType::GREEN, JumpWorldType::ORANGE, JumpWorldType::RED}) {
            SpriteConfig number;
            number.JPType = type;
            number.JPSpriteType = JumpWorldSpriteType::Number;
            number.SpriteName = "n";
            atlas->JumpWord.push_back(number);
        }
        auto* animation = go->AddComponent<HUDAnimation>();
        // Half a second is the lifetime that Settle has to outlast; a longer animation needs more
        // frames there.
        animation->AnimationTime = 0.5f;
        // A number fades from full alpha to none while its Y offset rises from 0 to 40.
        animation->DefaultAnimation.AlphaCurve = {{0, 1}, {1, 0}};
        animation->DefaultAnimation.MoveYCurve = {{0, 0}, {1, 40}};
        hud = go->AddComponent<HUDBehaviour>();
        battleCamera = world->CreateGameObject("BattleCamera")->AddComponent<engine::Camera>();
        uiCamera = world->CreateGameObject("UICamera")->AddComponent<engine::Camera>();
        auto* battle = world->CreateGameObject("BattleScene")->AddComponent<battle::BattleManager>();
        numbers = std::make_unique<JumpNumberManager>(*battle);
        // Comes after the atlas and the animation are filled in, so the HUD starts with both
        // configured.
        numbers->Init();  // finds and starts the HUD
        for (int i = 0; i < 50; ++i) {
            auto* t = world->CreateGameObject("enemy")->transform();
            // Ten columns 0.8 apart and five rows 1.5 apart; i / 10 is an integer division that
            // picks the row. Target 37 is in column 7, row 3, at (1.6, 0.5).
            t->SetPosition({static_cast<float>(i % 10) * 0.8f - 4, static_cast<float>(i / 10) * 1.5f - 4, 0});
            targets.push_back(t);
        }
    }
    // The manager was built on a BattleManager that lives in the world, so it is shut down and
    // released first, and the world after it.
    ~Scene() {
        numbers->UnInit();
        numbers.reset();
        world.reset();
        engine::Screen::Reset();
    }
    void Frame() {
        // Time advances before the update, so the first frame runs at 1/60 s and not at zero.
        time += kDt;
        hud->UpdateFrame({.battleCamera = battleCamera, .uiCamera = uiCamera, .time = time, .deltaTime = kDt, .screenWidth = 1080});
    }
    // Lets every number shown so far expire.
    void Settle() {
        // Sixty frames are one second, twice the animation time.
        for (int i = 0; i < 60; ++i) Frame();
    }
};

// Holds either one burst's figures or their sums over all runs; the zero defaults let the sums
// start without further setup.
struct Burst {
    double us = 0;
    double allocs = 0;
};

// The callable is a template parameter, so the call adds no type-erased wrapper to the measured
// time. The burst includes one HUD frame, so work that showing a number leaves for the update is
// counted too.
template <typename Show>
Burst TimeBurst(Scene& scene, const std::vector<int64_t>& hits, Show show) {
    const uint64_t a0 = bench::HeapAllocations();
    auto t0 = Clock::now();
    // The 50 targets are reused in turn, ten numbers each. The hits are indexed directly, so the
    // caller must pass at least kNumbers of them.
    for (int i = 0; i < kNumbers; ++i) show(scene.targets[static_cast<size_t>(i) % scene.targets.size()], hits[static_cast<size_t>(i)]);
    scene.Frame();
    auto t1 = Clock::now();
    return {std::chrono::duration<double, std::micro>(t1 - t0).count(), static_cast<double>(bench::HeapAllocations() - a0)};
}

void BM_DamageNumbersInOneFrame(benchmark::State& state) {
    const std::vector<int64_t> hits = Hits(kNumbers);
    // The returned callable holds the scene by reference and must not outlive it; here it is used
    // up within the TimeBurst call.
    auto viaManager = [](Scene& s) {
        return [&s](engine::Transform* t, int64_t h) { s.numbers->CreateInstance(t, h); };
    };
    auto direct = [](Scene& s) {
        return [&s](engine::Transform* t, int64_t h) {
            // Hits stay below 100,000,000 in magnitude, so the narrowing to 32 bits loses nothing.
            s.hud->ShowJumpWorld(JumpWorldType::WHITE, t, static_cast<int32_t>(h), 0.0f);
        };
    };
    Burst cold, warm, coldDirect, warmDirect;
    int64_t runs = 0;
    for (auto _ : state) {
        {
            // Each path gets its own scene, so its first burst meets fresh pools. The scopes keep
            // the two apart: the destructor resets the global screen, which would undo the size
            // set by a second scene that was still alive.
            Scene scene;
            Burst c = TimeBurst(scene, hits, viaManager(scene));
            // Runs between the timed bursts and is not measured. The first burst's numbers expire,
            // so the second one starts with an empty display but with the pools already grown.
            scene.Settle();
            Burst w = TimeBurst(scene, hits, viaManager(scene));
            cold.us += c.us, cold.allocs += c.allocs, warm.us += w.us, warm.allocs += w.allocs;
        }
        {
            Scene scene;
            Burst c = TimeBurst(scene, hits, direct(scene));
            scene.Settle();
            Burst w = TimeBurst(scene, hits, direct(scene));
            coldDirect.us += c.us, coldDirect.allocs += c.allocs, warmDirect.us += w.us, warmDirect.allocs += w.allocs;
        }
        ++runs;
    }
    const double r = static_cast<double>(runs);
    state.counters["cold_us"] = cold.us / r;
    state.counters["cold_allocs"] = cold.allocs / r;
    state.counters["warm_us"] = warm.us / r;
    state.counters["warm_allocs"] = warm.allocs / r;
    state.counters["cold_over_warm"] = cold.us / warm.us;
    // The manager's cost on top of the HUD: 300 us against 200 us would read 1.5, and 1 would mean
    // no extra cost.
    state.counters["warm_over_direct_hud"] = warm.us / warmDirect.us;
    state.counters["direct_warm_allocs"] = warmDirect.allocs / r;
}
// The library's own time per iteration also covers building, settling and destroying two scenes;
// the counters hold the burst times alone.
BENCHMARK(BM_DamageNumbersInOneFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
