/*
 * Follows a blow from contact to its effect on hit points. A collision works out the damage from
 * attack, factor and defence, skills and kill lines may raise it, and ReduceHp then lets immunity,
 * fatal-blow skills and shields act before hit points are lost. The host records the triggers,
 * shown numbers and statistics, so the tests can check their order and count as well as the
 * result. The last tests send pairs through the collision passes, where the first contact and a
 * lasting one are treated differently.
 */
#include <gtest/gtest.h>

#include <climits>

#include "CollisionFixture.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;

// A monster's contact blow on the hero through defence, the floor and the clamp at 0.
TEST_F(CollisionTest, ContactDamageGoesThroughDefenceAndTheMinimumRate) {
    // The blow is attack x factor less the defence, but at least the minimum rate's share of the
    // attack and in no case below 0.
    struct Case {
        float factor;
        int32_t attack;
        int32_t defence;
        float addDefenceRate;
        float minRate;
        int32_t lost;
    };
    for (auto [factor, attack, defence, addDefenceRate, minRate, lost] : std::initializer_list<Case>{
             {1.5f, 10, 5, 0, 0.1f, 10},      // 15 - 5
             {1, 10, 5, 50, 0.1f, 1},         // defence floor(5 + 50% of 10) = 10: the floor, 1
             {1, 10, 20, 0, 0.1f, 1},         // the floor: 0.1 x 10
             {1, 10, 3, 0, 0.25f, 7},         // 10 - 3 beats the floor 2.5
             {1, 10, 20, 0, 0, 0},            // defence above the attack: 0, not a heal of 10
             {1, 10, 20, 0, -0.5f, 0},        // a negative floor is no heal either
             {2, INT_MAX, 0, 0, 0.1f, INT_MAX},  // no overflow: the blow saturates
         }) {
        // A new manager drops the units of the row before. The host is shared, so its rates and
        // rows have to be set again each time.
        mgr = std::make_unique<UnitManager>(host);
        host.minDamageRate = minRate;
        RowOf(kCMonster).collisionDamage = {factor, 3};
        RowOf(kCHero).defence = defence;
        UnitInstance& hero = Hero({0, 0});
        hero.curAddDefenceRate = addDefenceRate;
        UnitInstance& monster = Make(kCMonster, {0.5f, 0}, kGroupOther);
        // Set after the monster is made, so it replaces the attack that its row and level gave.
        monster.curAttack = attack;
        // Full-range hit points leave room for the saturated blow, which takes the hero down to
        // exactly 0.
        int32_t before = hero.curHp = INT_MAX;
        monster.CollisionWithDamage(hero);
        // Subtracted in 64 bits, because in 32 bits the difference could overflow if hit points
        // ever fell below 0.
        EXPECT_EQ(static_cast<int64_t>(before) - hero.curHp, lost) << factor << " " << attack << " " << defence;
    }
}

TEST_F(CollisionTest, ContactDamageNeedsTheTargetTypeAndWaitsOutTheInterval) {
    RowOf(kCMonster).damageInterval = 0.4f;
    RowOf(kCMonster).attackType = 0;  // keeps the attack the test sets
    UnitInstance& hero = Hero({0, 0});
    hero.curHp = 1000;
    UnitInstance& monster = Make(kCMonster, {0.5f, 0}, kGroupOther);
    monster.curAttack = 10;
    UnitInstance& other = Make(kCMonster, {3, 3}, kGroupOther);
    monster.CollisionWithDamage(other);  // the row hurts players only
    // Still at full hit points, so nothing landed on a unit of the wrong type.
    EXPECT_EQ(other.curHp, other.GetMaxHp());

    // One second of contact at 60 frames a second: hit at once, then each time the interval ran out.
    std::vector<int> hitFrames;
    // An interval of 0.4 s is 24 frames, so hits fall near frames 0, 24 and 48. A fourth would
    // come at about 72, after the loop has ended.
    for (int frame = 0; frame < 60; ++frame) {
        int32_t before = hero.curHp;
        mgr->Tick(1.0f / 60);
        if (hero.curHp != before) hitFrames.push_back(frame);
    }
    // The entry runs out after 24 or 25 steps of 1/60 s, as float rounding has it.
    ASSERT_EQ(hitFrames.size(), 3u);
    EXPECT_EQ(hitFrames[0], 0);
    for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(hitFrames[i] - hitFrames[i - 1] == 24 || hitFrames[i] - hitFrames[i - 1] == 25);
    EXPECT_EQ(hero.curHp, 1000 - 3 * 10);
    // The contact itself lasts through the whole second; only the damage waits for the interval.
    EXPECT_TRUE(mgr->Collisions().IsTouching(hero, monster.Guid));
}

