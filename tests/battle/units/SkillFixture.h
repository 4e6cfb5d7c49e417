/*
 * Runs a real UnitManager and a real SkillManager against in-memory tables, so a test decides
 * every row, random roll and asset arrival. SetUp closes a loop: the managers put their questions
 * to the host and the services, and the host sends skill questions back to the SkillManager
 * through its raw `skills` pointer. Sounds, experience, box drops and rewards are recorded rather
 * than acted on, for the test to read afterwards. A test normally calls StartHero, writes rows
 * with Skill and Drop, adds skill instances by id or group, then drives them with Tick or a direct
 * trigger call.
 */
#pragma once
// Skills over the stand-in battle of UnitFixture: the host answers skill questions from a real
// SkillManager, and the services hold table rows written by the test.
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/units/SkillManager.h"
#include "UnitFixture.h"

namespace horde::battle::test {

class FakeSkillServices : public SkillServices {
public:
    ConfigRef<SkillConfigInfo> GetSkill(int32_t id) const override {
        auto it = skills.find(id);
        return it == skills.end() ? nullptr : it->second;
    }
    ConfigRef<SkillConfigInfo> GetSkillByGroupLevel(int32_t g, int32_t l) const override {
        // The map is walked in ascending id order, so if two rows share a group and level, the one
        // with the lower id is returned.
        for (const auto& [id, s] : skills)
            if (s->groupId == g && s->level == l) return s;
        return nullptr;
    }
    ConfigRef<DropSkillConfigInfo> LastSuperWeaponRow(int32_t g) const override {
        ConfigRef<DropSkillConfigInfo> last;
        // There is no early exit, so the super weapon row added last for the group wins.
        // GetDropByGroup does the opposite and returns the first row of the group, whether or not
        // it is a super weapon.
        for (const auto& d : drops)
            if (d->groupId == g && d->isSuperWeapon) last = d;
        return last;
    }
    ConfigRef<DropSkillConfigInfo> GetDropByGroup(int32_t g) const override {
        for (const auto& d : drops)
            if (d->groupId == g) return d;
        return nullptr;
    }
    const IntList& SoundSkillIds() const override { return soundIds; }
    float SoundSkillInterval() const override { return soundInterval; }
    // The same roll comes back until the test writes `random`, which makes chance-based skills
    // repeatable and lets a test sit exactly on a threshold.
    float Random100() override { return random; }
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    void AddExp(int32_t amount) override { exp += amount; }
    void BoxDropSkill(int32_t type, float value) override { boxes.push_back({type, value}); }

    std::map<int32_t, std::shared_ptr<SkillConfigInfo>> skills;
    std::vector<std::shared_ptr<DropSkillConfigInfo>> drops;
    IntList soundIds;
    float soundInterval = 1;
    float random = 50;
    std::vector<int32_t> sounds;
    int32_t exp = 0;
    std::vector<std::pair<int32_t, float>> boxes;
};

class SkillHost : public FakeHost {
public:
    bool CreatingSkill(int32_t skillGuid, ConfigRef<SkillConfigInfo>& out) const override {
        SkillInstance* s = skills ? skills->GetInstanceByGuid(skillGuid) : nullptr;
        // With no manager attached, or a guid it does not know, the answer comes from the maps of
        // FakeHost, so a test can still describe a skill by hand.
        if (!s) return FakeHost::CreatingSkill(skillGuid, out);
        out = s->skillConfigInfo;
        return true;
    }
    int32_t CreatingSkillCaster(int32_t skillGuid) const override {
        SkillInstance* s = skills ? skills->GetInstanceByGuid(skillGuid) : nullptr;
        return s ? s->FromUnitGuid : FakeHost::CreatingSkillCaster(skillGuid);
    }
    bool HasSkillEffect(const UnitInstance& unit, int32_t effectType) const override {
        return skills && skills->HasSkillEffect(unit.Guid, effectType);
    }
    void StartSkill(UnitInstance& unit) override {
        if (skills) skills->StartSkill(unit);
    }
    void UnitDied(UnitInstance& unit) override {
        if (!skills) return;
        // The on-death skills have to fire while the instances still exist; destroying them first
        // would leave TriggerType3 nothing to find for this unit.
        skills->TriggerType3(unit);
        skills->DestroyInstanceByUnitId(unit.Guid);
    }
    // The hit model sees the skills too.
    UnitSkillHooks* Skills() override { return skills; }
    // A monster's death fires its on-death skills and takes its skills with it, as in the battle.
    void TriggerDeathSkills(int32_t unitId) override {
        // This step fires the skills but leaves them in place; removal is the separate
        // DestroySkillsOf call. A unit that can no longer be found by guid is skipped without an
        // error.
        if (UnitInstance* u = skills && skills->Units() ? skills->Units()->GetUnitByGuid(unitId) : nullptr)
            skills->TriggerType3(*u);
    }
    void DestroySkillsOf(int32_t unitId) override {
        if (skills) skills->DestroyInstanceByUnitId(unitId);
    }
    void AddReward(int32_t type, int32_t id, int32_t amount) override { rewards.push_back({type, id, amount}); }
    ConfigRef<LevelBaseConfigInfo> LevelConfig() const override { return level; }
    engine::Vector2 ViewHalfSize() const override { return viewHalf; }
    bool IsInScreen(engine::Vector2 p) const override {
        // A half width of 0, the default, means no view limit, so every point counts as on screen.
        // With {5, 3} the edge is included: (5, -3) is inside and (5.1, 0) is outside.
        return viewHalf.x <= 0 || (std::fabs(p.x) <= viewHalf.x && std::fabs(p.y) <= viewHalf.y);
    }
    struct Reward {
        int32_t type, id, amount;
        bool operator==(const Reward&) const = default;
    };
    SkillManager* skills = nullptr;
    engine::Vector2 viewHalf{};
    std::vector<Reward> rewards;
    ConfigRef<LevelBaseConfigInfo> level;
};

class SkillTest : public testing::Test {
protected:
    void SetUp() override {
        host.world = &world;
        Row(kHero, UnitType::Player, "Hero");
        Row(kMonster, UnitType::Enemy, "Monster");
        Row(kBullet, UnitType::Bullet, "Bullet");
        Row(kItem, UnitType::Item, "Exp");
        host.heroes[1001] = std::make_shared<HeroConfigInfo>(HeroConfigInfo{.id = 1001, .entity = kHero});
        units = std::make_unique<UnitManager>(host);
        skills = std::make_unique<SkillManager>(*units, services);
        host.skills = skills.get();
    }
    void TearDown() override {
        // The host lets go of its pointer before the managers are destroyed, so a call back into
        // the host during their teardown finds null instead of a dead SkillManager. The skills go
        // before the units because they were built over *units.
        host.skills = nullptr;
        skills.reset();
        units.reset();
    }

