/*
 * Runs a real UnitManager against tables held in maps and an asset source that the test releases
 * by hand. A unit is created from its row at once, while its template request waits in the host
 * until AnswerAll runs the callback, so tests can look at the time in between. FakeHost supplies
 * the answers and UnitTest wires it to a world, a pool root and the manager, then offers helpers
 * for rows, the hero and other units. The world pointer must be set before the first template is
 * built.
 */
#pragma once
// Units over a stand-in battle: table rows written by the test, asset answers held until the test
// releases them, a grid and a world.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "battle/CellGridManager.h"
#include "battle/units/UnitHost.h"
#include "battle/units/UnitManager.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace horde::battle::test {

class FakeHost : public UnitHost {
public:
    struct Request {
        std::string address;
        AssetCallback callback;
    };

    ConfigRef<UnitConfigInfo> GetUnitConfigInfo(int32_t id) const override {
        auto it = rows.find(id);
        return it == rows.end() ? nullptr : it->second;
    }
    ConfigRef<HeroConfigInfo> GetHeroConfigInfo(int32_t id) const override {
        auto it = heroes.find(id);
        return it == heroes.end() ? nullptr : it->second;
    }
    uint64_t Epoch() const override { return epoch; }
    // Answers at once for an address answered before (as the battle's cache does), else queues.
    void GetAsset(std::string_view address, AssetCallback callback) override {
        std::string a(address);
        // For a cached address the callback runs before GetAsset returns, so callers must be ready
        // for an immediate answer. Clearing answerCachedAtOnce sends cached addresses through the
        // queue as well.
        if (auto it = cache.find(a); it != cache.end() && answerCachedAtOnce) return callback(it->second);
        requests.push_back({a, std::move(callback)});
    }
    // Answers every queued request with a template (null for addresses in `missing`).
    void AnswerAll() {
        // The queue is moved out first because a callback may ask for more assets. Those requests
        // land in the fresh list and wait for the next AnswerAll, instead of growing the vector
        // being looped over.
        auto pending = std::move(requests);
        requests.clear();
        // The null answer for a listed address is not cached, so asking again queues a new
        // request, and taking the address off the list lets it succeed.
        for (auto& r : pending) r.callback(missing.count(r.address) ? nullptr : Template(r.address));
    }
    // Builds each address once and returns the shared result afterwards. A failed build fails the
    // test and caches null, so later requests for that address get null without a second report.
    std::shared_ptr<engine::TemplateAsset> Template(const std::string& address) {
        if (auto it = cache.find(address); it != cache.end()) return it->second;
        engine::CatalogEntry entry{.address = address, .file = "Prefab.json", .kind = engine::AssetKind::Template};
        auto built = engine::TemplateAsset::Build(entry, prefabJson, *world);
        EXPECT_TRUE(built) << built.error();
        return cache[address] = built ? built.value() : nullptr;
    }
    int32_t HeroId() const override { return heroId; }
    int32_t BaseHp() const override { return baseHp; }
    int32_t BaseAttack() const override { return baseAttack; }
    float GameLevelHp() const override { return levelHp; }
    float GameLevelAttack() const override { return levelAttack; }
    engine::Vector2 HeroForwardNormalized() const override { return forward; }
    // The grid is reported as null until it has been built, so by default the units run without
    // one.
    CellGridManager* Grid() override { return grid.IsBuilt() ? &grid : nullptr; }
    engine::Transform* RecyclePoolRoot() const override { return poolRoot; }
    engine::Transform* MainRoot() const override { return mainRoot; }
    const TableManager* Tables() const override { return tables; }
    engine::crowd::CrowdSimulator* Crowd() override { return crowd; }
    void InitFinish() override { ++initFinishCount; }
    bool CreatingSkill(int32_t skillGuid, ConfigRef<SkillConfigInfo>& out) const override {
        auto it = skills.find(skillGuid);
        // `out` is left untouched when the guid is unknown; callers have to go by the return
        // value. The caster lookup below reports an unknown guid as 0.
        if (it == skills.end()) return false;
        out = it->second;
        return true;
    }
    int32_t CreatingSkillCaster(int32_t skillGuid) const override {
        auto it = casters.find(skillGuid);
        return it == casters.end() ? 0 : it->second;
    }
    void StartSkill(UnitInstance& unit) override { startedSkills.push_back(unit.Guid); }