TEST_F(CollisionTest, KillLineTurnsANearlyFatalBlowIntoAKill) {
    struct Case {
        float ownValue, ownRate, heroValue, heroRate;
        int32_t group;
        int32_t blow;
    };
    // Target at 100 of 100 hit points, a blow of 50 (50 left).
    for (auto [ownValue, ownRate, heroValue, heroRate, group, blow] : std::initializer_list<Case>{
             {0, 0, 0, 0, kGroupMy, 50},
             {50, 0, 0, 0, kGroupMy, 100},   // 50 left <= 50
             {49, 0, 0, 0, kGroupMy, 50},
             {0, 50, 0, 0, kGroupMy, 100},   // 50 % left <= 50 %
             {0, 0, 60, 0, kGroupMy, 100},   // the hero's line counts for its side
             {0, 0, 0, 50, kGroupMy, 100},
             {0, 0, 60, 50, kGroupOther, 50},  // ... and only for its side
         }) {
        mgr = std::make_unique<UnitManager>(host);
        // Has to be set before the monster is made, since that is when it takes its hit points;
        // the assertion below confirms the 100.
        host.levelHp = 100;
        UnitInstance& hero = Hero({5, 5});
        hero.killLineValue = heroValue;
        hero.killLineRate = heroRate;
        UnitInstance& bullet = Make(kCMyBullet, {0, 0}, group);
        bullet.killLineValue = ownValue;
        bullet.killLineRate = ownRate;
        UnitInstance& target = Make(kCMonster, {0, 0}, kGroupOther);
        ASSERT_EQ(target.curHp, 100);
        // The call only returns the blow and takes nothing off. A kill is returned as all 100 hit
        // points the target has.
        EXPECT_EQ(bullet.CheckAddDamageSkill(target, 50), blow) << ownValue << " " << ownRate << " " << heroValue;
    }
    // Before the hero has arrived its side's units use their own line.
    mgr = std::make_unique<UnitManager>(host);
    UnitInstance& bullet = Make(kCMyBullet, {0, 0}, kGroupMy);
    bullet.killLineValue = 50;
    UnitInstance& target = Make(kCMonster, {0, 0}, kGroupOther);
    ASSERT_EQ(mgr->PlayerUnitInstance(), nullptr);
    EXPECT_EQ(bullet.CheckAddDamageSkill(target, 50), 100);
    // 40 would leave 60, which is above the line of 50, so the blow stays as it is.
    EXPECT_EQ(bullet.CheckAddDamageSkill(target, 40), 40);
}

TEST_F(CollisionTest, BonusSkillsCountOnceForTheHeroAndAddTheHerosForItsBullets) {
    UnitInstance& hero = Hero({5, 5});
    UnitInstance& monster = Make(kCMonster, {0, 0}, kGroupOther);
    // The hero's bonus lists types 1 and 2, so it counts for this monster.
    monster.unitInstanceParam.monsterType = 1;
    host.skills.Give(hero.Guid, {.effectType = 34, .effectParam1 = {1, 2}, .effectParam2 = {50}});
    // Hit-point-ratio bonus: +20 % while the target is at 50 % or more.
    UnitInstance& bullet = Make(kCMyBullet, {0, 0}, kGroupMy);
    host.skills.Give(bullet.Guid, {.effectType = 33, .effectParam1 = {50}, .effectParam2 = {1}, .effectParam3 = {20}});
    EXPECT_EQ(hero.CheckAddDamageSkill(monster, 10), 15);    // not 20: the hero's skills once
    // The percentages are added and then applied: 10 x (1 + 0.2 + 0.5) = 17. Applied in turn they
    // would make 18.
    EXPECT_EQ(bullet.CheckAddDamageSkill(monster, 10), 17);  // own 20 % and the hero's 50 %
    // One point under half, so the bullet's own 20 % falls away and the hero's 50 % stays.
    monster.curHp = monster.GetMaxHp() / 2 - 1;
    EXPECT_EQ(bullet.CheckAddDamageSkill(monster, 10), 15);
    // A negative bonus below -100 % is no heal.
    host.skills.Give(hero.Guid, {.effectType = 34, .effectParam1 = {1}, .effectParam2 = {-300}});
    // 50 - 300 = -250 %, which would turn the blow of 10 into -15; it stops at 0.
    EXPECT_EQ(hero.CheckAddDamageSkill(monster, 10), 0);
}