    // The host shares ownership of the row, so edits through the returned reference are seen by
    // later lookups. Writing the same id again puts a new row in its place.
    UnitConfigInfo& Row(int32_t id, UnitType type, const std::string& resPath) {
        auto row = std::make_shared<UnitConfigInfo>();
        row->templateId = id;
        row->type = static_cast<int32_t>(type);
        row->resPath = resPath;
        row->size = 1;
        row->hpAddition = 1;
        host.rows[id] = row;
        return *row;
    }
    // Callers fill in the effect and trigger fields through the returned reference. Do this before
    // adding an instance, because some triggers already use the skill while it is being added.
    SkillConfigInfo& Skill(int32_t id, int32_t group, int32_t level = 1, int32_t maxLevel = 5) {
        auto s = std::make_shared<SkillConfigInfo>();
        s->id = id;
        s->groupId = group;
        s->level = level;
        s->maxLevel = maxLevel;
        services.skills[id] = s;
        return *s;
    }
    // A drop row makes the group a single (levelling) hero skill.
    DropSkillConfigInfo& Drop(int32_t group) {
        auto d = std::make_shared<DropSkillConfigInfo>();
        d->id = group;
        d->groupId = group;
        services.drops.push_back(d);
        return *d;
    }
    // Init asks for the hero's asset and AnswerAll delivers it; the hero is looked up after both.
    // The position is written last, directly on the unit.
    UnitInstance& StartHero(engine::Vector2 at = {0, 0}) {
        units->Init();
        host.AnswerAll();
        UnitInstance* hero = units->PlayerUnitInstance();
        EXPECT_NE(hero, nullptr);
        hero->goPosition = at;
        return *hero;
    }
    // The monster joins group 2 and its asset is answered at once, so the handle can be resolved
    // straight away with units->Get.
    UnitHandle Monster(engine::Vector2 at = {}) {
        UnitInstanceParam p;
        p.templateId = kMonster;
        p.group = 2;
        p.appearPos = {at.x, at.y, 0};
        UnitHandle h = units->CreateInstance(p);
        host.AnswerAll();
        return h;
    }
    // Bullets are counted from the moment they are created, even while their asset request is
    // still waiting in the host.
    size_t BulletCount() const { return units->GetBulletInstanceList().size(); }

    // Members are destroyed in reverse order, so the world outlives the host, whose cached
    // templates were built in it.
    engine::World world;
    engine::LogCapture log;
    SkillHost host;
    FakeSkillServices services;
    std::unique_ptr<UnitManager> units;
    std::unique_ptr<SkillManager> skills;
};

}  // namespace horde::battle::test
