// A Doing frame's monster work at battle size: 500 monsters chasing the hero, each driven through
// its crowd agent, then one crowd step. Against the same frame without the crowd (the monsters move
// themselves and nothing is stepped). Reports ms per frame for both, their ratio, and heap
// allocations per frame after warm-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "battle/CellGridManager.h"
#include "battle/units/UnitHost.h"
#include "battle/units/UnitManager.h"
#include "battle/BenchUnitHost.h"
#include "common/HeapCounter.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace {

using namespace horde;
using namespace horde::battle;
using Clock = std::chrono::steady_clock;

constexpr int kMonsters = 500;
constexpr int kWarmUp = 30, kFrames = 60;
constexpr float kDt = 1.0f / 60;

using unitbench::Quiet;

// Both battles are built from this one class, so they share unit rows, grid and crowd settings;
// the flag alone decides whether the monsters find a crowd.
class ChaseHost final : public unitbench::BenchUnitHost {
public:
    ChaseHost(engine::World& world, bool withCrowd) : BenchUnitHost(world, "{}"), withCrowd_(withCrowd) {
        for (int i = 0; i < 5; ++i) Chaser(1001001 + i, UnitType::Enemy);
        Chaser(3001001, UnitType::Player);
        grid.Init(9, 16, 4);
        // The crowd keeps its own step of 0.25, set here once. Frame gives kDt, 1/60, to TickEnemy
        // and passes the crowd nothing.
        crowd.SetTimeStep(0.25f);
        crowd.SetAgentDefaults({.neighborDist = 1.0f, .maxNeighbors = 5, .timeHorizon = 1.0f, .radius = 0.3f, .maxSpeed = 1.0f});
    }
    // A null crowd is how the plain battle runs without one. The simulator member is still built
    // there, but Frame tests this same result and leaves it unstepped.
    engine::crowd::CrowdSimulator* Crowd() override { return withCrowd_ ? &crowd : nullptr; }

    engine::crowd::CrowdSimulator crowd;

private:
    void Chaser(int32_t id, UnitType type) {
        UnitConfigInfo& row = AddRow(id, type);
        row.actionType = 1;  // chase
        row.speed = 2;
    }
    bool withCrowd_;
};

struct Battle {
    Battle(engine::World& world, bool withCrowd) : host(world, withCrowd), units(host) {
        units.Reserve(kMonsters, 0, 0);
        units.Init();
        for (int i = 0; i < kMonsters; ++i) {
            UnitInstanceParam p;
            // The five ids must match the enemy rows added by ChaseHost: i = 7 gives 1001003.
            p.templateId = 1001001 + i % 5;
            p.group = 2;
            // A ring of rings around the hero, 6 to 14 units out.
            float a = static_cast<float>(i) * 2.399963f, r = 6 + static_cast<float>(i % 9);
            // The radius runs 6 to 14 and starts again: i = 0 stands at (0, 6), i = 8 is 14 out, i
            // = 9 is back at 6.
            p.appearPos = {r * std::sin(a), r * std::cos(a), 0};
            units.CreateInstance(p);
        }
    }
    // The crowd steps before the monsters tick, so whatever a tick hands to the crowd is taken up
    // by the next frame's step. Pending releases come last, after the walk over the enemies has
    // ended.
    void Frame() {
        if (host.Crowd()) host.crowd.Step();
        units.TickEnemy(kDt);
        units.ReleasePending();
    }
    // The host must be declared before the manager: members are built in this order, and the
    // manager is constructed from the host.
    ChaseHost host;
    UnitManager units;
};

void BM_MonstersChaseThroughTheCrowd(benchmark::State& state) {
    Quiet quiet;
    engine::World world;
    Battle crowd(world, true), plain(world, false);
    for (int i = 0; i < kWarmUp; ++i) {
        crowd.Frame();
        plain.Frame();
    }
    double crowdNs = 0, plainNs = 0, allocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // The count brackets the crowd battle's frames alone; the plain battle's allocations are
        // not reported.
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) crowd.Frame();
        auto t1 = Clock::now();
        allocs += static_cast<double>(bench::HeapAllocations() - a0) / kFrames;
        for (int f = 0; f < kFrames; ++f) plain.Frame();
        auto t2 = Clock::now();
        crowdNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kFrames;
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / kFrames;
        ++runs;
    }
    state.counters["crowd_ms_per_frame"] = crowdNs / static_cast<double>(runs) / 1e6;
    state.counters["no_crowd_ms_per_frame"] = plainNs / static_cast<double>(runs) / 1e6;
    // Both sums cover the same number of passes, so their ratio needs no division by runs.
    state.counters["crowd_over_no_crowd"] = crowdNs / plainNs;
    state.counters["allocs_per_frame"] = allocs / static_cast<double>(runs);
    state.counters["agents"] = crowd.host.crowd.AgentCount();
}
// Three passes of 60 frames measure 180 frames of each battle. The time the library prints itself
// spans both battles together, so read the counters instead.
BENCHMARK(BM_MonstersChaseThroughTheCrowd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
