// Active effects that reach the hero's counters, the monsters' tint, shields and the damage model.
#include <gtest/gtest.h>

#include <cmath>

#include "SkillFixture.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/UnitKinds.h"

namespace horde::battle::test {

namespace {

// Adds short helpers to the skill fixture. Tests write a skill row, give the skill to a unit and
// then either cast it directly or let the manager's tick do so, and read the outcome from the
// units, the player or the services.
class SkillEffectsTest : public SkillTest {
protected:
    // The host keeps its rows const, so the cast is what lets a test change one. The tests here
    // edit the row before creating the monsters that should use it.
    UnitConfigInfo& MonsterRow() { return const_cast<UnitConfigInfo&>(*host.rows[kMonster]); }
    UnitInstance& MonsterAt(engine::Vector2 at, int32_t hp) {
        UnitInstance* m = units->Get(Monster(at));
        EXPECT_NE(m, nullptr);
        // Hit points are set after creation, so a test's damage sums do not depend on the
        // configured value.
        m->curHp = hp;
        return *m;
    }
    SkillInstance* Give(int32_t unitGuid, int32_t skillId) {
        SkillInstance* s = skills->SetOrAddSkillInstance(unitGuid, skillId, 0);
        EXPECT_NE(s, nullptr);
        return s;
    }
};

}  // namespace

TEST_F(SkillEffectsTest, RerollAndFreeDrawGrantsCountOnlyForTheHero) {
    UnitInstance& hero = StartHero();
    UnitInstance& monster = MonsterAt({3, 0}, 100);
    Skill(3900, 390).effectType = 39;
    services.skills[3900]->effectParam1 = {2};
    Skill(4100, 410).effectType = 41;
    services.skills[4100]->effectParam1 = {3};
    Give(hero.Guid, 3900)->UseSkill();
    Give(hero.Guid, 4100)->UseSkill();
    // The monster casts the same two skills as the hero. Had its casts counted, the totals would
    // read 4 and 6 instead of 2 and 3.
    Give(monster.Guid, 3900)->UseSkill();
    Give(monster.Guid, 4100)->UseSkill();
    PlayerInstance* player = units->Player();
    EXPECT_EQ(player->totalReRandomCount, 2);
    EXPECT_EQ(player->totalFreeRandomCount, 3);
    EXPECT_TRUE(player->IsReRandom());
}

TEST_F(SkillEffectsTest, MagnetPicksListedItemsInRangeOnce) {
    UnitInstance& hero = StartHero();
    auto item = [&](engine::Vector2 at) {
        UnitInstanceParam p;
        p.templateId = kItem;
        p.group = 1;
        p.appearPos = {at.x, at.y, 0};
        UnitHandle h = units->CreateInstance(p);
        host.AnswerAll();
        return h;
    };
    UnitHandle near = item({3, 0}), far = item({9, 0});
    SkillConfigInfo& magnet = Skill(500, 50);
    magnet.effectType = 5;
    // The reach is 5: the item at distance 3 is picked, the one at 9 is not.
    magnet.effectParam1 = {5};
    magnet.targetType = 2;
    magnet.targetParam1 = {kItem};
    SkillInstance* s = Give(hero.Guid, 500);
    s->UseSkill();
    EXPECT_TRUE(units->ItemOf(near)->isPicking);
    EXPECT_FALSE(units->ItemOf(far)->isPicking);
    EXPECT_TRUE(s->isUsedOnce);

    // Another target type is not a magnet: the cast is spent, nothing is picked.
    SkillConfigInfo& other = Skill(501, 51);
    other.effectType = 5;
    // A reach of 50 easily covers the item at distance 9, so the target type is what keeps it from
    // being picked.
    other.effectParam1 = {50};
    other.targetType = 3;
    other.targetParam1 = {kItem};
    Give(hero.Guid, 501)->UseSkill();
    EXPECT_FALSE(units->ItemOf(far)->isPicking);
}

TEST_F(SkillEffectsTest, FreezeTintsEveryMonsterUntilTheSkillIsRemoved) {
    UnitInstance& hero = StartHero();
    UnitHandle a = Monster({2, 0}), b = Monster({-2, 0});
    SkillConfigInfo& freeze = Skill(3200, 320);
    freeze.effectType = 32;
    freeze.lifeTime = 1;
    SkillInstance* s = Give(hero.Guid, 3200);
    s->UseSkill();
    EXPECT_TRUE(units->Player()->hasFrozenSkill);
    EXPECT_TRUE(units->EnemyOf(a)->frozen);
    EXPECT_TRUE(units->EnemyOf(b)->frozen);
    skills->Tick(1.1f);  // life over: marked for removal
    // Running out of life and being removed are separate steps. The freeze is lifted on removal,
    // so it outlasts the configured lifetime by up to one tick.
    EXPECT_TRUE(units->EnemyOf(a)->frozen);
    skills->Tick(0.1f);  // removed: the freeze ends
    EXPECT_FALSE(units->Player()->hasFrozenSkill);
    EXPECT_FALSE(units->EnemyOf(a)->frozen);
    EXPECT_FALSE(units->EnemyOf(b)->frozen);
}

TEST_F(SkillEffectsTest, ShieldGoesOnThroughAddShieldAndOffWhenTheSkillEnds) {
    UnitInstance& hero = StartHero();
    // The shield is partly a share of current hit points, so this must be set before the cast: 10
    // + 25 % of 200 = 60.
    hero.curHp = 200;
    // Shield 10 + 25 % of current hit points, kept under the skill's group.
    SkillConfigInfo& shield = Skill(2900, 290);
    shield.effectType = 29;
    shield.effectParam1 = {1};
    shield.effectParam2 = {10};
    shield.effectParam3 = {25};
    shield.lifeTime = 2;
    SkillConfigInfo& onBreak = Skill(2901, 291);
    onBreak.triggerType = 12;  // all shields gone
    onBreak.effectType = 4;
    onBreak.effectParam1 = {5};
    // The listener has to be on the hero before the shield goes, or its trigger would pass
    // unheard. Its 5 experience points are the sign that the loss of the last shield was
    // announced.
    Give(hero.Guid, 2901);
    Give(hero.Guid, 2900)->UseSkill();
    EXPECT_EQ(hero.GetTotalShield(), 60);
    skills->Tick(2.1f);
    EXPECT_EQ(hero.GetTotalShield(), 0);
    EXPECT_EQ(services.exp, 5);  // the removal went through the shield rules
}

TEST_F(SkillEffectsTest, DamageOverTimeGoesThroughDefenceAndShields) {
    StartHero();
    MonsterRow().defence = 3;
    UnitInstance& m = MonsterAt({2, 0}, 100);
    SkillConfigInfo& dot = Skill(1800, 180);
    dot.effectType = 18;
    dot.effectParam1 = {10};
    dot.effectParam2 = {50};  // + half the attacker's attack
    // The attack used by the skill is read from the target's record of its attacker, stored under
    // 18, the same number as the effect type. 50 % of 8 adds 4 to the base 10.
    m.fromAttackDic.Set(18, 8);
    SkillInstance* s = Give(m.Guid, 1800);
    s->UseSkill();
    EXPECT_EQ(m.curHp, 100 - (10 + 4 - 3));
    m.AddShield(7, 20);
    s->UseSkill();
    // The second blow is again 11 after defence. The shield of 20 takes all of it, leaving 9, and
    // hit points stay at 89.
    EXPECT_EQ(m.curHp, 89);
    EXPECT_EQ(m.GetTotalShield(), 9);
}

// The damage over time kills the monster it sits on; the death destroys the skill from inside its
// own cast. Nothing is freed before the manager's safe point, and the skill never runs again.
TEST_F(SkillEffectsTest, SkillThatKillsItsCasterDestroysItselfSafely) {
    StartHero();
    // Five hit points against a blow of 10: the first cast already kills.
    UnitInstance& m = MonsterAt({2, 0}, 5);
    const int32_t guid = m.Guid;
    SkillConfigInfo& dot = Skill(1801, 181);
    dot.effectType = 18;
    dot.effectParam1 = {10};
    dot.triggerType = 1;
    dot.triggerParam1 = 1;
    SkillInstance* s = Give(guid, 1801);
    // The tick may destroy the skill, so its identifier is copied beforehand and the pointer is
    // not used afterwards.
    const int32_t skillGuid = s->Guid;
    skills->Tick(0.016f);
    EXPECT_EQ(skills->GetInstanceByGuid(skillGuid), nullptr);
    std::vector<SkillInstance*> left;
    skills->GetInstancesByUnitGuid(guid, left);
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(m.isDeath);
    // Three more one-second ticks would give a skill with a one-second interval time to cast again
    // if any trace of it were still scheduled.
    for (int i = 0; i < 3; ++i) skills->Tick(1.0f);
    EXPECT_EQ(skills->InstanceCount(), 0u);
}

TEST_F(SkillEffectsTest, ScreenClearHitsEveryMonsterThroughTheDamageModel) {
    UnitInstance& hero = StartHero();
    hero.curAttack = 10;
    MonsterRow().defence = 5;
    UnitInstance& tough = MonsterAt({2, 0}, 100);
    UnitInstance& weak = MonsterAt({-2, 0}, 20);
    // The blow of 25 exceeds the weak monster's 20 hit points, so the reference may be stale after
    // the clear. The copied identifier lets the check accept both outcomes: already removed, or
    // still present and marked dead.
    const int32_t weakGuid = weak.Guid;
    // This type matches the bonus skill's first parameter, which is what earns this monster's blow
    // the extra 50 %.
    tough.unitInstanceParam.monsterType = 1;
    // The hero's bonus against little monsters applies to the clear's blow: +50 %.
    SkillConfigInfo& bonus = Skill(3400, 340);
    bonus.effectType = 34;
    bonus.effectParam1 = {1};
    bonus.effectParam2 = {50};
    Give(hero.Guid, 3400);
    // A monster shot, to be cleared.
    SkillConfigInfo& shot = Skill(3101, 311);
    shot.effectType = 1;
    shot.effectParam1 = {kBullet};
    shot.effectParam2 = {1};
    Give(tough.Guid, 3101)->UseSkill();
    host.AnswerAll();
    ASSERT_EQ(BulletCount(), 1u);
    // The shot is looked up before the clear, while it is still in the bullet list.
    UnitInstance* enemyShot = units->Get(units->GetBulletInstanceList()[0]);

    SkillConfigInfo& clear = Skill(3100, 310);
    clear.effectType = 31;
    // The clear multiplies the hero's attack by this: 10 x 3 = 30, before defence and bonus.
    clear.effectParam2 = {3};
    Give(hero.Guid, 3100)->UseSkill();
    EXPECT_EQ(tough.curHp, 100 - 38);  // ceil((30 - 5) * 1.5)
    EXPECT_TRUE(units->GetUnitByGuid(weakGuid) == nullptr || units->GetUnitByGuid(weakGuid)->isDeath);
    EXPECT_TRUE(enemyShot->isDeath);
}

TEST_F(SkillEffectsTest, HeroSkillsAnswerTheHitModelsQueries) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& immune = Skill(2800, 280);
    immune.effectType = 28;
    // Holding the skill is enough: it is never cast, and ReduceHp still finds it among the hero's
    // skills.
    Give(hero.Guid, 2800);
    std::vector<HitSkill> hits;
    skills->GetInstancesByUnitGuid(hero.Guid, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].config->effectType, 28);
    hero.curHp = 50;
    hero.ReduceHp(30);
    EXPECT_EQ(hero.curHp, 50);
    // Besides keeping the 50 hit points, the refused blow leaves a flag on the hero that the
    // immunity took effect.
    EXPECT_TRUE(hero.isImmuneInjury);
}

