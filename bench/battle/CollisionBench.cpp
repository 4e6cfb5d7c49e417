// The collision passes alone, at battle sizes, against the brute-force reference over the same
// units (every pair enumerated from the unit lists, the grid's rules decided per pair, shapes
// computed afresh for every test).
// - Grid mode: {150 enemies, 300 bullets, 100 items}, {500, 1,000, 300}, {1,500, 3,000, 600};
//   bullets 60 % the hero's side, 10 % of those oversize (reach 1-3 rings); half the units
//   circles, half rotated boxes.
// - Boss mode: 3 bosses and 50 enemies with 300 or 1,000 bullets split 70/30 between the sides.
// Reports ns per frame for the passes and the reference, their ratio, pairs tested per frame and
// the passes' heap allocations per frame after warm-up. Grid scenes also report the plain
// all-pairs pass (every hero, enemy and bullet pair of the boss form tested with the geometry,
// on a copy of the scene) and its ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battle/CellGridManager.h"
#include "battle/BenchUnitHost.h"
#include "battle/units/UnitHost.h"
#include "battle/units/UnitManager.h"
#include "common/HeapCounter.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace {

using namespace horde;
using namespace horde::battle;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 5, kFrames = 20;
constexpr int32_t kHeroT = 3001001, kEnemyT = 1001001, kBossT = 1001009, kMyBulletT = 2001001, kOtherBulletT = 2001002,
                  kItemT = 4001001;

using unitbench::Quiet;

// The shared stand-in battle with bare objects (the collision shapes are set per unit below) and
// rows that neither hurt nor die, so the scene stays as built.
class BenchHost final : public unitbench::BenchUnitHost {
public:
    explicit BenchHost(engine::World& world) : BenchUnitHost(world, "{}") {
        const std::pair<int32_t, UnitType> rows[] = {{kEnemyT, UnitType::Enemy},       {kBossT, UnitType::Enemy},
                                                     {kMyBulletT, UnitType::Bullet},   {kOtherBulletT, UnitType::Bullet},
                                                     {kItemT, UnitType::Item},         {kHeroT, UnitType::Player}};
        for (const auto& [id, type] : rows) {
            UnitConfigInfo& row = AddRow(id, type);
            row.attackType = 0;
            row.attackAddition = 0;
            row.penetrate = 1000000;  // a static scene: nothing dies
        }
        grid.Init(4.5f, 8, 2);
    }
    bool IsBossTime() const override { return boss; }

    bool boss = false;
};

struct Scene {
    int enemies, bullets, items;
    int bosses = 0;
    double myShare = 0.6;
    bool boss = false;
};

void Shape(UnitInstance& u, std::mt19937& rng, float scale) {
    std::uniform_real_distribution<float> size(0.2f, 0.8f), angle(0, 360), u01(0, 1);
    if (u01(rng) < 0.5f) u.circleColliderRadius = size(rng) * 0.5f * scale;
    else u.boxColliderSize = {size(rng) * scale, size(rng) * scale};
    u.goEulerAngles.z = angle(rng);
    u.normalized = {0, 1};
}

void Build(UnitManager& units, BenchHost& host, const Scene& s) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-6.5f, 6.5f), y(-10, 10), u01(0, 1);
    units.Reserve(static_cast<size_t>(s.enemies + s.bosses), static_cast<size_t>(s.bullets), static_cast<size_t>(s.items));
    units.Init();
    if (UnitInstance* hero = units.PlayerUnitInstance()) hero->circleColliderRadius = 0.4f;
    auto make = [&](int32_t t, int32_t group, float scale, int32_t around) {
        UnitInstanceParam p{.templateId = t, .group = group, .appearPos = {x(rng), y(rng), 0}};
        UnitInstance* u = units.Get(units.CreateInstance(p));
        Shape(*u, rng, scale);
        u->aroundSize = around;
    };
    for (int i = 0; i < s.bosses; ++i) make(kBossT, 2, 4, 0);
    for (int i = 0; i < s.enemies; ++i) make(kEnemyT, 2, 1, 0);
    for (int i = 0; i < s.bullets; ++i) {
        bool mine = u01(rng) < s.myShare;
        int32_t around = mine && u01(rng) < 0.1f ? 1 + i % 3 : 0;
        make(mine ? kMyBulletT : kOtherBulletT, mine ? 1 : 2, around ? 1.5f * static_cast<float>(around) : 1, around);
    }
    for (int i = 0; i < s.items; ++i) make(kItemT, 2, 1, 0);
    units.Tick(1.0f / 60);  // cells and objects placed
    host.boss = s.boss;
}

void Run(benchmark::State& state, const Scene& scene) {
    Quiet quiet;
    engine::World world;
    BenchHost host(world);
    UnitManager units(host);
    Build(units, host, scene);
    CollisionPasses& passes = units.Collisions();
    for (int i = 0; i < kWarmUp; ++i) {
        passes.DealCollisionAllEntity();
        passes.RunReference();
    }
    double fastNs = 0, refNs = 0, allocs = 0, pairs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        uint64_t p0 = passes.pairsTested;
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) passes.DealCollisionAllEntity();
        auto t1 = Clock::now();
        allocs += static_cast<double>(bench::HeapAllocations() - a0) / kFrames;
        pairs += static_cast<double>(passes.pairsTested - p0) / kFrames;
        auto t2 = Clock::now();
        for (int f = 0; f < kFrames; ++f) passes.RunReference();
        auto t3 = Clock::now();
        fastNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kFrames;
        refNs += std::chrono::duration<double, std::nano>(t3 - t2).count() / kFrames;
        ++runs;
    }
    double n = static_cast<double>(runs);
    if (!scene.boss) {
        // The all-pairs pass changes which pairs touch: it runs on its own copy of the scene.
        BenchHost allHost(world);
        UnitManager all(allHost);
        Build(all, allHost, scene);
        allHost.boss = true;
        for (int i = 0; i < kWarmUp; ++i) all.Collisions().DealCollisionAllEntity();
        uint64_t p0 = all.Collisions().pairsTested;
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) all.Collisions().DealCollisionAllEntity();
        auto t1 = Clock::now();
        double allNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / kFrames;
        state.counters["all_pairs_ns_per_frame"] = allNs;
        state.counters["all_pairs_over_passes"] = allNs / (fastNs / n);
        state.counters["all_pairs_pairs_per_frame"] = static_cast<double>(all.Collisions().pairsTested - p0) / kFrames;
    }
    state.counters["passes_ns_per_frame"] = fastNs / n;
    state.counters["reference_ns_per_frame"] = refNs / n;
    state.counters["reference_over_passes"] = refNs / fastNs;
    state.counters["pairs_per_frame"] = pairs / n;
    state.counters["allocs_per_frame"] = allocs / n;
}

void BM_GridSmall(benchmark::State& s) { Run(s, {150, 300, 100}); }
void BM_GridMedium(benchmark::State& s) { Run(s, {500, 1000, 300}); }
void BM_GridLarge(benchmark::State& s) { Run(s, {1500, 3000, 600}); }
void BM_Boss300(benchmark::State& s) { Run(s, {50, 300, 0, 3, 0.7, true}); }
void BM_Boss1000(benchmark::State& s) { Run(s, {50, 1000, 0, 3, 0.7, true}); }
BENCHMARK(BM_GridSmall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridMedium)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Boss300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Boss1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