TEST_F(CollisionTest, ShieldsAbsorbInKeyOrderAndBreak) {
    struct Case {
        int32_t blow;
        int32_t hpLost;
        int32_t shieldLeft;
        bool broke;
    };
    for (auto [blow, hpLost, shieldLeft, broke] : std::initializer_list<Case>{
             {3, 0, 7, false},
             {10, 0, 0, true},   // exactly the total: shields gone, hit points untouched
             {15, 5, 0, true},
             {0, 0, 10, false},
         }) {
        mgr = std::make_unique<UnitManager>(host);
        // The record belongs to the host and outlives the manager, so it is cleared for the counts
        // below.
        host.skills.calls.clear();
        UnitInstance& hero = Hero();
        int32_t hp = hero.curHp = 100;
        // Group 2 is added before group 1, so taking from the lower key first cannot be mistaken
        // for taking from the oldest. 5.9 counts as 5, which makes the total 10.
        hero.AddShield(2, 5.9f);  // floored
        hero.AddShield(1, 5);
        ASSERT_EQ(hero.GetTotalShield(), 10);
        hero.ReduceHp(blow);
        EXPECT_EQ(hp - hero.curHp, hpLost) << blow;
        EXPECT_EQ(hero.GetTotalShield(), shieldLeft) << blow;
        // Fires when the last shield point goes, so neither a part of the shield nor a zero blow
        // sets it off.
        EXPECT_EQ(host.skills.Count("T12"), broke ? 1 : 0) << blow;
        EXPECT_EQ(host.skills.Count("T6"), 1) << blow;  // a zero blow is still a hit
    }
    // The lower group absorbs first.
    UnitInstance& hero = *mgr->PlayerUnitInstance();
    // The hero of the last row still has 5 in each group. The values of 2 and 5 below therefore
    // show that adding to a group again does not sum, which would have left 7 and 10.
    hero.AddShield(2, 5);
    hero.AddShield(1, 5);
    hero.ReduceHp(3);
    EXPECT_EQ(*hero.curShieldDic.Find(1), 2);
    EXPECT_EQ(*hero.curShieldDic.Find(2), 5);
    // Takes away the 2 left in group 1 and leaves group 2 alone.
    hero.DieRemoveShield(1);
    EXPECT_EQ(hero.GetTotalShield(), 5);
    EXPECT_GT(host.hpBarRefresh, 0);
}

TEST_F(CollisionTest, NegativeBlowsNeitherHealNorGrowShields) {
    UnitInstance& hero = Hero();
    hero.curHp = 50;
    hero.AddShield(1, 5);
    hero.ReduceHp(-20);
    EXPECT_EQ(hero.curHp, 50);
    EXPECT_EQ(hero.GetTotalShield(), 5);
    // It still counts as a hit, just like a blow of zero.
    EXPECT_EQ(host.skills.Count("T6"), 1);
}