TEST_F(SkillEffectsTest, MonsterSkillsWaitACooldownAndAnimationsReadyTheNextLoopSkill) {
    StartHero();
    MonsterRow().skillList = {5101, 5201, 5202};
    // Builds a timed skill row. A loop number above 0 also turns on the animated wind-up, which is
    // what passes the turn between loop skills; 5101 has none and runs on its cool-down alone.
    auto row = [&](int32_t id, float cd, int32_t loop) {
        SkillConfigInfo& r = Skill(id, id);
        r.triggerType = 1;
        r.triggerParam1 = cd;
        r.loopSkill = loop;  // no effect: only the casts are counted
        r.animationType = loop > 0 ? 1 : 0;
        r.prepareSkillCast = 0.3f;
    };
    row(5101, 1, 0);
    row(5201, 0.5f, 1);
    row(5202, 0.5f, 2);
    UnitInstance* monster = units->Get(Monster({2, 0}));
    ASSERT_NE(monster, nullptr);
    std::vector<SkillInstance*> list;
    skills->GetInstancesByUnitGuid(monster->Guid, list);
    ASSERT_EQ(list.size(), 3u);
    skills->Tick(0.25f);
    EXPECT_EQ(list[0]->useCount, 0);  // a monster's timed skill first waits its cool-down
    // Together with the first tick this makes 5 seconds. The expected counts are lower bounds,
    // leaving room for wind-ups and for the loop skills waiting on each other.
    for (int i = 0; i < 19; ++i) skills->Tick(0.25f);
    EXPECT_GE(list[0]->useCount, 3);
    // Each loop skill's wind-up put the monster into its skill state, whose end readied the next.
    EXPECT_GE(list[1]->useCount, 2);
    EXPECT_GE(list[2]->useCount, 1);
}

