// Grid upkeep of a battle frame: 400 enemies and 1,500 bullets moving at 2-10 units/s, stepped at
// 60 frames a second for 1,000 ticks, with 0 %, 10 % and 30 % of them outside the tracked band.
// The grid (per-unit registration, arithmetic first lookup) runs against the brute-force
// reference (removal by walking every cell, lookup by scanning every cell) on the same paths in
// the same iteration. Reports ns per unit-tick for both, their ratio, and the grid's heap
// allocations per tick after warm-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "battle/CellGridManager.h"
#include "battle/CellGridReference.h"
#include "common/HeapCounter.h"

namespace {

using namespace horde;
using battle::CellGridManager;
using battle::CellGridReference;
using Kind = CellGridManager::MemberKind;
using Clock = std::chrono::steady_clock;

constexpr int kEnemies = 400;
constexpr int kBullets = 1500;
constexpr int kTicks = 1000;
constexpr float kDt = 1.0f / 60.0f;

struct Mover {
    uint32_t slot;
    int32_t guid;
    Kind kind;
    float x, y, vx, vy;
    float minX, maxX, minY, maxY;  // the box it bounces in
    int32_t cell;
};

std::vector<Mover> MakeMovers(const CellGridManager& grid, double outsideShare, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u01(0, 1);
    std::vector<Mover> movers;
    const float hw = grid.halfWidthMonster(), hh = grid.halfHeightMonster();
    int total = kEnemies + kBullets;
    int outside = static_cast<int>(std::lround(outsideShare * total));
    for (int i = 0; i < total; ++i) {
        Mover m{};
        m.slot = static_cast<uint32_t>(i);
        m.guid = 1000001 + i;
        m.kind = i < kEnemies ? Kind::Enemy : (i % 2 ? Kind::MyBullet : Kind::OtherBullet);
        // Spread the outside ones over the whole population so both kinds have some.
        bool out = outside > 0 && (i * outside) / total != ((i + 1) * outside) / total;
        if (out) {
            m.minX = hw + 0.5f, m.maxX = hw + 6, m.minY = -hh, m.maxY = hh;
        } else {
            m.minX = -hw, m.maxX = hw, m.minY = -hh, m.maxY = hh;
        }
        m.x = m.minX + (m.maxX - m.minX) * u01(rng);
        m.y = m.minY + (m.maxY - m.minY) * u01(rng);
        float speed = 2 + 8 * u01(rng);
        float a = 6.2831853f * u01(rng);
        m.vx = speed * std::cos(a);
        m.vy = speed * std::sin(a);
        m.cell = -1;
        movers.push_back(m);
    }
    return movers;
}

void Move(Mover& m) {
    m.x += m.vx * kDt;
    m.y += m.vy * kDt;
    if (m.x < m.minX || m.x > m.maxX) m.vx = -m.vx;
    if (m.y < m.minY || m.y > m.maxY) m.vy = -m.vy;
}

void BM_GridUpkeep(benchmark::State& state) {
    const double outsideShare = static_cast<double>(state.range(0)) / 100.0;
    CellGridManager grid;
    grid.Init(4.5f, 8.0f, 2.0f);
    grid.Reserve(kEnemies + kBullets, 64);
    double fastNs = 0, refNs = 0, allocsPerTick = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // The grid.
        std::vector<Mover> movers = MakeMovers(grid, outsideShare, 11);
        for (Mover& m : movers) {
            m.cell = grid.GetCellGridIndexByPosition(-1, m.x, m.y);
            if (m.kind == Kind::Enemy) grid.SetEnemy(m.slot, m.guid, m.cell);
            else grid.SetBullet(m.slot, m.guid, m.kind == Kind::MyBullet, m.cell);
        }
        for (int t = 0; t < 5; ++t)  // warm-up: member arrays reach their sizes
            for (Mover& m : movers) {
                Move(m);
                m.cell = m.kind == Kind::Enemy ? grid.UpdateEnemyCell(m.slot, m.guid, m.cell, m.x, m.y)
                                               : grid.UpdateBulletCell(m.slot, m.guid, m.kind == Kind::MyBullet, m.cell, m.x, m.y);
            }
        uint64_t allocs = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int t = 0; t < kTicks; ++t)
            for (Mover& m : movers) {
                Move(m);
                m.cell = m.kind == Kind::Enemy ? grid.UpdateEnemyCell(m.slot, m.guid, m.cell, m.x, m.y)
                                               : grid.UpdateBulletCell(m.slot, m.guid, m.kind == Kind::MyBullet, m.cell, m.x, m.y);
            }
        auto t1 = Clock::now();
        allocsPerTick += static_cast<double>(bench::HeapAllocations() - allocs) / kTicks;
        benchmark::DoNotOptimize(movers.data());
        for (const Mover& m : movers) grid.RemoveEnemy(m.slot);

        // The reference, on the same paths.
        CellGridReference reference(grid);
        std::vector<Mover> same = MakeMovers(grid, outsideShare, 11);
        for (Mover& m : same) {
            m.cell = reference.GetCellGridIndexByPosition(-1, m.x, m.y);
            reference.Set(m.kind, m.guid, m.cell);
        }
        auto t2 = Clock::now();
        for (int t = 0; t < kTicks; ++t)
            for (Mover& m : same) {
                Move(m);
                m.cell = reference.Update(m.kind, m.guid, m.cell, m.x, m.y);
            }
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(same.data());
        double unitTicks = static_cast<double>(kTicks) * static_cast<double>(movers.size());
        fastNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / unitTicks;
        refNs += std::chrono::duration<double, std::nano>(t3 - t2).count() / unitTicks;
        ++runs;
    }
    state.counters["grid_ns_per_unit_tick"] = fastNs / static_cast<double>(runs);
    state.counters["reference_ns_per_unit_tick"] = refNs / static_cast<double>(runs);
    state.counters["reference_over_grid"] = refNs / fastNs;
    state.counters["grid_allocs_per_tick"] = allocsPerTick / static_cast<double>(runs);
}
BENCHMARK(BM_GridUpkeep)->Arg(0)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
