// 1,000 bullets in flight, mixed action types (straight, orbit, spiral, lob, follow, arc) with the
// screen-border bounce on, one UnitManager::TickBullet per frame: grid upkeep, movement, death
// checks, transforms. Against the floor of a plain straight-line update of 1,000 positions.
// Reports ns per bullet-tick for both, their ratio, and heap allocations per frame after warm-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The warm-up is 600 ticks at 1/60 s, ten simulated seconds. kFrames is the number of ticks timed
// in one benchmark iteration, so it divides both the times and the allocation count.
constexpr int kBullets = 1000, kWarmUp = 600, kFrames = 100;
// The position in this list sets the template id: entry i becomes row 2001001 + i, and the spawn
// loop cycles through the same range.
constexpr int kActions[] = {0, 9, 12, 10, 7, 14};

using unitbench::Quiet;

class BenchHost final : public unitbench::BenchUnitHost {
public:
    explicit BenchHost(engine::World& world) : BenchUnitHost(world) {
        for (size_t i = 0; i < std::size(kActions); ++i) Bullet(2001001 + static_cast<int32_t>(i), UnitType::Bullet, kActions[i]);
        Bullet(3001001, UnitType::Player, 0);
        // These half extents match ViewHalfSize below; change the two together.
        grid.Init(4.5f, 8, 2);
    }
    engine::Vector2 ViewHalfSize() const override { return {4.5f, 8}; }

private:
    // AddRow returns the stored row itself, so these writes reach what GetUnitConfigInfo later
    // hands out. The hit point and attack values it set to 1 go back to 0.
    void Bullet(int32_t id, UnitType type, int32_t action) {
        UnitConfigInfo& row = AddRow(id, type);
        row.hpAddition = 0;
        row.attackType = 0;
        row.attackAddition = 0;
        row.speed = 3;
        row.actionType = action;
        row.actionParam1 = 2;
        row.actionParam2 = 90;
        row.isScreenBorderRebound = true;
    }
};

struct PlainBullet {
    float x, y, dx, dy, speed;
};

void BM_BulletTick(benchmark::State& state) {
    // Declared first and so destroyed last: the log stays silent while the units and the world are
    // torn down.
    Quiet quiet;
    engine::World world;
    BenchHost host(world);
    UnitManager units(host);
    units.Reserve(0, kBullets, 0);
    units.Init();
    for (int i = 0; i < kBullets; ++i) {
        UnitInstanceParam p;
        // With six actions, 1,000 bullets split into 167 for each of the first four and 166 for
        // each of the last two.
        p.templateId = 2001001 + i % static_cast<int>(std::size(kActions));
        p.group = 1;
        p.skillUnitIndex = i;
        UnitHandle h = units.CreateInstance(p);
        if (UnitInstance* u = units.Get(h)) {
            // The two remainders give 35 directions, with x from -3 to 3 and y from -2 to 2.
            // Bullet 17 gets (0, 0), which has no direction to normalize, so the next lines give
            // it (1, 0) and avoid dividing by zero.
            u->normalized = {static_cast<float>(i % 7) - 3, static_cast<float>(i % 5) - 2};
            float len = u->normalized.Magnitude();
            u->normalized = len > 0 ? u->normalized * (1 / len) : engine::Vector2{1, 0};
            u->moveTime = 1e9f;  // arcs never end
            u->targetPos = {3, 4};
        }
    }
    for (int i = 0; i < kWarmUp; ++i) units.TickBullet(1.0f / 60);
    std::vector<PlainBullet> plain(kBullets);
    // (0.6, 0.8) has length 1 and the speed equals the rows' 3, so a plain bullet also covers 0.05
    // units per tick.
    for (int i = 0; i < kBullets; ++i) plain[i] = {0, 0, 0.6f, 0.8f, 3};
    double tickNs = 0, floorNs = 0, allocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) units.TickBullet(1.0f / 60);
        auto t1 = Clock::now();
        // The counter is read before the floor loop starts, so only the ticks are counted.
        allocs += static_cast<double>(bench::HeapAllocations() - a0) / kFrames;
        auto t2 = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            for (PlainBullet& b : plain) {
                b.x += b.dx * b.speed * (1.0f / 60);
                b.y += b.dy * b.speed * (1.0f / 60);
            }
        benchmark::DoNotOptimize(plain.data());
        auto t3 = Clock::now();
        // The divisor is the spawned count, 100 * 1,000 bullet-ticks: 5 ms would read as 50 ns.
        // bullets_alive shows how many were left at the end.
        tickNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kFrames / kBullets;
        floorNs += std::chrono::duration<double, std::nano>(t3 - t2).count() / kFrames / kBullets;
        ++runs;
    }
    state.counters["bullets_alive"] = static_cast<double>(units.GetBulletInstanceList().size());
    state.counters["ns_per_bullet_tick"] = tickNs / static_cast<double>(runs);
    state.counters["floor_ns_per_bullet_tick"] = floorNs / static_cast<double>(runs);
    state.counters["tick_over_floor"] = tickNs / floorNs;
    state.counters["allocs_per_frame"] = allocs / static_cast<double>(runs);
}
// The three iterations continue one battle, so the timed ticks are 601 to 900.
BENCHMARK(BM_BulletTick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