TEST_F(CollisionTest, ImmunityFrozenAndFatalBlowSkillsDecideWhetherABlowLands) {
    UnitInstance& hero = Hero();
    hero.curHp = 50;
    // Effect 17 is the ice and effect 28 the immunity; both are held when the blow comes.
    int32_t frozen = host.skills.Give(hero.Guid, {.effectType = 17});
    int32_t immune = host.skills.Give(hero.Guid, {.effectType = 28});
    hero.ReduceHp(10);
    EXPECT_TRUE(hero.isImmuneInjury);
    EXPECT_EQ(hero.curHp, 50);
    EXPECT_TRUE(host.skills.removed.count(frozen));  // the ice breaks before immunity is found
    // An immune hero is not hit at all: no hit trigger runs and no hurt is reported.
    EXPECT_EQ(host.skills.Count("T6"), 0);
    EXPECT_EQ(host.playerHurt, 0);

    // Takes the immunity away, so the next blow has to reset the flag that the first one set.
    host.skills.held.clear();
    (void)immune;
    // Makes the host answer that a fatal-blow skill has fired.
    host.skills.fire9 = true;
    hero.ReduceHp(60);
    EXPECT_FALSE(hero.isImmuneInjury);
    EXPECT_EQ(hero.curHp, 50);  // a fatal-blow skill fired: ignored
    // A blow equal to the hit points is already fatal; one less is not.
    EXPECT_TRUE(hero.IsFatalInjury(50));
    EXPECT_FALSE(hero.IsFatalInjury(49));
    host.skills.fire9 = false;
    hero.ReduceHp(60);
    EXPECT_EQ(hero.curHp, -10);  // below 0: the hero's update decides what that means
    EXPECT_EQ(host.playerHurt, 1);
}

TEST_F(CollisionTest, AnEnemyBroughtToZeroDiesAndShowsItsNumber) {
    Hero({5, 5});
    UnitInstance& monster = Make(kCMonster, {0, 0}, kGroupOther);
    monster.curHp = 10;
    monster.ReduceHp(4);
    EXPECT_FALSE(monster.isDeath);
    // Exactly the 6 that were left: reaching 0 is enough for an enemy to die.
    monster.ReduceHp(6);
    EXPECT_TRUE(monster.isDeath);
    EXPECT_EQ(host.shown, (std::vector<std::pair<int32_t, int32_t>>{{monster.Guid, 4}, {monster.Guid, 6}}));
    monster.ReduceHp(6);  // dead: nothing
    EXPECT_EQ(host.shown.size(), 2u);
}

TEST_F(CollisionTest, HitsRunTheirTriggersInOrderAndCountDistinctTargets) {
    UnitInstance& hero = Hero({5, 5});
    // Built by hand because the test needs the skill guid and the origin group, which the cooldown
    // call and the statistics are recorded under.
    UnitInstanceParam p{.templateId = kCMyBullet, .skillGuid = 777, .group = kGroupMy, .originSkillGroupId = 42};
    UnitInstance& bullet = *mgr->Get(mgr->CreateInstance(p));
    host.AnswerAll();
    bullet.curAttack = 10;
    int32_t counter = host.skills.Give(bullet.Guid, {.effectType = 30, .effectParam1 = {2}});
    UnitInstance& a = Make(kCMonster, {0, 0}, kGroupOther);
    UnitInstance& b = Make(kCMonster, {0, 0}, kGroupOther);
    // With no minimum and a defence of 100, the attack of 10 comes to 0.
    host.minDamageRate = 0;
    RowOf(kCMonster).defence = 100;  // a zero blow: the triggers still run
    bullet.CollisionWithDamage(a);
    // The attacker's triggers run before the target's. T7 reports the target's hit points, which
    // the zero blow leaves as they were.
    EXPECT_EQ(host.skills.calls, (std::vector<std::string>{"T8 " + std::to_string(bullet.Guid) + " " + std::to_string(a.Guid),
                                                           "T7 " + std::to_string(bullet.Guid) + " " + std::to_string(a.Guid) + " " +
                                                               std::to_string(a.curHp),
                                                           "T6 " + std::to_string(a.Guid), "T9 " + std::to_string(a.Guid) + " 0"}));
    EXPECT_FALSE(host.skills.removed.count(counter));
    // The counter asks for 2 different targets, so this second monster completes it: the skill is
    // removed and the cooldown call for 777 is made once.
    bullet.CollisionWithDamage(b);
    EXPECT_TRUE(host.skills.removed.count(counter));
    EXPECT_EQ(host.skills.Count("CD 777"), 1);
    EXPECT_EQ(host.damageDic[42], 0);
    RowOf(kCMonster).defence = 0;
    // The first hit on this monster left an interval entry, which would hold the second one back.
    bullet.damageIntervalDic.Clear();
    bullet.CollisionWithDamage(a);
    EXPECT_EQ(host.damageDic[42], 10);  // statistics of the origin group, hero's side only
    (void)hero;
}

