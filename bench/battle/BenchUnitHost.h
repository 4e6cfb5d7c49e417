#pragma once
// The battle the unit benchmarks stand in: unit rows by id, a hero row, pool and main roots, a
// grid, and every template built once from one prefab text (a circle collider by default). Each
// benchmark derives and adds its rows and the host answers it needs on top.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "battle/BattleTypes.h"
#include "battle/CellGridManager.h"
#include "battle/units/UnitHost.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace horde::battle::unitbench {

// Silences the log for the benchmark's lifetime.
struct Quiet {
    engine::LogSink previous = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    ~Quiet() { engine::Debug::SetSink(previous); }
};

inline constexpr const char* kCirclePrefab = R"({"components": [{"type": "CircleCollider2D", "props": {"radius": 0.3}}]})";

class BenchUnitHost : public UnitHost {
public:
    explicit BenchUnitHost(engine::World& world, std::string prefab = kCirclePrefab)
        : world_(world), prefab_(std::move(prefab)) {
        hero_ = std::make_shared<HeroConfigInfo>(HeroConfigInfo{.id = 1001, .entity = 3001001});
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
            auto built = engine::TemplateAsset::Build(entry, prefab_, world_);
            if (!built) built = engine::TemplateAsset::Build(entry, "{}", world_);
            it = cache_.emplace(a, built ? built.value() : nullptr).first;
        }
        callback(it->second);
    }
    engine::Transform* MainRoot() const override { return mainRoot->transform(); }
    engine::Transform* RecyclePoolRoot() const override { return poolRoot->transform(); }
    CellGridManager* Grid() override { return &grid; }
    float GameLevelHp() const override { return 100; }
    int32_t BaseHp() const override { return 100; }

    CellGridManager grid;
    engine::GameObject* poolRoot;
    engine::GameObject* mainRoot;

protected:
    // A row of size 1 with hit points and attack of 1 (the hero is 3001001); the caller sets the rest.
    UnitConfigInfo& AddRow(int32_t id, UnitType type) {
        auto row = std::make_shared<UnitConfigInfo>();
        row->templateId = id;
        row->type = static_cast<int32_t>(type);
        row->resPath = "R" + std::to_string(id);
        row->size = 1;
        row->hpAddition = 1;
        row->attackType = 1;
        row->attackAddition = 1;
        rows_[id] = row;
        return *row;
    }

private:
    engine::World& world_;
    std::string prefab_;
    std::map<int32_t, std::shared_ptr<UnitConfigInfo>> rows_;
    ConfigRef<HeroConfigInfo> hero_;
    std::map<std::string, std::shared_ptr<engine::TemplateAsset>> cache_;
};

}  // namespace horde::battle::unitbench
