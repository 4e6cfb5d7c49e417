/*
 * Checks one unit's own numbers and per-life state: size, hit points, attack, start direction,
 * turning, acceleration, damage cool-downs and collision shapes. The tests start a hero, create
 * units through the manager and take the record from mgr->Get, then usually call a single update
 * method directly instead of ticking the battle, so that one rule is seen alone. Config rows and
 * skills belong to the host and are edited in place. Whatever depends on the scene object needs
 * host.AnswerAll first.
 */
#include "battle/units/UnitInstance.h"

#include <gtest/gtest.h>

#include "UnitFixture.h"
#include "battle/units/BattleUtils.h"
#include "engine/physics/Collider.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;

TEST_F(UnitTest, HeroSideUnitsGrowWithTheHerosRangeAndOthersDoNot) {
    UnitInstance& hero = StartHero();
    // The rate is a percentage: 1 x (1 + 25 / 100) = 1.25 for the unit in group 1, while the one
    // in group 2 stays at 1. It is set before either unit is created.
    hero.curRangeAddRate = 25;
    UnitInstanceParam mine{.templateId = kBullet, .group = 1};
    UnitInstanceParam theirs{.templateId = kBullet, .group = 2};
    UnitHandle a = mgr->CreateInstance(mine), b = mgr->CreateInstance(theirs);
    host.AnswerAll();
    EXPECT_FLOAT_EQ(mgr->Get(a)->initSize, 1.25f);
    EXPECT_FLOAT_EQ(mgr->Get(a)->goScale.x, 1.25f);
    EXPECT_FLOAT_EQ(mgr->Get(b)->initSize, 1.0f);
}

TEST_F(UnitTest, HitPointsAndAttackFollowTheLevelAndThePassives) {
    StartHero();
    // The row and the level value are set before Create, because creation fills curHp from the
    // computed maximum.
    Row(kMonster, UnitType::Enemy, "Monster").hpAddition = 1.5f;
    host.levelHp = 41;  // 61.5 -> 62
    UnitHandle e = Create(kMonster);
    UnitInstance& u = *mgr->Get(e);
    EXPECT_EQ(u.GetMaxHp(), 62);
    EXPECT_EQ(u.curHp, 62);
    u.curHpLimitAdd = 3;
    // The flat 3 is added after the percentage; scaling it as well would give 64.5 x 1.5 = 96.75,
    // rounded up to 97.
    u.curHpLimitAddRate = 50;  // 3 + 61.5 * 1.5 = 95.25 -> 96
    EXPECT_EQ(u.GetMaxHp(), 96);
    EXPECT_EQ(u.curAttack, 5);  // level attack 5 x attackAddition 1
    u.curAttackAddRate = 10;
    u.curAttackAdd = 2;
    // curAttack is a stored field, so new rates need UpdateAttack to reach it, whereas GetMaxHp
    // showed its new value at once. Here 5 x 1.1 + 2 = 7.5, rounded up to 8.
    u.UpdateAttack();
    EXPECT_EQ(u.curAttack, 8);  // ceil(5 * 1.1 + 2)
    u.curHp = 90;
    u.AddHp(50);
    EXPECT_EQ(u.curHp, 96);  // capped
}

TEST_F(UnitTest, InitialDirectionFromTheCreatingSkill) {
    StartHero();
    auto skill = std::make_shared<SkillConfigInfo>();
    skill->targetType = 8;
    skill->effectParam2 = {5};
    skill->targetParam1 = {0};
    skill->targetParam2 = {2};
    host.skills[2000001] = skill;
    // A fan of five from 0 degrees, counter-signed: 72, 0, -72, -144, -216.
    for (int32_t index = 0; index < 5; ++index) {
        UnitInstanceParam p{.templateId = kBullet, .skillGuid = 2000001, .group = 1, .skillUnitIndex = index};
        UnitInstance& u = *mgr->Get(mgr->CreateInstance(p));
        u.CalculateNormalizedByTarget();
        // Five shots share the circle, 360 / 5 = 72 degrees apart: index 0 gives 72 x 1 = 72 and
        // index 4 gives 72 x -3 = -216.
        Vector2 want = BattleUtils::CalculateActionNormalized(72.0f * static_cast<float>(1 - index));
        EXPECT_NEAR(u.normalized.x, want.x, 1e-6f) << index;
        EXPECT_NEAR(u.normalized.y, want.y, 1e-6f) << index;
    }
    // Nearest opponent with none registered yet: the hero's facing.
    skill->targetType = 1;
    host.forward = {0, -1};
    // The host holds the same shared skill object, so the targetType changed above reaches this
    // shot without a new entry in host.skills.
    UnitInstanceParam p{.templateId = kBullet, .skillGuid = 2000001, .group = 1};
    UnitInstance& shot = *mgr->Get(mgr->CreateInstance(p));
    shot.CalculateNormalizedByTarget();
    EXPECT_EQ(shot.normalized, (Vector2{0, -1}));
    // Seen from the origin the monsters are 5 and 10 away, so the first one wins and the direction
    // is (3 / 5, 4 / 5).
    Create(kMonster, {3, 4});
    Create(kMonster, {-6, 8});
    shot.CalculateNormalizedByTarget();
    EXPECT_NEAR(shot.normalized.x, 0.6f, 1e-6f);
    EXPECT_NEAR(shot.normalized.y, 0.8f, 1e-6f);
}

