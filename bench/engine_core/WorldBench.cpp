// The engine core at battle scale.
//
// WorldStep: 2,000 units of four scene objects each (a root with one updating component, three
// plain children) stepped by the world, against a plain loop that calls the same components'
// Update from an array: the floor of any frame driver. Reports ns per scene object per frame for
// both, their ratio and heap allocations per frame after warm-up.
//
// WorldPosition/<depth>: a world-position read of the leaf of a chain, with the chain still
// ("steady") and with its root moved before each read ("moved").
//
// InstantiateDestroy: a unit copied from its template and destroyed at once; allocations per copy
// and per destroy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "common/HeapCounter.h"
#include "engine/core/World.h"

namespace {

using namespace horde::engine;
using horde::bench::HeapAllocations;
using Clock = std::chrono::steady_clock;

constexpr int kUnits = 2000;
constexpr int kObjectsPerUnit = 4;
constexpr int kWarmUpFrames = 5;
constexpr float kDelta = 1.0f / 60;

struct Mover : Cloneable<Mover> {
    float speed = 1;
    void Update() override {
        Transform* t = transform();
        Vector3 p = t->localPosition();
        p.x += speed * kDelta;
        if (p.x > 100) p.x = -100;
        t->SetLocalPosition(p);
    }
};

GameObject* MakeUnitTemplate(World& world) {
    GameObject* tpl = world.CreateTemplate("Unit");
    tpl->AddComponent<Mover>();
    for (const char* name : {"Body", "Shadow", "HpBar"}) world.CreateGameObject(name, tpl->transform());
    return tpl;
}

void WorldStep(benchmark::State& state) {
    World world;
    GameObject* tpl = MakeUnitTemplate(world);
    std::vector<Mover*> movers;
    for (int i = 0; i < kUnits; ++i) {
        GameObject* u = world.Instantiate(*tpl);
        u->transform()->SetLocalPosition({static_cast<float>(i % 200) - 100, static_cast<float>(i / 200), 0});
        movers.push_back(u->GetComponent<Mover>());
    }
    for (int i = 0; i < kWarmUpFrames; ++i) world.Step(kDelta);
    double stepSeconds = 0, floorSeconds = 0;
    uint64_t stepAllocs = 0, frames = 0;
    for (auto _ : state) {
        uint64_t a0 = HeapAllocations();
        auto t0 = Clock::now();
        world.Step(kDelta);
        auto t1 = Clock::now();
        stepAllocs += HeapAllocations() - a0;
        for (Mover* m : movers) m->Update();
        auto t2 = Clock::now();
        benchmark::ClobberMemory();
        stepSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    const double objects = static_cast<double>(kUnits * kObjectsPerUnit) * static_cast<double>(frames);
    state.counters["step_ns_per_object"] = stepSeconds * 1e9 / objects;
    state.counters["floor_ns_per_object"] = floorSeconds * 1e9 / objects;
    state.counters["step_over_floor"] = floorSeconds > 0 ? stepSeconds / floorSeconds : 0;
    state.counters["allocs_per_frame"] = static_cast<double>(stepAllocs) / static_cast<double>(frames);
}
BENCHMARK(WorldStep)->Unit(benchmark::kMillisecond);

void WorldPosition(benchmark::State& state, bool moved) {
    World world;
    const int depth = static_cast<int>(state.range(0));
    GameObject* root = world.CreateGameObject("root");
    Transform* leaf = root->transform();
    for (int i = 1; i < depth; ++i) {
        GameObject* go = world.CreateGameObject("link", leaf);
        go->transform()->SetLocalPosition({1, 0, 0});
        go->transform()->SetLocalEulerAngles({0, 0, 10});
        go->transform()->SetLocalScale({1.01f, 1.01f, 1});
        leaf = go->transform();
    }
    float x = 0;
    for (auto _ : state) {
        if (moved) root->transform()->SetLocalPosition({x += 0.001f, 0, 0});
        benchmark::DoNotOptimize(leaf->position());
    }
    state.SetItemsProcessed(state.iterations());
}
void WorldPositionSteady(benchmark::State& state) { WorldPosition(state, false); }
void WorldPositionMoved(benchmark::State& state) { WorldPosition(state, true); }
BENCHMARK(WorldPositionSteady)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(WorldPositionMoved)->Arg(1)->Arg(4)->Arg(16);

void InstantiateDestroy(benchmark::State& state) {
    World world;
    GameObject* tpl = MakeUnitTemplate(world);
    GameObject* parent = world.CreateGameObject("MainRoot");
    for (int i = 0; i < 64; ++i) world.DestroyImmediate(world.Instantiate(*tpl, parent->transform()));
    uint64_t makeAllocs = 0, destroyAllocs = 0, n = 0;
    for (auto _ : state) {
        uint64_t a0 = HeapAllocations();
        GameObject* u = world.Instantiate(*tpl, parent->transform());
        uint64_t a1 = HeapAllocations();
        world.DestroyImmediate(u);
        destroyAllocs += HeapAllocations() - a1;
        makeAllocs += a1 - a0;
        ++n;
    }
    state.counters["instantiate_allocs"] = static_cast<double>(makeAllocs) / static_cast<double>(n);
    state.counters["destroy_allocs"] = static_cast<double>(destroyAllocs) / static_cast<double>(n);
}
BENCHMARK(InstantiateDestroy);

}  // namespace