TEST_F(SkillEffectsTest, DebuffReappliedToTheHeroRestartsIt) {
    UnitInstance& hero = StartHero();
    UnitInstance& monster = MonsterAt({2, 0}, 100);
    SkillConfigInfo& slow = Skill(1551, 155);
    slow.effectType = 18;
    slow.lifeTime = 3;
    SkillConfigInfo& giver = Skill(1550, 156);
    giver.effectType = 16;
    giver.effectParam1 = {1551};
    giver.effectParam2 = {1};
    SkillInstance* g = Give(monster.Guid, 1550);
    g->CreateSkill(monster, hero);
    // Two of the debuff's three seconds pass before it is applied again. Without a restart its
    // life would read 2, and with stacking the hero would hold two instances.
    skills->Tick(2);
    g->CreateSkill(monster, hero);
    std::vector<SkillInstance*> list;
    skills->GetInstancesByUnitGuid(hero.Guid, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->skillConfigInfo->id, 1551);
    EXPECT_FLOAT_EQ(list[0]->curLifeTime, 0);  // a fresh debuff, not the old one stacked on
}

TEST_F(SkillEffectsTest, TargetTypeElevenAimsNearAnotherSkillsFirstUnit) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& anchor = Skill(7001, 701);
    anchor.effectType = 1;
    anchor.effectParam1 = {kBullet};
    anchor.effectParam2 = {1};
    Give(hero.Guid, 7001)->UseSkill();
    host.AnswerAll();
    ASSERT_EQ(BulletCount(), 1u);
    // The anchor's bullet is moved by hand to a spot away from the origin, so a target near (4,
    // -2) can come from nowhere but that unit.
    units->Get(units->GetBulletInstanceList()[0])->goPosition = {4, -2};
    SkillConfigInfo& around = Skill(7002, 702);
    around.effectType = 1;
    around.effectParam1 = {kBullet};
    around.effectParam2 = {1};
    around.targetType = 11;
    around.targetParam1 = {7001};
    // Radius 0 must hit the spot exactly, within rounding; 1.5 allows a scatter up to that
    // distance. The newest bullet is the last in the list.
    for (float radius : {0.0f, 1.5f}) {
        around.targetParam2 = {radius};
        Give(hero.Guid, 7002)->UseSkill();
        host.AnswerAll();
        const UnitInstance* shot = units->Get(units->GetBulletInstanceList().back());
        const float d = std::hypot(shot->targetPos.x - 4, shot->targetPos.y + 2);
        EXPECT_LE(d, radius + 1e-4f) << radius;
    }
    // Listing no skill that has units leaves the target alone.
    around.targetParam1 = {7999};
    Give(hero.Guid, 7002)->UseSkill();
    host.AnswerAll();
    EXPECT_EQ(units->Get(units->GetBulletInstanceList().back())->targetPos, (engine::Vector2{}));
}

