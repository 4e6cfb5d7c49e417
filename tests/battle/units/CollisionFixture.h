/*
 * Builds small battles whose collision side effects can be read back as plain data. A test creates
 * units through the fixture, which has the manager create them, lets the host answer what is
 * pending, and then overwrites position and collider. While the manager runs, it reaches the
 * recorder through the host, which also sums or lists damage and hurt calls. Config rows stay
 * editable after registration, so a test can adjust a template before making units from it.
 */
#pragma once
// Units over the stand-in battle of UnitFixture.h, with a built grid, a skill recorder and the
// hit model's hooks recorded: for the collision and damage tests.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UnitFixture.h"
#include "battle/units/CollisionPasses.h"

namespace horde::battle::test {

// Holds skills per unit and writes every trigger into `calls` ("T8 <unit> <target>", ...).
class RecordingSkills : public UnitSkillHooks {
public:
    // Appends to `out` without clearing it. Skills marked removed are still returned, with
    // isRemove set, so the caller has to filter them. The config pointer is borrowed from
    // `configs`, and both fields are filled on a copy, leaving `held` as it was.
    void GetInstancesByUnitGuid(int32_t unitGuid, std::vector<HitSkill>& out) override {
        auto it = held.find(unitGuid);
        if (it == held.end()) return;
        for (HitSkill s : it->second) {
            s.config = configs.at(s.guid).get();
            s.isRemove = removed.count(s.guid) > 0;
            out.push_back(s);
        }
    }
    void MarkSkillRemoved(int32_t skillGuid) override { removed.insert(skillGuid); }
    void RestartSkillCoolDown(int32_t skillGuid) override { calls.push_back("CD " + std::to_string(skillGuid)); }
    // The call is recorded before onContact runs, so a test can change the battle from inside the
    // trigger and still find the contact in `calls`.
    void TriggerType2(int32_t u, UnitInstance& o) override {
        Call("T2", u, o.Guid);
        if (onContact) onContact();
    }
    void TriggerType6(int32_t u) override { Call("T6", u); }
    // Also records the target's curHp at the moment of the call, which shows whether the trigger
    // ran before or after the damage was taken.
    void TriggerType7(int32_t u, UnitInstance& t) override { Call("T7", u, t.Guid, t.curHp); }
    void TriggerType8(int32_t u, UnitInstance& t) override { Call("T8", u, t.Guid); }
    bool TriggerType9(int32_t u, int32_t amount) override {
        Call("T9", u, amount);
        return fire9;
    }
    void TriggerType12(int32_t u) override { Call("T12", u); }
    void TriggerType13(int32_t u, int32_t kind) override { Call("T13", u, kind); }

    // Gives unit `unitGuid` a skill instance of this row; returns its id.
    int32_t Give(int32_t unitGuid, SkillConfigInfo row) {
        // Ids count up from `next` and are not reused, even after a skill is marked removed.
        int32_t guid = next++;
        configs[guid] = std::make_shared<SkillConfigInfo>(std::move(row));
        held[unitGuid].push_back({guid, nullptr, false});
        return guid;
    }
    // Counts calls that start with `prefix`. A short prefix catches more than one trigger: "T1"
    // counts T12 and T13 alike, and "T8 5" also matches unit 50, so end the prefix with a space
    // where that matters.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    std::map<int32_t, std::vector<HitSkill>> held;
    std::map<int32_t, std::shared_ptr<SkillConfigInfo>> configs;
    std::set<int32_t> removed;
    std::vector<std::string> calls;
    bool fire9 = false;
    std::function<void()> onContact;
    int32_t next = 2000001;

private:
    // INT64_MIN stands for an argument that was not given, so zero and negative amounts are still
    // written: amount 0 for unit 5 gives "T9 5 0".
    void Call(const char* name, int32_t a, int64_t b = INT64_MIN, int64_t c = INT64_MIN) {
        std::string s = std::string(name) + " " + std::to_string(a);
        if (b != INT64_MIN) s += " " + std::to_string(b);
        if (c != INT64_MIN) s += " " + std::to_string(c);
        calls.push_back(s);
    }
};

class CollisionHost : public FakeHost {
public:
    UnitSkillHooks* Skills() override { return &skills; }
    float MinDamageRate() const override { return minDamageRate; }
    bool IsBossTime() const override { return bossTime; }
    // Adds up per group: calls of 10 and 15 for one group leave 25.
    void SetDamageDic(int32_t group, int32_t damage) override { damageDic[group] += damage; }
    void ShowDamage(const UnitInstance& unit, int32_t amount) override { shown.push_back({unit.Guid, amount}); }
    void PlayerHurt() override { ++playerHurt; }
    void UpdatePlayerUiHp() override { ++hpBarRefresh; }

