// One SkillManager::Tick per frame over a crowded battle: a hero with 30 skills (10 timed), 500
// monsters with 2 timed skills and 2 loop skills each, and 1,000 bullets with one skill each. The
// casts have no effect, so what is measured is the manager's walk, the cool-downs, the loop-skill
// check and the casts' bookkeeping. Against the floor of a plain cool-down countdown over as many
// records. Reports ns per frame for both, their ratio, and heap allocations per frame after warm-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "battle/BenchUnitHost.h"
#include "common/HeapCounter.h"
#include "engine/core/World.h"

namespace {

using namespace horde;
using namespace horde::battle;
using Clock = std::chrono::steady_clock;

constexpr int kHeroSkills = 30, kHeroTimed = 10, kMonsters = 500, kBullets = 1000;
constexpr int kWarmUp = 300, kFrames = 100;
constexpr int32_t kMonster = 1001001, kBullet = 2001001;
// The id ranges must not overlap, as the rows share one map: the hero takes 100 to 129, monsters
// 500, 501, 600 and 601, bullets 700.
constexpr int32_t kHeroSkillBase = 100, kMonsterTimed = 500, kMonsterLoop = 600, kBulletSkill = 700;

using unitbench::Quiet;

// Serves skill rows from memory in place of the game's tables. The random value is fixed at 50, so
// a run does not vary by chance.
class BenchServices final : public SkillServices {
public:
    ConfigRef<SkillConfigInfo> GetSkill(int32_t id) const override {
        auto it = rows.find(id);
        return it == rows.end() ? nullptr : it->second;
    }
    ConfigRef<SkillConfigInfo> GetSkillByGroupLevel(int32_t groupId, int32_t level) const override {
        // A linear scan in id order. Add gives each row its own id as its group and level 1, so at
        // most one row can match, and a level other than 1 finds none.
        for (const auto& [id, row] : rows)
            if (row->groupId == groupId && row->level == level) return row;
        return nullptr;
    }
    ConfigRef<DropSkillConfigInfo> LastSuperWeaponRow(int32_t) const override { return nullptr; }
    ConfigRef<DropSkillConfigInfo> GetDropByGroup(int32_t) const override { return nullptr; }
    const IntList& SoundSkillIds() const override { return sounds; }
    float SoundSkillInterval() const override { return 0.2f; }
    float Random100() override { return 50; }

