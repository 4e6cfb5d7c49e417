// The unit manager at battle size.
// - Pool churn: per frame 500 monsters (5 templates) and 1,000 bullets (2 templates) are created
//   through the pools and destroyed again, released at the safe point. Against the floor of the
//   engine moves that churn makes on the same objects (re-parent out of and into the pool root,
//   place), done by hand.
// - Battle frame: 500 monsters, 1,000 bullets and 300 items alive, one UnitManager::Tick per frame
//   (grid upkeep, transforms written once). Against the floor of writing those transforms by hand.
// Both report ns per frame for the manager and the floor, their ratio, and heap allocations per
// frame after warm-up.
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

constexpr int kEnemies = 500, kBullets = 1000, kItems = 300;
constexpr int kWarmUp = 20, kFrames = 50;

using unitbench::Quiet;

// Registers the five enemy, two bullet, one item and one player templates that the benchmarks draw
// on. The ids passed to Param must be among these rows.
class BenchHost final : public unitbench::BenchUnitHost {
public:
    explicit BenchHost(engine::World& world) : BenchUnitHost(world) {
        for (int i = 0; i < 5; ++i) AddRow(1001001 + i, UnitType::Enemy).speed = 2;
        for (int i = 0; i < 2; ++i) AddRow(2001001 + i, UnitType::Bullet).speed = 2;
        AddRow(4001001, UnitType::Item).speed = 2;
        AddRow(3001001, UnitType::Player).speed = 2;
        grid.Init(4.5f, 8, 2);
    }
    float GameLevelAttack() const override { return 10; }
};

// Builds creation parameters from an index alone, so a given i yields the same unit in every frame
// and run.
UnitInstanceParam Param(int32_t templateId, int i) {
    UnitInstanceParam p;
    p.templateId = templateId;
    // Odd indices go to group 1 and even ones to group 2, whatever the template, so enemies and
    // bullets are each split between both groups.
    p.group = i % 2 ? 1 : 2;
    // Positions lie on a half-unit lattice, x from -5.5 to 5.5 and y from -9 to 9. Index 500 gives
    // 17 and 19 as remainders, so (3, 0.5). As 23 and 37 share no factor, a spot repeats only
    // after 851 indices.
    p.appearPos = {static_cast<float>(i % 23) * 0.5f - 5.5f, static_cast<float>(i % 37) * 0.5f - 9, 0};
    return p;
}

// One frame of churn: all 1,500 units are alive together before the first is destroyed, so the
// pools have to supply the full number each frame.
void Churn(UnitManager& units, std::vector<UnitHandle>& made) {
    // Clearing keeps the capacity reserved by the caller, so the handle list itself adds no
    // allocations to the measured frames.
    made.clear();
    for (int i = 0; i < kEnemies; ++i) made.push_back(units.CreateInstance(Param(1001001 + i % 5, i)));
    for (int i = 0; i < kBullets; ++i) made.push_back(units.CreateInstance(Param(2001001 + i % 2, i)));
    for (UnitHandle h : made) units.DestroyUnit(h);
    // Destroyed units are released here, at the end of the frame. Leaving this out would keep them
    // from the pools when the next frame asks for units.
    units.ReleasePending();
}

