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
#include "common/HeapCounter.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace {

using namespace horde;
using namespace horde::battle;
using Clock = std::chrono::steady_clock;

constexpr int kBullets = 1000, kWarmUp = 600, kFrames = 100;
constexpr int kActions[] = {0, 9, 12, 10, 7, 14};

struct Quiet {
    engine::LogSink previous = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    ~Quiet() { engine::Debug::SetSink(previous); }
};

class BenchHost final : public UnitHost {
public:
    explicit BenchHost(engine::World& world) : world_(world) {
        for (size_t i = 0; i < std::size(kActions); ++i) AddRow(2001001 + static_cast<int32_t>(i), UnitType::Bullet, kActions[i]);
        AddRow(3001001, UnitType::Player, 0);
        hero_ = std::make_shared<HeroConfigInfo>(HeroConfigInfo{.id = 1001, .entity = 3001001});
        grid.Init(4.5f, 8, 2);
        poolRoot = world.CreateGameObject("RecyclePoolRoot");
        poolRoot->SetActive(false);
        mainRoot = world.CreateGameObject("MainRoot");
    }
    ConfigRef<UnitConfigInfo> GetUnitConfigInfo(int32_t id) const override {
        auto it = rows_.find(id);
        return it == rows_.end() ? nullptr : it->second;
    }
    ConfigRef<HeroConfigInfo> GetHeroConfigInfo(int32_t) const override { return hero_; }
    uint64_t Epoch() const override { return 1; }
    void GetAsset(std::string_view address, AssetCallback callback) override {
        std::string a(address);
        auto it = cache_.find(a);
        if (it == cache_.end()) {
            engine::CatalogEntry entry{.address = a, .file = "Prefab.json", .kind = engine::AssetKind::Template};
            auto built = engine::TemplateAsset::Build(entry, R"({"components": [{"type": "CircleCollider2D", "props": {"radius": 0.3}}]})", world_);
            it = cache_.emplace(a, built ? built.value() : nullptr).first;
        }
        callback(it->second);
    }
    engine::Transform* MainRoot() const override { return mainRoot->transform(); }
    engine::Transform* RecyclePoolRoot() const override { return poolRoot->transform(); }
    CellGridManager* Grid() override { return &grid; }
    engine::Vector2 ViewHalfSize() const override { return {4.5f, 8}; }
    int32_t BaseHp() const override { return 100; }

    CellGridManager grid;
    engine::GameObject* poolRoot;
    engine::GameObject* mainRoot;

private:
    void AddRow(int32_t id, UnitType type, int32_t action) {
        auto row = std::make_shared<UnitConfigInfo>();
        row->templateId = id;
        row->type = static_cast<int32_t>(type);
        row->resPath = "R" + std::to_string(id);
        row->size = 1;
        row->speed = 3;
        row->actionType = action;
        row->actionParam1 = 2;
        row->actionParam2 = 90;
        row->isScreenBorderRebound = true;
        rows_[id] = row;
    }
    engine::World& world_;
    std::map<int32_t, ConfigRef<UnitConfigInfo>> rows_;
    ConfigRef<HeroConfigInfo> hero_;
    std::map<std::string, std::shared_ptr<engine::TemplateAsset>> cache_;
};

struct PlainBullet {
    float x, y, dx, dy, speed;
};

void BM_BulletTick(benchmark::State& state) {
    Quiet quiet;
    engine::World world;
    BenchHost host(world);
    UnitManager units(host);
    units.Reserve(0, kBullets, 0);
    units.Init();
    for (int i = 0; i < kBullets; ++i) {
        UnitInstanceParam p;
        p.templateId = 2001001 + i % static_cast<int>(std::size(kActions));
        p.group = 1;
        p.skillUnitIndex = i;
        UnitHandle h = units.CreateInstance(p);
        if (UnitInstance* u = units.Get(h)) {
            u->normalized = {static_cast<float>(i % 7) - 3, static_cast<float>(i % 5) - 2};
            float len = u->normalized.Magnitude();
            u->normalized = len > 0 ? u->normalized * (1 / len) : engine::Vector2{1, 0};
            u->moveTime = 1e9f;  // arcs never end
            u->targetPos = {3, 4};
        }
    }
    for (int i = 0; i < kWarmUp; ++i) units.TickBullet(1.0f / 60);
    std::vector<PlainBullet> plain(kBullets);
    for (int i = 0; i < kBullets; ++i) plain[i] = {0, 0, 0.6f, 0.8f, 3};
    double tickNs = 0, floorNs = 0, allocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) units.TickBullet(1.0f / 60);
        auto t1 = Clock::now();
        allocs += static_cast<double>(bench::HeapAllocations() - a0) / kFrames;
        auto t2 = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            for (PlainBullet& b : plain) {
                b.x += b.dx * b.speed * (1.0f / 60);
                b.y += b.dy * b.speed * (1.0f / 60);
            }
        benchmark::DoNotOptimize(plain.data());
        auto t3 = Clock::now();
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
BENCHMARK(BM_BulletTick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