    // Returns the row for the caller to finish filling in. The map holds it by shared pointer, so
    // the reference stays good while other ids are added; adding the same id again replaces the
    // row.
    SkillConfigInfo& Add(int32_t id) {
        auto row = std::make_shared<SkillConfigInfo>();
        row->id = id;
        row->groupId = id;
        row->level = row->maxLevel = 1;
        rows[id] = row;
        return *row;
    }
    std::map<int32_t, std::shared_ptr<SkillConfigInfo>> rows;
    IntList sounds;
};

class BenchHost final : public unitbench::BenchUnitHost {
public:
    explicit BenchHost(engine::World& world) : BenchUnitHost(world) {
        AddRow(3001001, UnitType::Player);
        UnitConfigInfo& monster = AddRow(kMonster, UnitType::Enemy);
        monster.skillList = {kMonsterTimed, kMonsterTimed + 1, kMonsterLoop, kMonsterLoop + 1};
        UnitConfigInfo& bullet = AddRow(kBullet, UnitType::Bullet);
        bullet.skillList = {kBulletSkill};
        grid.Init(4.5f, 8, 2);
    }
    void StartSkill(UnitInstance& unit) override {
        // Units are ignored until the pointer is set. The skill manager is built from the unit
        // manager, which is built from this host, so the host has to exist before there is
        // anything to point to.
        if (skills) skills->StartSkill(unit);
    }
    UnitSkillHooks* Skills() override { return skills; }
    // Not owned. The benchmark sets it before any unit is made and clears it before the manager is
    // destroyed.
    SkillManager* skills = nullptr;
};

// One record of the floor: time left, the period to restart from, and a use count that gives the
// firing branch something to write.
struct PlainCooldown {
    float left, period;
    int32_t uses;
};

void BM_SkillTick(benchmark::State& state) {
    Quiet quiet;
    engine::World world;
    BenchHost host(world);
    BenchServices services;
    // The first ten rows are timed, with triggerParam1 going from 0.5 to 0.95 in steps of 0.05, so
    // they do not share one value. The other twenty keep the default trigger fields.
    for (int i = 0; i < kHeroSkills; ++i) {
        SkillConfigInfo& row = services.Add(kHeroSkillBase + i);
        if (i < kHeroTimed) {
            row.triggerType = 1;
            row.triggerParam1 = 0.5f + 0.05f * static_cast<float>(i);
        }
    }
    for (int i = 0; i < 2; ++i) {
        SkillConfigInfo& timed = services.Add(kMonsterTimed + i);
        timed.triggerType = 1;
        timed.triggerParam1 = 1.0f + static_cast<float>(i);
        SkillConfigInfo& loop = services.Add(kMonsterLoop + i);
        loop.triggerType = 1;
        loop.triggerParam1 = 2;
        // The two loop rows get different loopSkill values, 1 and 2.
        loop.loopSkill = i + 1;
    }
    services.Add(kBulletSkill).triggerType = 3;

    UnitManager units(host);
    units.Reserve(kMonsters, kBullets, 0);
    SkillManager skills(units, services);
    // Has to come before units.Init and the CreateInstance calls: StartSkill does nothing while
    // the pointer is null, so units made earlier would miss their skills.
    host.skills = &skills;
    units.Init();
    const int32_t hero = units.GetPlayerUnitGuid();
    // The player row was added without a skill list, so the hero's 30 skills are given one by one.
    for (int i = 0; i < kHeroSkills; ++i) skills.SetOrAddSkillInstance(hero, kHeroSkillBase + i, 0);
    for (int i = 0; i < kMonsters; ++i) {
        UnitInstanceParam p;
        p.templateId = kMonster;
        p.group = 2;
        // Monsters stand one unit apart, 20 to a row in 25 rows, from (-10, -12) for i = 0 to (9,
        // 12) for i = 499.
        p.appearPos = {static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) - 12, 0};
        units.CreateInstance(p);
    }
    for (int i = 0; i < kBullets; ++i) {
        UnitInstanceParam p;
        p.templateId = kBullet;
        p.group = 1;
        units.CreateInstance(p);
    }
    // 300 frames of 1/60 make 5 seconds, more than the largest triggerParam1 set above, which is
    // 2, so first-time work should be over before measuring.
    for (int i = 0; i < kWarmUp; ++i) skills.Tick(1.0f / 60);

    // Taken from the manager so that the floor has as many records. With every listed skill in
    // place that is 30 + 500 * 4 + 1000 = 3030.
    const size_t records = skills.InstanceCount();
    std::vector<PlainCooldown> plain(records);
    // Periods cycle through 1, 2 and 3 seconds, so after the first frame, where every record
    // fires, the two branches mix.
    for (size_t i = 0; i < records; ++i) plain[i] = {0, 1.0f + static_cast<float>(i % 3), 0};
    double tickNs = 0, floorNs = 0, allocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) skills.Tick(1.0f / 60);
        auto t1 = Clock::now();
        allocs += static_cast<double>(bench::HeapAllocations() - a0) / kFrames;
        // A fresh start time keeps the allocation bookkeeping above out of the floor's share.
        auto t2 = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            for (PlainCooldown& c : plain) {
                // A record that has run out restarts at its full period and subtracts nothing in
                // that frame; any overshoot below zero is dropped.
                if (c.left <= 0) {
                    c.left = c.period;
                    ++c.uses;
                } else {
                    c.left -= 1.0f / 60;
                }
            }
        benchmark::DoNotOptimize(plain.data());
        auto t3 = Clock::now();
        tickNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kFrames;
        floorNs += std::chrono::duration<double, std::nano>(t3 - t2).count() / kFrames;
        ++runs;
    }
    // Locals are destroyed in reverse order, the skill manager before the unit manager. Clearing
    // the pointer keeps the host from reaching a dead object while the units are torn down.
    host.skills = nullptr;
    state.counters["skill_instances"] = static_cast<double>(records);
    state.counters["ns_per_frame"] = tickNs / static_cast<double>(runs);
    state.counters["floor_ns_per_frame"] = floorNs / static_cast<double>(runs);
    state.counters["tick_over_floor"] = tickNs / floorNs;
    state.counters["allocs_per_frame"] = allocs / static_cast<double>(runs);
}
// Three passes of 100 ticks follow a single setup, so the warm-up is paid once.
BENCHMARK(BM_SkillTick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
