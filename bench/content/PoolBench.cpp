// 1,000 pooled objects spawned and recycled per frame, against the floor of the same engine moves
// each pool makes (parent, place, activate, deactivate; parking outside the scene), in its order,
// done by hand on objects of the same template. Each benchmark runs a
// pool frame and a floor frame per iteration and reports both times per frame, their ratio and
// the heap allocations per frame after warm-up (C++ operator new).
#include <benchmark/benchmark.h>

#include "common/HeapCounter.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "content/Pool.h"
#include "content/PoolHelper.h"
#include "content/UResourceManager.h"
#include "content/UsedObjectPool.h"
#include "engine/assets/AssetSystem.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace {

using namespace horde;
using engine::GameObject;
using engine::Vector3;
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 1000;
constexpr int kWarmUpFrames = 5;

struct Quiet {
    engine::LogSink previous = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    ~Quiet() { engine::Debug::SetSink(previous); }
};

// The floors: the moves each pool makes on an object, in the same order, without any bookkeeping.
// The template pool takes the longest-parked copy first, places it by local position and parks it
// under its own (active) object; the path pool takes the last one parked first, keeps the world
// placement and parks under an inactive root, deactivating first.
struct Floor {
    enum class Kind { Template, Path };
    Kind kind;
    std::vector<GameObject*> objects;  // parked
    std::vector<GameObject*> spawned = std::vector<GameObject*>(kObjects);
    GameObject* park = nullptr;
    GameObject* parent = nullptr;

    Floor(engine::World& world, GameObject& prefab, Kind k, GameObject* into) : kind(k), parent(into) {
        park = world.CreateGameObject("FloorPark");
        world.DontDestroyOnLoad(park);  // parked objects live outside the scene, as the pools' do
        if (kind == Kind::Path) park->SetActive(false);
        for (int i = 0; i < kObjects; ++i) {
            GameObject* go = world.Instantiate(prefab, park->transform(), false);
            go->SetActive(false);
            objects.push_back(go);
        }
    }
    void Frame() {
        if (kind == Kind::Template) {
            for (int i = 0; i < kObjects; ++i) {
                GameObject* go = objects[static_cast<size_t>(i)];
                go->transform()->SetParent(parent->transform(), false);
                go->transform()->SetLocalPosition(Vector3{static_cast<float>(i), 0, 0});
                go->transform()->SetLocalRotation(engine::Quaternion{});
                go->SetActive(true);
            }
            for (GameObject* go : objects) {
                go->transform()->SetParent(park->transform(), false);
                go->SetActive(false);
            }
        } else {
            // A plain stack, as the path pool keeps: the last one parked is the first one out.
            for (size_t i = 0; i < kObjects; ++i) {
                GameObject* go = objects.back();
                objects.pop_back();
                go->SetActive(true);
                go->transform()->SetParent(parent->transform(), true);
                spawned[i] = go;
            }
            for (GameObject* go : spawned) {
                go->SetActive(false);
                go->transform()->SetParent(park->transform(), true);
                objects.push_back(go);
            }
        }
    }
};

template <typename PoolFrame>
void RunVsFloor(benchmark::State& state, PoolFrame&& poolFrame, Floor& floor) {
    for (int i = 0; i < kWarmUpFrames; ++i) {
        poolFrame();
        floor.Frame();
    }
    double poolSeconds = 0, floorSeconds = 0;
    uint64_t poolAllocs = 0, floorAllocs = 0, frames = 0;
    for (auto _ : state) {
        uint64_t n0 = horde::bench::HeapAllocations();
        auto t0 = Clock::now();
        poolFrame();
        auto t1 = Clock::now();
        uint64_t n1 = horde::bench::HeapAllocations();
        floor.Frame();
        auto t2 = Clock::now();
        uint64_t n2 = horde::bench::HeapAllocations();
        poolSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
        poolAllocs += n1 - n0;
        floorAllocs += n2 - n1;
        ++frames;
    }
    const double f = static_cast<double>(frames);
    state.counters["pool_us_per_frame"] = poolSeconds / f * 1e6;
    state.counters["floor_us_per_frame"] = floorSeconds / f * 1e6;
    state.counters["pool_vs_floor"] = floorSeconds > 0 ? poolSeconds / floorSeconds : 0;
    state.counters["pool_allocs_per_frame"] = static_cast<double>(poolAllocs) / f;
    state.counters["floor_allocs_per_frame"] = static_cast<double>(floorAllocs) / f;
    state.counters["pool_own_allocs_per_frame"] = static_cast<double>(poolAllocs - std::min(poolAllocs, floorAllocs)) / f;
}

void BM_TemplatePoolVsFloor(benchmark::State& state) {
    Quiet quiet;
    engine::World world;
    GameObject* prefab = world.CreateGameObject("Bullet");
    world.CreateGameObject("Trail", prefab->transform());
    GameObject* parent = world.CreateGameObject("Battle");
    content::UsedObjectPool::CreatePool(prefab, kObjects);
    Floor floor(world, *prefab, Floor::Kind::Template, parent);
    std::vector<GameObject*> spawned(kObjects);
    RunVsFloor(state, [&] {
        for (int i = 0; i < kObjects; ++i)
            spawned[static_cast<size_t>(i)] =
                content::UsedObjectPool::Spawn(prefab, parent->transform(), Vector3{static_cast<float>(i), 0, 0});
        for (GameObject* go : spawned) content::UsedObjectPool::Recycle(go);
    }, floor);
}
BENCHMARK(BM_TemplatePoolVsFloor)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_PathPoolVsFloor(benchmark::State& state) {
    Quiet quiet;
    auto folder = std::filesystem::temp_directory_path() / ("horde-poolbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Prefabs");
    std::ofstream(folder / "Prefabs" / "Bullet.json") << R"({"name": "Bullet", "children": [{"name": "Trail"}]})";
    std::ofstream(folder / "catalog.json") << R"({"version": "1", "assets": [{"address": "Bullet", "file": "Prefabs/Bullet.json", "type": "template"}]})";
    {
        engine::World world;
        engine::AssetSystem assets({.contentFolder = folder});
        content::PoolHelper::InitPoolHelper();
        GameObject* parent = world.CreateGameObject("Battle");
        std::vector<GameObject*> made(kObjects);
        for (auto& go : made) go = content::PoolHelper::LoadPrefabSync("Bullet", parent->transform());
        for (GameObject* go : made) content::PoolHelper::Recycle(go);
        auto tpl = content::UResourceManager::LoadAssetSync<engine::TemplateAsset>("Bullet");
        Floor floor(world, *tpl->root(), Floor::Kind::Path, parent);
        RunVsFloor(state, [&] {
            for (auto& go : made) go = content::PoolHelper::LoadPrefabSync("Bullet", parent->transform());
            for (GameObject* go : made) content::PoolHelper::Recycle(go);
        }, floor);
        content::PoolHelper::ResetForTests();
        content::UResourceManager::ResetForTests();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PathPoolVsFloor)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