TEST_F(CollisionTest, HitsSetKnockBackFromBothRows) {
    RowOf(kCMonster).stiffness = 0.5f;
    RowOf(kCMonster).repel = 2;
    RowOf(kCHero).stiffnessRate = 0.5f;
    RowOf(kCHero).repelRate = 1.5f;
    UnitInstance& hero = Hero();
    hero.curStiffness = 9;
    hero.curRepel = 9;
    UnitInstance& monster = Make(kCMonster, {0, 0}, kGroupOther);
    // The attacker's values are multiplied by the target's rates: 0.5 x 0.5 = 0.25 and 2 x 1.5 =
    // 3.
    monster.CollisionWithDamage(hero);
    EXPECT_EQ(hero.curStiffness, 0.25f);  // replaced, not added
    EXPECT_EQ(hero.curRepel, 3.0f);
}

// Enter rules through the pair events.
TEST_F(CollisionTest, PenetrationAndReboundCounts) {
    RowOf(kCMyBullet).penetrate = 0;
    UnitInstance& hero = Hero({5, 5});
    (void)hero;
    UnitInstance& bullet = Make(kCMyBullet, {0, 0}, kGroupMy);
    UnitInstance& enemyBullet = Make(kCOtherBullet, {0, 0}, kGroupOther);
    UnitInstance& item = Make(kCItem, {0, 0}, kGroupOther);
    CollisionPasses& passes = mgr->Collisions();
    passes.DealCollision(enemyBullet, bullet);
    passes.DealCollision(item, bullet);
    EXPECT_FALSE(bullet.isDeath);  // passes through bullets and items
    // Both contacts are counted although the limit is 0, so what spares the bullet is the kind of
    // unit it met and not the count.
    EXPECT_EQ(bullet.curPenetrateTime, 2);
    UnitInstance& monster = Make(kCMonster, {0, 0}, kGroupOther);
    passes.DealCollision(monster, bullet);
    EXPECT_TRUE(bullet.isDeath);
    EXPECT_EQ(monster.curHp, monster.GetMaxHp() - bullet.curAttack);  // its blow still lands

    RowOf(kCMyBullet).rebound = 2;
    // Lists the unit types a bullet bounces off; other types do not turn it.
    RowOf(kCMyBullet).reboundParam = {static_cast<int32_t>(UnitType::Enemy)};
    UnitInstance& bouncer = Make(kCMyBullet, {0, 0}, kGroupMy);
    bouncer.normalized = {0, 1};
    UnitInstance& m1 = Make(kCMonster, {0, 0}, kGroupOther);
    UnitInstance& m2 = Make(kCMonster, {0, 0}, kGroupOther);
    passes.DealCollision(m1, bouncer);
    EXPECT_EQ(bouncer.normalized, (Vector2{0, -1}));
    passes.DealCollision(m1, bouncer);  // stay: no new bounce
    EXPECT_EQ(bouncer.normalized, (Vector2{0, -1}));
    // A different monster is a new contact, so the direction turns again.
    passes.DealCollision(m2, bouncer);
    EXPECT_EQ(bouncer.normalized, (Vector2{0, 1}));
    // Two bounces reach the limit of 2 without going past it, so the bullet lives. A bounce is not
    // counted as a penetration as well.
    EXPECT_EQ(bouncer.curReboundTime, 2);
    EXPECT_EQ(bouncer.curPenetrateTime, 0);
    EXPECT_FALSE(bouncer.isDeath);
}

TEST_F(CollisionTest, InterceptionActsFromTheSecondFrameOfAContact) {
    RowOf(kCMyBullet).isIntercept = true;
    RowOf(kCOtherBullet).isInterceptOther = true;
    Hero({5, 5});
    UnitInstance& mine = Make(kCMyBullet, {0, 0}, kGroupMy);
    UnitInstance& theirs = Make(kCOtherBullet, {0, 0}, kGroupOther);
    CollisionPasses& passes = mgr->Collisions();
    // The first contact only records the pair, so nothing dies yet.
    passes.DealCollision(theirs, mine);
    EXPECT_FALSE(mine.isDeath);
    passes.DealCollision(theirs, mine);
    // The bullet whose row has isIntercept is used up, and the one whose row has isInterceptOther
    // flies on.
    EXPECT_TRUE(mine.isDeath);
    EXPECT_FALSE(theirs.isDeath);
}

}  // namespace
}  // namespace horde::battle::test