TEST_F(UnitTest, ActionTypeElevenTurnsBackExactlyOnce) {
    StartHero();
    UnitConfigInfo& row = Row(kBullet, UnitType::Bullet, "Bullet");
    row.actionType = 11;
    row.actionParam1 = 1;
    // The distance at which the unit reverses: 1.9 still keeps (1, 0), exactly 2.0 already turns
    // it.
    row.actionParam2 = 2;
    UnitInstance& u = *mgr->Get(Create(kBullet));
    u.CalculateMoveDependentData();
    EXPECT_EQ(u.normalized, (Vector2{1, 0}));
    struct Step { float distance; Vector2 dir; bool turned; };
    for (auto [distance, dir, turned] : std::initializer_list<Step>{
             {1.9f, {1, 0}, false}, {2.0f, {-1, 0}, true}, {2.5f, {-1, 0}, true}, {4, {-1, 0}, true}}) {
        u.curMoveDistance = distance;
        // Once turned, later calls past the distance must leave the direction alone; a second
        // reversal would bring back (1, 0).
        u.UpdateMoveForward();
        EXPECT_EQ(u.normalized, dir) << distance;
        EXPECT_EQ(u.IsChangeDirection, turned) << distance;
    }
}

TEST_F(UnitTest, AccelerationRisesInItsWindowThenRestartsEachFrame) {
    StartHero();
    UnitConfigInfo& row = Row(kBullet, UnitType::Bullet, "Bullet");
    row.accelerationStartTime = 0.5f;
    row.accelerationEndTime = 1.0f;
    row.acceleration = 2;
    row.speed = 3;
    UnitInstance& u = *mgr->Get(Create(kBullet));
    const float dt = 0.25f;
    // accelerationTime before each step: 0, .25, .5, .75, 1.0, 1.25
    for (float want : {0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f}) {
        // A step inside the window adds 2 x 0.25 = 0.5. From time 1.0 on, the speed is put back to
        // 0 and stepped once in each call, so it stays at 0.5 instead of growing.
        u.UpdateAccelerationSpeed(dt);
        EXPECT_FLOAT_EQ(u.accelerationSpeed, want);
    }
    EXPECT_FLOAT_EQ(u.GetRealSpeed(), 3.5f);
    // The time stands at 1.5 here. With looping on, it restarts at 0 as well, and the call below
    // adds one dt to it.
    row.isLoopAcceleration = true;
    u.UpdateAccelerationSpeed(dt);  // past the end: back to 0, before the start: no step
    EXPECT_FLOAT_EQ(u.accelerationSpeed, 0.0f);
    EXPECT_FLOAT_EQ(u.accelerationTime, dt);
}

TEST_F(UnitTest, ResetClearsOneLifeAndAMissingRowIsReported) {
    StartHero();
    UnitInstance& u = *mgr->Get(Create(kMonster));
    u.isDeath = true;
    u.cellGridIndex = 12;
    u.damageIntervalDic.Set(1000009, 0.3f);
    u.normalized = {1, 0};
    // Records are reused through the pools, so marks of the old life must go, or the next unit
    // would start dead or with cool-downs it never earned.
    u.ResetData();
    EXPECT_FALSE(u.isDeath);
    EXPECT_EQ(u.cellGridIndex, -1);
    EXPECT_TRUE(u.damageIntervalDic.empty());
    EXPECT_EQ(u.normalized, (Vector2{}));
    UnitInstanceParam p{.templateId = 424242};
    EXPECT_FALSE(u.InitInstance(p, 77));
    EXPECT_TRUE(log.ContainsSubstring("Entity表未找到 id = 424242 的配置"));
}

TEST_F(UnitTest, DamageCoolDownsRunOutAndLeave) {
    StartHero();
    UnitInstance& u = *mgr->Get(Create(kMonster));
    u.damageIntervalDic.Set(1, 0.5f);
    u.damageIntervalDic.Set(2, 0.1f);
    u.damageIntervalDic.Set(3, 0.3f);
    // Taking off 0.2 brings key 2 below zero and removes it; key 3, set after it, must still be
    // counted down in the same pass.
    u.UpdateDamageInterval(0.2f);
    ASSERT_EQ(u.damageIntervalDic.size(), 2u);
    EXPECT_FLOAT_EQ(*u.damageIntervalDic.Find(1), 0.3f);
    EXPECT_FLOAT_EQ(*u.damageIntervalDic.Find(3), 0.1f);
}

TEST_F(UnitTest, CollisionShapesAreReadOnceAndTakenOffTheObject) {
    host.prefabJson = R"({"components": [{"type": "BoxCollider2D", "props": {"offset": [0.5, -1], "size": [2, 3]}}]})";
    StartHero();
    UnitInstance& u = *mgr->Get(Create(kMonster));
    host.AnswerAll();
    world.Step(0.02f);
    EXPECT_EQ(u.colliderOffset, (engine::Vector2{0.5f, -1}));
    EXPECT_EQ(u.boxColliderSize, (engine::Vector2{2, 3}));
    EXPECT_EQ(u.UnitSceneObject->GetComponent<engine::BoxCollider2D>(), nullptr);
    u.goScale = {2, 2, 2};
    EXPECT_FLOAT_EQ(u.GetOverSize(), 8.0f);  // max(2 + 0.5, 3 + 1) x scale
    // A circle radius above zero is used in place of the box, although the box size is still
    // stored. The offset counts by magnitude, so -1 enters as 1.
    u.circleColliderRadius = 0.5f;
    EXPECT_FLOAT_EQ(u.GetOverSize(), 4.0f);  // (2 x 0.5 + max(0.5, 1)) x scale
}

}  // namespace
}  // namespace horde::battle::test