    RecordingSkills skills;
    float minDamageRate = 0.1f;
    bool bossTime = false;
    std::map<int32_t, int64_t> damageDic;
    std::vector<std::pair<int32_t, int32_t>> shown;
    int playerHurt = 0;
    int hpBarRefresh = 0;
};

// Templates: the hero, a monster that hurts the hero, the hero's bullet that hurts monsters, a
// monsters' bullet, an item.
inline constexpr int32_t kCHero = 3001001, kCMonster = 1001001, kCMyBullet = 2001001, kCOtherBullet = 2001002,
                         kCItem = 4001001;

class CollisionTest : public testing::Test {
protected:
    // The second entry of collisionDamage is the unit type the row hurts; kCOtherBullet and the
    // item get none here. The high penetrate keeps bullets alive through many hits, so contacts
    // can be followed over several frames.
    void SetUp() override {
        host.world = &world;
        Row(kCHero, UnitType::Player, "Hero");
        UnitConfigInfo& monster = Row(kCMonster, UnitType::Enemy, "Monster");
        monster.collisionDamage = {1, static_cast<float>(UnitType::Player)};
        UnitConfigInfo& bullet = Row(kCMyBullet, UnitType::Bullet, "Bullet");
        bullet.collisionDamage = {1, static_cast<float>(UnitType::Enemy)};
        bullet.penetrate = 99;
        Row(kCOtherBullet, UnitType::Bullet, "Bullet2").penetrate = 99;
        Row(kCItem, UnitType::Item, "Exp");
        host.heroes[1001] = std::make_shared<HeroConfigInfo>(HeroConfigInfo{.id = 1001, .entity = kCHero});
        host.grid.Init(4.5f, 8.0f, 2.0f);
        mgr = std::make_unique<UnitManager>(host);
    }

    // Returns the row that host.rows shares, so later edits reach the manager's lookups.
    // Registering the same id again replaces the row, and a reference from the first call must not
    // be used after that.
    UnitConfigInfo& Row(int32_t id, UnitType type, const std::string& resPath) {
        auto row = std::make_shared<UnitConfigInfo>();
        row->templateId = id;
        row->type = static_cast<int32_t>(type);
        row->entityBase = id / 1000;
        row->resPath = resPath;
        row->size = 1;
        row->hpAddition = 1;
        row->attackType = 1;
        row->attackAddition = 1;
        host.rows[id] = row;
        return *row;
    }
    // The cast is valid because Row creates the objects as non-const. An unknown id throws from
    // at().
    UnitConfigInfo& RowOf(int32_t id) { return const_cast<UnitConfigInfo&>(*host.rows.at(id)); }

    // The hero, placed, a circle of radius `r` at `at`.
    UnitInstance& Hero(engine::Vector2 at = {}, float r = 0.5f) {
        mgr->Init();
        host.AnswerAll();
        UnitInstance& hero = *mgr->PlayerUnitInstance();
        // Shape comes after AnswerAll so that the test's position and collider win over whatever
        // creation set.
        Shape(hero, at, r);
        return hero;
    }
    // A placed unit, a circle of radius `r` at `at` (r 0: a box of `box`).
    UnitInstance& Make(int32_t templateId, engine::Vector2 at, int32_t group, float r = 0.5f, engine::Vector2 box = {}) {
        UnitInstanceParam p;
        p.templateId = templateId;
        p.group = group;
        p.appearPos = {at.x, at.y, 0};
        UnitHandle h = mgr->CreateInstance(p);
        host.AnswerAll();
        UnitInstance& u = *mgr->Get(h);
        Shape(u, at, r, box);
        return u;
    }
    static void Shape(UnitInstance& u, engine::Vector2 at, float r, engine::Vector2 box = {}) {
        u.goPosition = at;
        u.circleColliderRadius = r;
        u.boxColliderSize = box;
    }

    engine::World world;
    engine::LogCapture log;
    CollisionHost host;
    // Declared last, so it is destroyed first, while the host and world it was built on still
    // exist.
    std::unique_ptr<UnitManager> mgr;
};

}  // namespace horde::battle::test
