// The battle's crowd: a hero of radius 0.1 at the origin and N monsters placed on the ring 8..14
// around it, each step heading for the hero at the battle's monster speed. The grid step is timed
// against the all-pairs step of the same algorithm on a twin crowd in the same run, with the same
// worker count and the same number of steps. Reports milliseconds per step, their ratio, the
// heap allocations per grid step after warm-up, and the crowd's quality on the grid run: the
// deepest overlap between two agents and the mean overlap depth over overlapping pairs, over the
// whole run and over its second half. Medians as well as means: on a shared machine one
// preempted step can move a mean.
#include <benchmark/benchmark.h>

#include "common/HeapCounter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "engine/crowd/CrowdSimulator.h"

namespace {

using namespace horde::engine;
using namespace horde::engine::crowd;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUpSteps = 5;
constexpr float kMonsterSpeed = 2.0f * (1.0f / 60.0f) * 4.0f;

struct Crowd {
    CrowdSimulator sim;
    AgentId hero = kNoAgent;
    std::vector<AgentId> monsters;

    Crowd(int count, uint32_t seed, int workers) {
        sim.SetTimeStep(0.25f);
        sim.SetAgentDefaults({.neighborDist = 1, .maxNeighbors = 5, .timeHorizon = 1, .timeHorizonObst = 1,
                              .radius = 0.3f, .maxSpeed = 1, .velocity = {0, 0}});
        sim.SetWorkerCount(workers);
        hero = sim.AddAgent({0, 0});
        sim.SetAgentRadius(hero, 0.1f);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> angle(0, 6.2831853f), radius(8, 14);
        for (int i = 0; i < count; ++i) {
            const float a = angle(rng), r = radius(rng);
            monsters.push_back(sim.AddAgent({std::cos(a) * r, std::sin(a) * r}));
        }
    }

    // What the battle does before each step: the hero stays where the player put it, the monsters
    // head for it.
    void Steer() {
        sim.SetAgentPosition(hero, {0, 0});
        const Vector2 h = sim.GetAgentPosition(hero);
        for (AgentId m : monsters) {
            const Vector2 d = h - sim.GetAgentPosition(m);
            const float length = d.Magnitude();
            sim.SetAgentPrefVelocity(m, length > 0 ? d * (kMonsterSpeed / length) : Vector2{});
        }
    }
};

// Overlap between agents, by a sweep over x: no pair further apart than the largest diameter.
struct OverlapMeter {
    struct Disc {
        float x, y, r;
    };
    std::vector<Disc> discs;
    double deepest = 0, depthSum = 0;
    uint64_t pairs = 0;

    // positions[0] is the hero, the rest monsters.
    void Measure(const Vector2* positions, size_t count) {
        discs.clear();
        for (size_t i = 0; i < count; ++i) discs.push_back({positions[i].x, positions[i].y, i == 0 ? 0.1f : 0.3f});
        std::sort(discs.begin(), discs.end(), [](const Disc& a, const Disc& b) { return a.x < b.x; });
        for (size_t i = 0; i < discs.size(); ++i) {
            for (size_t j = i + 1; j < discs.size() && discs[j].x - discs[i].x < 0.6f; ++j) {
                const double dx = discs[j].x - discs[i].x, dy = discs[j].y - discs[i].y;
                const double depth = discs[i].r + discs[j].r - std::sqrt(dx * dx + dy * dy);
                if (depth <= 0) continue;
                deepest = std::max(deepest, depth);
                depthSum += depth;
                ++pairs;
            }
        }
    }
};

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_CrowdStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const size_t agents = static_cast<size_t>(count) + 1;
    const size_t maxSteps = static_cast<size_t>(state.max_iterations);
    Crowd grid(count, 7, workers), brute(count, 7, workers);
    // The grid run comes first and the all-pairs run after it, so that neither step finds its
    // caches emptied by the other. The grid run's positions are kept for the quality figures,
    // which are worked out after both.
    std::vector<Vector2> positions;
    positions.reserve(maxSteps * agents);
    std::vector<double> gridSteps, bruteSteps;  // per step, for medians that shrug off a preempted step
    gridSteps.reserve(maxSteps);
    bruteSteps.reserve(maxSteps);