// Measures the churn through the manager, then the same number of parent changes and placements on
// bare objects. The floor objects are separate from the manager's, so neither loop disturbs the
// other's pools.
void BM_PoolChurn(benchmark::State& state) {
    Quiet quiet;
    engine::World world;
    BenchHost host(world);
    UnitManager units(host);
    units.Reserve(kEnemies, kBullets, kItems);
    units.Init();
    std::vector<UnitHandle> made;
    made.reserve(kEnemies + kBullets);
    // Twenty frames fill the pools and grow the lists, so the allocations counted later are those
    // of a settled battle.
    for (int i = 0; i < kWarmUp; ++i) Churn(units, made);
    // The floor: the same objects, moved out of the pool root, placed, and moved back.
    std::vector<engine::GameObject*> objects;
    for (int i = 0; i < kEnemies + kBullets; ++i) {
        // The floor objects start under the pool root, which is also where each floor frame leaves
        // them, so every frame begins from the same state.
        objects.push_back(world.CreateGameObject("Floor", host.poolRoot->transform()));
    }
    double mgrNs = 0, floorNs = 0, allocs = 0, floorAllocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) Churn(units, made);
        auto t1 = Clock::now();
        allocs += static_cast<double>(bench::HeapAllocations() - a0) / kFrames;
        // The floor has its own starting count, and its clock starts after the read, so the
        // counter's cost is in neither time.
        uint64_t a2 = bench::HeapAllocations();
        auto t2 = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            int i = 0;
            // All objects are moved out and placed before the first goes back, as Churn creates
            // its whole batch before destroying it.
            for (engine::GameObject* go : objects) {
                go->transform()->SetParent(host.mainRoot->transform(), false);
                go->transform()->SetPosition({static_cast<float>(i % 23), static_cast<float>(i % 37), 0});
                ++i;
            }
            for (engine::GameObject* go : objects) go->transform()->SetParent(host.poolRoot->transform(), true);
        }
        auto t3 = Clock::now();
        floorAllocs += static_cast<double>(bench::HeapAllocations() - a2) / kFrames;
        mgrNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kFrames;
        floorNs += std::chrono::duration<double, std::nano>(t3 - t2).count() / kFrames;
        ++runs;
    }
    // Sums are in nanoseconds per frame; dividing by runs averages them, and by 1000 turns them
    // into microseconds.
    state.counters["manager_us_per_frame"] = mgrNs / static_cast<double>(runs) / 1000;
    state.counters["floor_us_per_frame"] = floorNs / static_cast<double>(runs) / 1000;
    state.counters["manager_over_floor"] = mgrNs / floorNs;
    state.counters["allocs_per_frame"] = allocs / static_cast<double>(runs);
    state.counters["floor_allocs_per_frame"] = floorAllocs / static_cast<double>(runs);
}
// Three passes of 50 frames measure 150 churn frames after a single setup.
BENCHMARK(BM_PoolChurn)->Unit(benchmark::kMillisecond)->Iterations(3);

// Creates the units once and then ticks them, so creation and pooling stay out of the time and the
// steady per-frame upkeep is what remains.
void BM_BattleFrame(benchmark::State& state) {
    Quiet quiet;
    engine::World world;
    BenchHost host(world);
    UnitManager units(host);
    units.Reserve(kEnemies, kBullets, kItems);
    units.Init();
    for (int i = 0; i < kEnemies; ++i) units.CreateInstance(Param(1001001 + i % 5, i));
    for (int i = 0; i < kBullets; ++i) units.CreateInstance(Param(2001001 + i % 2, i));
    for (int i = 0; i < kItems; ++i) units.CreateInstance(Param(4001001, i));
    for (int i = 0; i < kWarmUp; ++i) units.Tick(1.0f / 60);
    std::vector<engine::Transform*> transforms;
    // Collects the transforms of the enemies, bullets and items, 1,800 if all are still alive
    // after the warm-up; the hero is in none of these lists. They are the units' own transforms,
    // so the manager and the floor write the same objects in turn. The pointers must stay valid
    // throughout the measured loop.
    for (const auto* list : {&units.GetEnemyInstanceList(), &units.GetBulletInstanceList(), &units.GetItemInstanceList()})
        for (UnitHandle h : *list) transforms.push_back(units.Get(h)->UnitSceneObject->transform());
    double mgrNs = 0, floorNs = 0, allocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) units.Tick(1.0f / 60);
        auto t1 = Clock::now();
        allocs += static_cast<double>(bench::HeapAllocations() - a0) / kFrames;
        auto t2 = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            // k changes from frame to frame, 0 up to 0.049, so the angle and position written
            // differ from those of the frame before; the scale stays at 1.
            float k = static_cast<float>(f) * 0.001f;
            for (engine::Transform* t : transforms) {
                t->SetLocalScale({1, 1, 1});
                t->SetEulerAngles({0, 0, k});
                t->SetPosition({k, k, 0});
            }
        }
        auto t3 = Clock::now();
        mgrNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kFrames;
        floorNs += std::chrono::duration<double, std::nano>(t3 - t2).count() / kFrames;
        ++runs;
    }
    state.counters["tick_us_per_frame"] = mgrNs / static_cast<double>(runs) / 1000;
    state.counters["floor_us_per_frame"] = floorNs / static_cast<double>(runs) / 1000;
    // The floor makes three setter calls per unit, so what lies above 1 here is the manager's own
    // work beyond such writes.
    state.counters["tick_over_floor"] = mgrNs / floorNs;
    state.counters["allocs_per_frame"] = allocs / static_cast<double>(runs);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