// A refused upgrade (no row for the next level) leaves the persistent weapon's units in place;
// a real one replaces them with the new level's.
TEST_F(SkillEffectsTest, PersistentWeaponKeepsItsUnitsWhenAnUpgradeIsRefused) {
    UnitInstance& hero = StartHero();
    Drop(190);
    SkillConfigInfo& orbit = Skill(1901, 190, 1, 3);
    orbit.activeSkill = 1;
    orbit.effectType = 19;
    orbit.effectParam1 = {kBullet};
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 1901, 0);
    ASSERT_NE(s, nullptr);
    s->UseSkill();
    host.AnswerAll();
    ASSERT_EQ(BulletCount(), 1u);
    // A handle is kept, not a pointer: looking it up gives null once the unit is gone, which is
    // how the end of the test tells a replaced bullet from a kept one.
    UnitHandle first = units->GetBulletInstanceList()[0];

    skills->SetOrAddHeroSkill(190, 0, 0);  // level 2 has no row
    EXPECT_EQ(s->skillConfigInfo->level, 1);
    EXPECT_EQ(BulletCount(), 1u);
    EXPECT_NE(units->Get(first), nullptr);

    // Adding the level 2 row is the one change between the two upgrade calls, so the same request
    // that was refused now goes through.
    SkillConfigInfo& next = Skill(1902, 190, 2, 3);
    next.activeSkill = 1;
    next.effectType = 19;
    next.effectParam1 = {kBullet};
    skills->SetOrAddHeroSkill(190, 0, 0);
    host.AnswerAll();
    // The upgrade changes the existing skill instance in place, so the pointer taken at level 1
    // now reads level 2.
    EXPECT_EQ(s->skillConfigInfo->level, 2);
    EXPECT_EQ(units->Get(first), nullptr);
    EXPECT_EQ(BulletCount(), 1u);  // the new level's
}

}  // namespace horde::battle::test