    engine::World* world = nullptr;
    std::map<int32_t, ConfigRef<UnitConfigInfo>> rows;
    std::map<int32_t, ConfigRef<HeroConfigInfo>> heroes;
    std::map<int32_t, ConfigRef<SkillConfigInfo>> skills;
    std::map<int32_t, int32_t> casters;
    std::map<std::string, std::shared_ptr<engine::TemplateAsset>> cache;
    std::set<std::string> missing;
    std::vector<Request> requests;
    std::vector<int32_t> startedSkills;
    // Every template is built from this one text, whatever its address. A change affects just the
    // addresses not yet in the cache, so set it before the first request.
    std::string prefabJson = "{}";
    bool answerCachedAtOnce = true;
    uint64_t epoch = 1;
    int32_t heroId = 0;
    int32_t baseHp = 100;
    int32_t baseAttack = 10;
    float levelHp = 50;
    float levelAttack = 5;
    engine::Vector2 forward{1, 0};
    int initFinishCount = 0;
    engine::Transform* poolRoot = nullptr;
    engine::Transform* mainRoot = nullptr;
    const TableManager* tables = nullptr;
    engine::crowd::CrowdSimulator* crowd = nullptr;
    CellGridManager grid;
};

// Unit templates used across the tests.
inline constexpr int32_t kHero = 3001001, kMonster = 1001001, kOtherMonster = 1001002, kBullet = 2001001,
                         kItem = 4001001, kObstacle = 5001001, kWrongType = 9001001;

// Fixture for tests of units alone: skill starts are just recorded by the host. Unlike a fixture
// with its own TearDown, it relies on member order, which destroys the manager before the host and
// the host before the world.
class UnitTest : public testing::Test {
protected:
    void SetUp() override {
        host.world = &world;
        Row(kHero, UnitType::Player, "Hero");
        Row(kMonster, UnitType::Enemy, "Monster");
        Row(kOtherMonster, UnitType::Enemy, "Monster2");
        Row(kBullet, UnitType::Bullet, "Bullet");
        Row(kItem, UnitType::Item, "Exp");
        Row(kObstacle, UnitType::Obstacle, "Post");
        // This row has the same type and resource path as the hero's, so the id is the part that
        // differs.
        Row(kWrongType, UnitType::Player, "Hero");
        host.heroes[1001] = std::make_shared<HeroConfigInfo>(HeroConfigInfo{.id = 1001, .entity = kHero});
        poolRootObject = world.CreateGameObject("RecyclePoolRoot");
        poolRootObject->SetActive(false);
        host.poolRoot = poolRootObject->transform();
        mgr = std::make_unique<UnitManager>(host);
    }

    UnitConfigInfo& Row(int32_t id, UnitType type, const std::string& resPath) {
        auto row = std::make_shared<UnitConfigInfo>();
        row->templateId = id;
        row->type = static_cast<int32_t>(type);
        // Integer division drops the last three digits: 3001001 gives 3001, and both monster ids
        // give 1001, so they share a base.
        row->entityBase = id / 1000;
        row->resPath = resPath;
        row->size = 1;
        row->hpAddition = 1;
        row->attackType = 1;
        row->attackAddition = 1;
        host.rows[id] = row;
        return *row;
    }

    // The hero, placed at `at`.
    UnitInstance& StartHero(engine::Vector2 at = {0, 0}) {
        mgr->Init();
        // Two rounds are needed because the hero's own answer triggers the requests for its
        // attachments. Those were queued while the first round was running, so the first call does
        // not reach them.
        host.AnswerAll();  // the hero
        host.AnswerAll();  // its arrow, hit effect and bar
        UnitInstance* hero = mgr->PlayerUnitInstance();
        EXPECT_NE(hero, nullptr);
        hero->goPosition = at;
        return *hero;
    }

    // The asset request is left unanswered unless the address is already cached, so the test
    // chooses when to call AnswerAll. Until then the handle refers to a unit that is still waiting
    // for its template.
    UnitHandle Create(int32_t templateId, engine::Vector2 at = {}, int32_t group = 2, int32_t monsterType = 0) {
        UnitInstanceParam p;
        p.templateId = templateId;
        p.group = group;
        p.monsterType = monsterType;
        p.appearPos = {at.x, at.y, 0};
        return mgr->CreateInstance(p);
    }

    engine::World world;
    engine::LogCapture log;
    FakeHost host;
    engine::GameObject* poolRootObject = nullptr;
    std::unique_ptr<UnitManager> mgr;
};

}  // namespace horde::battle::test