    for (int i = 0; i < kWarmUpSteps; ++i) {
        grid.Steer();
        grid.sim.Step();
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        grid.Steer();
        const uint64_t a0 = horde::bench::HeapAllocations();
        const auto t0 = Clock::now();
        grid.sim.Step();
        const auto t1 = Clock::now();
        allocations += horde::bench::HeapAllocations() - a0;
        gridSteps.push_back(std::chrono::duration<double>(t1 - t0).count());
        positions.push_back(grid.sim.GetAgentPosition(grid.hero));
        for (AgentId m : grid.monsters) positions.push_back(grid.sim.GetAgentPosition(m));
    }
    for (int i = 0; i < kWarmUpSteps; ++i) {
        brute.Steer();
        brute.sim.StepBruteForce();
    }
    for (size_t i = 0; i < gridSteps.size(); ++i) {
        brute.Steer();
        const auto t0 = Clock::now();
        brute.sim.StepBruteForce();
        const auto t1 = Clock::now();
        bruteSteps.push_back(std::chrono::duration<double>(t1 - t0).count());
    }

    // The ring starts far denser than discs can pack, so early steps show the crowd spreading; the
    // second half of the run shows the crowd as it settles against the hero.
    OverlapMeter meter, settled;
    meter.discs.reserve(agents);
    settled.discs.reserve(agents);
    for (size_t i = 0; i < gridSteps.size(); ++i) {
        const Vector2* step = positions.data() + i * agents;
        meter.Measure(step, agents);
        if (i >= gridSteps.size() / 2) settled.Measure(step, agents);
    }
    // The two runs made the same moves: how far apart they ended.
    double drift = 0;
    for (size_t i = 0; i < grid.monsters.size(); ++i) {
        const Vector2 d = grid.sim.GetAgentPosition(grid.monsters[i]) - brute.sim.GetAgentPosition(brute.monsters[i]);
        drift = std::max(drift, static_cast<double>(d.Magnitude()));
    }

    double gridSeconds = 0, bruteSeconds = 0;
    for (double t : gridSteps) gridSeconds += t;
    for (double t : bruteSteps) bruteSeconds += t;
    const double n = static_cast<double>(gridSteps.size());
    state.counters["grid_vs_allpairs_drift"] = drift;
    state.counters["grid_ms"] = gridSeconds / n * 1e3;
    state.counters["allpairs_ms"] = bruteSeconds / n * 1e3;
    state.counters["grid_vs_allpairs"] = bruteSeconds > 0 ? gridSeconds / bruteSeconds : 0;
    const double gridMedian = Median(gridSteps), bruteMedian = Median(bruteSteps);
    state.counters["grid_median_ms"] = gridMedian * 1e3;
    state.counters["allpairs_median_ms"] = bruteMedian * 1e3;
    state.counters["median_grid_vs_allpairs"] = bruteMedian > 0 ? gridMedian / bruteMedian : 0;
    state.counters["grid_ns_per_agent"] = gridSeconds / n / (count + 1) * 1e9;
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / n;
    state.counters["deepest_overlap"] = meter.deepest;
    state.counters["mean_overlap"] = meter.pairs ? meter.depthSum / static_cast<double>(meter.pairs) : 0;
    state.counters["overlap_pairs_per_step"] = static_cast<double>(meter.pairs) / n;
    state.counters["settled_deepest_overlap"] = settled.deepest;
    state.counters["settled_mean_overlap"] =
        settled.pairs ? settled.depthSum / static_cast<double>(settled.pairs) : 0;
}
// 240 steps of 0.25 s: the ring's inner edge reaches the hero and the crowd packs around it.
BENCHMARK(BM_CrowdStep)
    ->ArgNames({"agents", "workers"})
    ->Args({500, 1})
    ->Args({500, 4})
    ->Args({2000, 1})
    ->Args({2000, 4})
    ->Args({5000, 1})
    ->Args({5000, 4})
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);

}  // namespace
