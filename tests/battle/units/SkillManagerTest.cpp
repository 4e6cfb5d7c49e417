/*
 * Checks how SkillManager creates, upgrades, triggers, times and removes skills, using the
 * fixture's real managers and hand-written rows. Most tests follow one path: start the hero or a
 * monster, fill in a row, add an instance from it, then drive that instance with Tick, UseSkill or
 * a TriggerType call. Results are read from use counts, bullet and item lists, unit fields or the
 * recorded services. Tests that expect an instance to be released keep its guid and look it up
 * again, because the pointer is no good after that.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"

namespace horde::battle::test {

namespace {
constexpr int32_t kSpawnBullet = 1;  // effect: spawn bursts
}

TEST_F(SkillTest, IdsCountFromTwoMillionAndOneAndAreNeverReused) {
    UnitInstance& hero = StartHero();
    Skill(100, 10).effectType = 13;
    SkillInstance* a = skills->SetOrAddSkillInstance(hero.Guid, 100, 0);
    SkillInstance* b = skills->SetOrAddSkillInstance(hero.Guid, 100, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Guid, 2000001);
    EXPECT_EQ(b->Guid, 2000002);
    skills->DestroyInstance(*b);
    EXPECT_EQ(skills->GetInstanceByGuid(2000002), nullptr);
    // The guid freed by b is not handed out again: c gets 2000003, so an old guid cannot reach a
    // newer skill.
    SkillInstance* c = skills->SetOrAddSkillInstance(hero.Guid, 100, 0);
    EXPECT_EQ(c->Guid, 2000003);
    EXPECT_EQ(skills->SetOrAddSkillInstance(hero.Guid, 999, 0), nullptr);  // missing row
    // One update runs after a removal and a failed add, to show that neither leaves something
    // behind that Tick trips over.
    skills->Tick(0.016f);
}

TEST_F(SkillTest, SingleHeroSkillUpgradesCastsAndRestartsItsCooldownUntilMax) {
    UnitInstance& hero = StartHero();
    Drop(20);
    // Three levels of group 20 with a maximum of 3. Together with the drop row, activeSkill 1
    // makes the group one instance that moves from row to row.
    for (int lv = 1; lv <= 3; ++lv) {
        SkillConfigInfo& s = Skill(200 + lv, 20, lv, 3);
        s.activeSkill = 1;  // a chosen line: one instance that levels up
        s.effectType = kSpawnBullet;
        s.effectParam1 = {kBullet};
        s.effectParam2 = {1};
        s.triggerType = 1;
        s.triggerParam1 = 10;
    }
    // With no instance yet, the second argument picks the starting level, here row 202. The later
    // calls pass 0 and find the instance already there, so they raise it from 2 to 3 and then stop
    // at the maximum.
    SkillInstance* s = skills->SetOrAddHeroSkill(20, 2, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->skillConfigInfo->level, 2);
    size_t before = BulletCount();
    EXPECT_EQ(skills->SetOrAddHeroSkill(20, 0, 0), s);
    EXPECT_EQ(s->skillConfigInfo->level, 3);
    EXPECT_EQ(BulletCount(), before + 1);  // cast at once
    // The upgrade casts and then puts the full 10 seconds back on the clock, so the next timed
    // cast is a whole cool-down away.
    EXPECT_FLOAT_EQ(s->curTime, 10);
    EXPECT_TRUE(skills->IsSkillMax(20));
    EXPECT_EQ(skills->SetOrAddHeroSkill(20, 0, 0), s);  // at max: nothing changes
    EXPECT_EQ(BulletCount(), before + 1);
    EXPECT_EQ(skills->GetPlayerActiveAndPassiveSkillList().size(), 1u);
    (void)hero;
}

TEST_F(SkillTest, NonSingleGroupAddedTwiceGivesTwoInstances) {
    StartHero();
    // No drop row is written for group 30, so it does not count as a single skill and a second add
    // does not upgrade the first. Both instances show in the player's skill list but not in the
    // active and passive one.
    Skill(300, 30).effectType = 13;
    SkillInstance* a = skills->SetOrAddHeroSkill(30, 1, 0);
    SkillInstance* b = skills->SetOrAddHeroSkill(30, 1, 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(skills->GetPlayerSkillList().size(), 2u);
    EXPECT_TRUE(skills->GetPlayerActiveAndPassiveSkillList().empty());
}

TEST_F(SkillTest, SuperWeaponReplacesActivePreconditionsAndKillsTheirUnits) {
    StartHero();
    Drop(40);
    Drop(41);
    DropSkillConfigInfo& super = Drop(50);
    super.isSuperWeapon = true;
    // Both preconditions are met, but they are treated differently: group 40 has activeSkill 1 and
    // is removed, while group 41 has activeSkill 2 and stays beside the super weapon.
    super.precondition.TryAdd(40, 1);
    super.precondition.TryAdd(41, 1);
    SkillConfigInfo& active = Skill(400, 40);
    active.activeSkill = 1;
    active.effectType = 19;
    active.effectParam1 = {kBullet};
    active.triggerType = 10;  // used once when added: leaves a persistent bullet
    Skill(410, 41).activeSkill = 2;
    Skill(500, 50).activeSkill = 1;
    skills->SetOrAddSkillInstance(units->GetPlayerUnitGuid(), 400, 0);
    skills->SetOrAddSkillInstance(units->GetPlayerUnitGuid(), 410, 0);
    ASSERT_EQ(BulletCount(), 1u);
    // The bullet is in the list before its asset arrives; answering here completes it, so the
    // replacement is tried on a fully loaded unit.
    host.AnswerAll();
    UnitInstance* orb = units->Get(units->GetBulletInstanceList()[0]);
    ASSERT_NE(orb, nullptr);
    skills->SetOrAddHeroSkill(50, 1, 0);
    // Removing the skill also has to kill the persistent bullet it left, which would otherwise
    // outlive its owner skill.
    EXPECT_TRUE(orb->isDeath);
    EXPECT_FALSE(skills->HasHeroSkill(40));
    EXPECT_TRUE(skills->HasHeroSkill(41));
    EXPECT_TRUE(skills->HasHeroSkill(50));
}

TEST_F(SkillTest, CooldownCases) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& row = Skill(600, 60);
    row.triggerType = 1;
    row.triggerParam1 = 10;
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 600, 0);
    ASSERT_NE(s, nullptr);
    struct Case {
        float reduceTime, reduceRate, expected;
    } cases[] = {{2, 100, 4}, {2, 500, 3}, {0, 0, 10}, {0, -100, 3}, {0, -300, 3}};
    for (const Case& c : cases) {
        hero.curReduceCdTime = c.reduceTime;
        hero.curReduceCdRate = c.reduceRate;
        EXPECT_FLOAT_EQ(s->GetCdTime(), c.expected) << c.reduceTime << " " << c.reduceRate;
    }
    row.triggerParam1 = 0;  // a cool-down of 0 stays 0, never NaN
    hero.curReduceCdRate = -100;
    EXPECT_FLOAT_EQ(s->GetCdTime(), 0);
    units->UnInit();  // caster gone
    // A skill whose caster cannot be found reports 9999 seconds, so the missing unit's modifiers
    // are not needed and the skill is in effect not ready.
    EXPECT_FLOAT_EQ(s->GetCdTime(), 9999);
}

TEST_F(SkillTest, WindUpCastsAfterThePrepareTimeAndCooldownStartsAtTheCast) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& row = Skill(700, 70);
    row.triggerType = 1;
    row.triggerParam1 = 1;
    row.animationType = 1;
    // The update that starts the wind-up does not count towards it. The next two bring it to 0.2,
    // short of 0.25, and the one after reaches 0.3 and casts. Were the first update counted, the
    // bullet would already be there at the zero check.
    row.prepareSkillCast = 0.25f;
    row.effectType = kSpawnBullet;
    row.effectParam1 = {kBullet};
    row.effectParam2 = {1};
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 700, 0);
    skills->Tick(0.1f);  // starts the wind-up
    EXPECT_TRUE(s->isPlayPrepare);
    EXPECT_EQ(units->Player()->curAnimState, PlayerInstance::AnimState::Skill);
    skills->Tick(0.1f);
    skills->Tick(0.1f);
    EXPECT_EQ(BulletCount(), 0u);
    skills->Tick(0.1f);  // 0.3 s of wind-up
    EXPECT_EQ(BulletCount(), 1u);
    // The clock holds the full 1 second right after the cast, so wind-up time is not taken off the
    // cool-down.
    EXPECT_FLOAT_EQ(s->curTime, 1);
}

TEST_F(SkillTest, BurstWithDelaysSpawnsOnFrameBoundaries) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& row = Skill(800, 80);
    row.triggerType = 1;
    // A cool-down of 100 seconds keeps a second cast out of the six short updates, so every bullet
    // counted belongs to one burst.
    row.triggerParam1 = 100;
    row.effectType = kSpawnBullet;
    row.effectParam1 = {kBullet};
    row.effectParam2 = {3};
    // 0.125 and the 0.0625 step are exact in binary, so the due times fall exactly on updates and
    // no rounding can move a spawn by one frame.
    row.effectParam3 = {0.125f};
    skills->SetOrAddSkillInstance(hero.Guid, 800, 0);
    std::vector<size_t> counts;
    for (int f = 0; f < 6; ++f) {
        skills->Tick(0.0625f);
        counts.push_back(BulletCount());
    }
    // due at 0, 0.125 and 0.25 s: the first in the casting update, then every second frame
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 2, 3, 3}));
    // the units carry their index in the burst
    std::vector<int32_t> idx;
    for (UnitHandle h : units->GetBulletInstanceList()) idx.push_back(units->Get(h)->unitInstanceParam.skillUnitIndex);
    EXPECT_EQ(idx, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(SkillTest, BurstOfZeroUnitsAndMissingSpacingDoNothingHarmful) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& row = Skill(810, 81);
    row.effectType = kSpawnBullet;
    row.effectParam1 = {kBullet, kBullet};
    // The three parameter lists are read in parallel, one index per burst. Burst 0 asks for no
    // units, and burst 1 asks for 2 but has no entry in the spacing list, so the total is 2 in a
    // single update.
    row.effectParam2 = {0, 2};
    row.effectParam3 = {0.1f};  // no spacing for the second burst: all due at once
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 810, 0);
    s->UseSkill();
    skills->Tick(0.016f);
    EXPECT_EQ(BulletCount(), 2u);
}

TEST_F(SkillTest, FlipFaceAlternatesFromTheCastersFacing) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& row = Skill(820, 82);
    row.effectType = kSpawnBullet;
    row.effectParam1 = {kBullet};
    row.effectParam2 = {3};
    row.targetType = 4;
    row.targetParam1 = {2};
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 820, 0);
    // The facing is set before the cast because the first sign is taken from it. The three units
    // then get 1, -1 and 1.
    hero.IsFlip = true;  // facing left with t = 2: starts +1
    s->UseSkill();
    std::vector<int32_t> flips;
    for (UnitHandle h : units->GetBulletInstanceList()) flips.push_back(units->Get(h)->unitInstanceParam.flipFace);
    EXPECT_EQ(flips, (std::vector<int32_t>{1, -1, 1}));
}

TEST_F(SkillTest, TriggerTable) {
    UnitInstance& hero = StartHero();
    UnitInstance* monster = units->Get(Monster());
    ASSERT_NE(monster, nullptr);
    // Adds a skill to the monster with the id doubling as the group, so no two of these skills
    // share a group. Its effect is left unset and useCount alone shows whether the trigger fired.
    auto counting = [&](int32_t id, int32_t trigger, float p1) -> SkillInstance* {
        SkillConfigInfo& r = Skill(id, id);
        r.triggerType = trigger;
        r.triggerParam1 = p1;
        return skills->SetOrAddSkillInstance(monster->Guid, id, 0);
    };
    SkillInstance* t6 = counting(906, 6, 2);
    std::vector<int> fired;
    // A parameter of 2 fires on every third hit, not every second: two hits are counted, the next
    // one casts, and the count starts over, giving 3, 6 and 9.
    for (int hit = 1; hit <= 9; ++hit) {
        int before = t6->useCount;
        skills->TriggerType6(*monster);
        if (t6->useCount > before) fired.push_back(hit);
    }
    EXPECT_EQ(fired, (std::vector<int>{3, 6, 9}));

    SkillInstance* t7 = counting(907, 7, 2);
    monster->curHp = 5;
    // This call must not be counted. If it were, the first real kill below would be the second
    // count and the skill would fire one call too early.
    skills->TriggerType7(*monster, hero);  // target alive: not a kill
    hero.curHp = 0;
    skills->TriggerType7(*monster, hero);
    EXPECT_EQ(t7->useCount, 0);
    skills->TriggerType7(*monster, hero);
    EXPECT_EQ(t7->useCount, 1);
    // The hero is the target of the trigger-2 calls further down, so it is brought back to life
    // first.
    hero.curHp = 100;

    SkillInstance* t3 = counting(903, 3, 30);
    // The chance is 30 and the limit is included: a roll of 31 fails and a roll of 30 fires.
    services.random = 31;
    skills->TriggerType3(*monster);
    EXPECT_EQ(t3->useCount, 0);
    services.random = 30;
    skills->TriggerType3(*monster);
    EXPECT_EQ(t3->useCount, 1);

    SkillInstance* t13 = counting(913, 13, 2);
    // The argument is compared with the parameter 2, so the call with 1 does nothing and the call
    // with 2 gives the one use.
    skills->TriggerType13(*monster, 1);
    skills->TriggerType13(*monster, 2);
    EXPECT_EQ(t13->useCount, 1);

    SkillConfigInfo& r2 = Skill(902, 902);
    r2.triggerType = 2;
    // Trigger parameters are floats, so the unit type this contact trigger reacts to is stored as
    // a number. The second parameter is its cool-down of half a second, which blocks the repeated
    // call.
    r2.triggerParam1 = static_cast<float>(UnitType::Player);
    r2.triggerParam2 = 0.5f;
    SkillInstance* t2 = skills->SetOrAddSkillInstance(monster->Guid, 902, 0);
    skills->TriggerType2(*monster, hero);
    skills->TriggerType2(*monster, hero);  // on its cool-down
    EXPECT_EQ(t2->useCount, 1);
    EXPECT_FLOAT_EQ(t2->curTime, 0.5f);
    skills->Tick(1);  // a trigger-2 cool-down is not counted down by the update
    EXPECT_FLOAT_EQ(t2->curTime, 0.5f);
}

TEST_F(SkillTest, TriggerNineSavesFromAFatalBlowThenGoes) {
    StartHero();
    UnitInstance* monster = units->Get(Monster());
    SkillConfigInfo& r = Skill(909, 909);
    r.triggerType = 9;
    r.triggerParam1 = 1;
    SkillInstance* s = skills->SetOrAddSkillInstance(monster->Guid, 909, 0);
    // The guid is copied now because the instance is released during the Tick below and `s` must
    // not be read after that.
    int32_t id = s->Guid;
    monster->curHp = 10;
    // With 10 hit points, 5 damage leaves the monster alive and the skill is not spent. Damage
    // equal to the hit points already counts as fatal.
    EXPECT_FALSE(skills->TriggerType9(*monster, 5));
    EXPECT_TRUE(skills->TriggerType9(*monster, 10));
    skills->Tick(0.016f);  // removed at its next update
    EXPECT_EQ(skills->GetInstanceByGuid(id), nullptr);
    skills->Tick(0.016f);  // never ticked again once released
    EXPECT_FALSE(skills->TriggerType9(*monster, 10));
}

TEST_F(SkillTest, TriggerTenUsesOnceWhenAddedAndSixteenCountsLevelUps) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& r = Skill(910, 910);
    r.triggerType = 10;
    r.effectType = 4;
    r.effectParam1 = {10};
    SkillConfigInfo& rate = Skill(911, 911);
    rate.effectType = 23;
    rate.effectParam2 = {50};
    // The bonus has to be in place first, because the trigger-10 skill pays out while it is being
    // added. The 10 experience then becomes 10 * 1.5 = 15.
    skills->SetOrAddSkillInstance(hero.Guid, 911, 0);
    skills->SetOrAddSkillInstance(hero.Guid, 910, 0);
    EXPECT_EQ(services.exp, 15);
    SkillConfigInfo& l = Skill(916, 916);
    l.triggerType = 16;
    l.triggerParam1 = 2;
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 916, 0);
    // The parameter is 2, so the first level-up is just counted and the second one casts.
    skills->TriggerType16();
    EXPECT_EQ(s->useCount, 0);
    skills->TriggerType16();
    EXPECT_EQ(s->useCount, 1);
}

TEST_F(SkillTest, LoopSkillsCastInSequenceAfterEachAnimation) {
    StartHero();
    UnitInstance* monster = units->Get(Monster());
    for (int32_t id : {1002, 1001}) {  // listed out of order: the sequence sorts them
        SkillConfigInfo& r = Skill(id, id);
        r.triggerType = 1;
        r.triggerParam1 = 0.1f;
        r.loopSkill = id - 1000;
        // CreateLoopSkill registers the skill without starting it; the sequence begins with
        // StartLoopSkill, after both entries exist.
        skills->CreateLoopSkill(id, monster->Guid);
    }
    skills->StartLoopSkill(monster->Guid);
    std::vector<int32_t> order;
    // Advances in steps of 0.25 seconds and compares use counts before and after each Tick, so the
    // order of casts is observed from outside. A run of 1.5 seconds is six updates.
    auto run = [&](float seconds) {
        for (float t = 0; t < seconds; t += 0.25f) {
            std::vector<SkillInstance*> list;
            skills->GetInstancesByUnitGuid(monster->Guid, list);
            std::vector<int32_t> before;
            for (SkillInstance* s : list) before.push_back(s->useCount);
            skills->Tick(0.25f);
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i]->useCount > before[i]) order.push_back(list[i]->skillConfigInfo->id);
        }
    };
    run(1.5f);
    // The sequence waits for this signal after a cast. Despite the 0.1 second cool-down, each run
    // adds just one cast, and the third run wraps round to 1001.
    skills->SetLoopUseState(monster->Guid, true);  // the animation finished
    run(1.5f);
    skills->SetLoopUseState(monster->Guid, true);
    run(1.5f);
    EXPECT_EQ(order, (std::vector<int32_t>{1001, 1002, 1001}));
}

TEST_F(SkillTest, SoundIsRateLimitedForListedSkills) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& r = Skill(1100, 110);
    r.skillSound = 7;
    services.soundIds = {1100};
    services.soundInterval = 1;
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 1100, 0);
    s->UseSkill();
    // Half a second is under the interval of 1, so the second use stays silent. After another 0.6
    // the total is 1.1 and the third use is heard.
    skills->Tick(0.5f);
    s->UseSkill();
    EXPECT_EQ(services.sounds.size(), 1u);
    skills->Tick(0.6f);
    s->UseSkill();
    EXPECT_EQ(services.sounds.size(), 2u);
}

TEST_F(SkillTest, SkillWithLifeTimeIsReleasedAndNeverTickedAgain) {
    StartHero();
    UnitInstance* monster = units->Get(Monster());
    SkillConfigInfo& r = Skill(1200, 120);
    r.lifeTime = 0.5f;
    r.effectType = 29;
    r.effectParam2 = {30};
    r.triggerType = 10;
    SkillInstance* s = skills->SetOrAddSkillInstance(monster->Guid, 1200, 0);
    int32_t id = s->Guid;
    // The shield is stored under the group id, 120, and trigger 10 applies it during the add, so
    // it can be read before any update.
    EXPECT_EQ(*monster->curShieldDic.Find(120), 30);
    // Five updates make 1 second, twice the life time, so several of them run after the skill has
    // been released.
    for (int i = 0; i < 5; ++i) skills->Tick(0.2f);
    EXPECT_EQ(skills->GetInstanceByGuid(id), nullptr);
    EXPECT_EQ(monster->curShieldDic.Find(120), nullptr);
    // Removing the unit's skills after the release must find nothing left to destroy, and the last
    // update must not reach the old instance.
    skills->DestroyInstanceByUnitId(monster->Guid);
    skills->Tick(0.2f);
}

TEST_F(SkillTest, CalculateAttributePerPassiveType) {
    UnitInstance& hero = StartHero();
    struct Case {
        int32_t effect;
        IntList p1, p2;
        FloatList p3;
        // A pointer to member lets each case name the unit field it checks, so one loop covers all
        // the effects.
        float UnitInstance::*field;
        float expected;
    } cases[] = {
        {7, {1}, {20}, {5}, &UnitInstance::curHpLimitAddRate, 20},
        {7, {3}, {20}, {5}, &UnitInstance::curHpLimitAddRate, 0},
        {9, {50}, {2}, {}, &UnitInstance::curReduceCdTime, 2},
        {9, {50}, {2}, {}, &UnitInstance::curReduceCdRate, 50},
        {10, {30}, {}, {}, &UnitInstance::curRangeAddRate, 30},
        {11, {25}, {}, {}, &UnitInstance::curDurationRate, 25},
        {13, {4}, {10}, {}, &UnitInstance::curAttackAddRate, 10},
        {14, {1}, {2}, {}, &UnitInstance::curAddChildSpeedRate, 2},
        {15, {1}, {2}, {}, &UnitInstance::curAddSelfSpeed, 1},
        {21, {3}, {4}, {}, &UnitInstance::curAddPickUpRangeRate, 4},
        {22, {5}, {6}, {}, &UnitInstance::curAddDefence, 5},
        {23, {7}, {8}, {}, &UnitInstance::curAddExpRate, 8},
        {24, {9}, {1}, {}, &UnitInstance::curAddCoin, 9},
        {35, {3}, {4}, {}, &UnitInstance::killLineValue, 3},
    };
    int32_t id = 1300;
    for (const Case& c : cases) {
        ++id;
        SkillConfigInfo& r = Skill(id, id);
        r.effectType = c.effect;
        r.effectParam1 = c.p1;
        r.effectParam2 = c.p2;
        r.effectParam3 = c.p3;
        SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, id, 0);
        EXPECT_FLOAT_EQ(hero.*c.field, c.expected) << "effect " << c.effect;
        // Each skill is removed before the next case so that bonuses do not add up. It also tests
        // the undo: the second effect-7 case expects 0 and would read 20 if the first were still
        // applied.
        skills->DestroyInstance(*s);
    }
    // The kill line never decreases when its skill goes.
    EXPECT_FLOAT_EQ(hero.killLineValue, 3);
    // 36: attack bonus that shrinks with speed; a standing unit gets the cap, never a division by 0.
    SkillConfigInfo& r = Skill(1400, 140);
    r.effectType = 36;
    r.effectParam1 = {10};
    r.effectParam2 = {2};
    r.effectParam3 = {7};
    skills->SetOrAddSkillInstance(hero.Guid, 1400, 0);
    EXPECT_EQ(hero.curAttackAdd, 7);
    SkillConfigInfo& h = Skill(1401, 141);
    h.effectType = 38;
    h.effectParam1 = {5};
    h.effectParam2 = {50};
    h.effectParam3 = {1500};
    skills->SetOrAddSkillInstance(hero.Guid, 1401, 0);
    // The third parameter, 1500, is the key in both dictionaries, and the rate stored under it is
    // the second parameter, 50.
    ASSERT_NE(hero.extraAddHpDic.Find(1500), nullptr);
    EXPECT_FLOAT_EQ(*hero.extraAddHpRateDic.Find(1500), 50);
    SkillConfigInfo& e = Skill(1402, 142);
    e.effectType = 42;
    e.effectParam1 = {11, 12};
    skills->SetOrAddSkillInstance(hero.Guid, 1402, 0);
    EXPECT_EQ(hero.enemyAddSkillIdList, (std::vector<int32_t>{11, 12}));
}

TEST_F(SkillTest, DebuffReappliedKeepsTheNewestAttackersAttack) {
    UnitInstance& hero = StartHero();
    UnitInstance* a = units->Get(Monster());
    UnitInstance* target = units->Get(Monster({3, 0}));
    SkillConfigInfo& debuff = Skill(1501, 151);
    debuff.effectType = 18;
    SkillConfigInfo& giver = Skill(1500, 150);
    giver.effectType = 16;
    giver.effectParam1 = {1501};
    // Both monsters are created in group 2, which is what lets the TriggerType8 call at the end
    // apply the debuff from one to the other.
    giver.effectParam2 = {2};  // same group
    giver.triggerType = 8;
    SkillInstance* g = skills->SetOrAddSkillInstance(a->Guid, 1500, 0);
    a->curAttack = 10;
    g->CreateSkill(*a, *target);
    hero.curAttack = 99;
    // The second application comes from another attacker but finds the debuff already on the
    // target. It is refreshed rather than doubled: one instance remains and the stored attack goes
    // from 10 to 99.
    g->CreateSkill(hero, *target);
    std::vector<SkillInstance*> list;
    skills->GetInstancesByUnitGuid(target->Guid, list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(*target->fromAttackDic.Find(18), 99);
    skills->TriggerType8(*a, *target);  // same group: re-applies with a's attack
    // The newest attack wins, not the highest: the stored value drops from 99 back to 10. The
    // dictionary is keyed by the effect type, 18.
    EXPECT_EQ(*target->fromAttackDic.Find(18), 10);
}

TEST_F(SkillTest, RandomDropPicksByCumulativeWeights) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& r = Skill(1600, 160);
    r.effectType = 3;
    r.effectParam1 = {30, 70};
    r.effectParam2 = {kItem, kItem};
    r.effectParam3 = {1, 2};
    SkillInstance* s = skills->SetOrAddSkillInstance(hero.Guid, 1600, 0);
    // A roll of 0 picks no entry, so nothing drops and the skill is not marked as used. The next
    // use can therefore still drop.
    services.random = 0;
    s->UseSkill();
    EXPECT_FALSE(s->isUsedOnce);
    EXPECT_TRUE(units->GetItemInstanceList().empty());
    // Weights 30 and 70 add up to limits of 30 and 100, so a roll of 30 sits exactly on the first
    // limit. It must give one item; the test does not check which entry was chosen.
    services.random = 30;
    s->UseSkill();
    EXPECT_TRUE(s->isUsedOnce);
    EXPECT_EQ(units->GetItemInstanceList().size(), 1u);
}

}  // namespace horde::battle::test

namespace horde::battle::test {

TEST_F(SkillTest, MovingAndStandingTriggersResetTheirClock) {
    UnitInstance& hero = StartHero();
    SkillConfigInfo& m = Skill(1700, 170);
    m.triggerType = 14;
    m.triggerParam1 = 2;
    SkillConfigInfo& st = Skill(1701, 171);
    st.triggerType = 15;
    st.triggerParam1 = 1;
    SkillInstance* moving = skills->SetOrAddSkillInstance(hero.Guid, 1700, 0);
    SkillInstance* standing = skills->SetOrAddSkillInstance(hero.Guid, 1701, 0);
    // The clocks are passed by reference because firing sets them back. Moving for 1.5 is short of
    // 2, so that clock is left alone; standing for 1 reaches its limit of 1, fires and returns to
    // 0.
    float keepMoving = 1.5f, keepStanding = 1;
    skills->TriggerType14And15(keepMoving, keepStanding);
    EXPECT_EQ(moving->useCount, 0);
    EXPECT_FLOAT_EQ(keepMoving, 1.5f);
    EXPECT_EQ(standing->useCount, 1);
    EXPECT_FLOAT_EQ(keepStanding, 0);
}

TEST_F(SkillTest, GroupQueriesSeeOrdinaryThenLoopSkillsButHasSkillOnlyOrdinary) {
    StartHero();
    UnitInstance* monster = units->Get(Monster());
    Skill(1800, 180).loopSkill = 1;
    Skill(1801, 181);
    skills->CreateLoopSkill(1800, monster->Guid);
    SkillInstance* plain = skills->SetOrAddSkillInstance(monster->Guid, 1801, 0);
    // HasSkill ignores loop skills, so it is false for group 180 although the group query below
    // finds that very instance. Code that needs both kinds has to use the query.
    EXPECT_FALSE(skills->HasSkill(monster->Guid, 180));
    EXPECT_TRUE(skills->HasSkill(monster->Guid, 181));
    EXPECT_EQ(skills->GetInstanceByGroupAndUnitGuid(181, monster->Guid), plain);
    ASSERT_NE(skills->GetInstanceByGroupAndUnitGuid(180, monster->Guid), nullptr);
    skills->DestroyInstanceByUnitId(monster->Guid);
    EXPECT_EQ(skills->GetInstanceByGroupAndUnitGuid(180, monster->Guid), nullptr);
    // Removing by unit has to clear ordinary and loop skills alike. A count of 0 shows that
    // neither kind is left, and the update after it runs on an empty manager.
    EXPECT_EQ(skills->InstanceCount(), 0u);
    skills->Tick(0.016f);
}

}  // namespace horde::battle::test
