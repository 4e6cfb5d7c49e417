// Monsters over the stand-in battle: knock-back and stagger timing, the hit timeline, death's
// consequences, and that a recycled monster starts its next life clean.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "UnitFixture.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;

class RecordingHost : public FakeHost {
public:
    void AddKillMonsterCount() override { ++kills; }
    void BossDeath(int32_t templateId) override { bossDeaths.push_back(templateId); }
    void AddReward(int32_t type, int32_t id, int32_t amount) override { rewards.push_back({type, id, amount}); }
    ConfigRef<LevelBaseConfigInfo> LevelConfig() const override { return level; }
    int kills = 0;
    std::vector<int32_t> bossDeaths;
    std::vector<std::array<int32_t, 3>> rewards;
    ConfigRef<LevelBaseConfigInfo> level;
};

class EnemyTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        // Rebuild the manager over the recording host, with the same rows.
        rec.world = &world;
        rec.rows = host.rows;
        rec.heroes = host.heroes;
        rec.poolRoot = host.poolRoot;
        rec.grid.Init(4.5f, 8, 2);
        mgr = std::make_unique<UnitManager>(rec);
        StartHeroRec();
    }
    // The manager (a base member) goes before the host it uses (a member of this class).
    void TearDown() override {
        mgr.reset();
        UnitTest::TearDown();
    }
    void StartHeroRec() {
        mgr->Init();
        rec.AnswerAll();
    }
    // A placed monster at `at` and its wrapper.
    EnemyInstance& Monster(Vector2 at, int32_t type = 0) {
        UnitHandle h = Create(kMonster, at, 2, type);
        rec.AnswerAll();
        mgr->TickEnemy(0);  // placement: state Run
        EnemyInstance* e = mgr->EnemyOf(h);
        EXPECT_NE(e, nullptr);
        return *e;
    }
    RecordingHost rec;
};

TEST_F(EnemyTest, KnockBackLastsCeilOfRepelOverEightHundredthsFrames) {
    for (float repel : {0.08f, 0.16f, 0.2f, 0.5f, 1.0f}) {
        EnemyInstance& e = Monster({3, 0});
        UnitInstance& u = *mgr->Get(e.w.unit);
        u.curRepel = repel;
        int frames = 0;
        for (int k = 0; k < 40; ++k) {
            mgr->TickEnemy(1.0f / 60);
            if (e.isBreakMove) ++frames;
        }
        EXPECT_EQ(frames, static_cast<int>(std::ceil(repel / 0.08f - 1e-4f))) << repel;
        EXPECT_GT(u.goPosition.x, 3) << "pushed away from the hero at the origin";
        mgr->DestroyUnit(e.w.unit);
        mgr->ReleasePending();
    }
}

TEST_F(EnemyTest, StiffnessFreezesOwnMovementForItsSeconds) {
    EnemyInstance& e = Monster({3, 0});
    UnitInstance& u = *mgr->Get(e.w.unit);
    u.curStiffness = 0.5f;
    const float dt = 0.05f;
    int frozen = 0;
    for (int k = 0; k < 20; ++k) {
        Vector2 before = u.goPosition;
        mgr->TickEnemy(dt);
        if (e.isBreakMove) {
            ++frozen;
            EXPECT_EQ(u.goPosition, before);
        }
    }
    EXPECT_EQ(frozen, 10);  // 0.5 s at 0.05 s a frame
}

TEST_F(EnemyTest, ADeathCountsOncePaysAndIsReleasedAfterTheTimeline) {
    UnitConfigInfo& row = const_cast<UnitConfigInfo&>(*rec.rows[kMonster]);
    row.dropItemEntity = {kItem, kItem};
    row.itemType = 2;
    row.itemId = 1002;
    row.itemNum = 1.5f;
    auto level = std::make_shared<LevelBaseConfigInfo>();
    level->dropCoinMin = 3;
    level->dropCoinMax = 4;  // [3, 4): always 3
    rec.level = level;
    EnemyInstance& e = Monster({2, 2});
    UnitHandle h = e.w.unit;
    mgr->Get(h)->curHp = 0;
    e.EnemyHurt(*mgr, 10);
    ASSERT_NE(mgr->Get(h), nullptr);
    EXPECT_EQ(e.curUnitState, UnitInstanceState::Die);
    e.EnemyHurt(*mgr, 10);  // already dead: nothing more
    EXPECT_EQ(rec.kills, 1);
    ASSERT_EQ(rec.rewards.size(), 1u);
    EXPECT_EQ(rec.rewards[0], (std::array<int32_t, 3>{2, 1002, 4}));  // floor(1.5 x 3)
    EXPECT_EQ(mgr->GetItemInstanceList().size(), 2u);
    ASSERT_NE(mgr->Get(h), nullptr);
    // Half-speed flash for the dead, released at 8/30 s.
    int frames = 0;
    while (mgr->Get(h) && frames < 100) {
        mgr->TickEnemy(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(frames, 16);
}

TEST_F(EnemyTest, KillAllUncountedStillDropsAndPays) {
    UnitConfigInfo& row = const_cast<UnitConfigInfo&>(*rec.rows[kMonster]);
    row.dropItemEntity = {kItem};
    row.itemType = 3;
    row.itemId = 7;
    row.itemNum = 2;
    Monster({2, 2});
    mgr->KillAllEnemy(false);
    mgr->TickEnemy(1.0f / 60);
    EXPECT_EQ(rec.kills, 0);
    EXPECT_EQ(rec.rewards.size(), 1u);
    EXPECT_EQ(mgr->GetItemInstanceList().size(), 1u);
}

TEST_F(EnemyTest, ABossReportsItsDeathAndItsDropsAreBossDrops) {
    const_cast<UnitConfigInfo&>(*rec.rows[kMonster]).dropItemEntity = {kItem};
    EnemyInstance& boss = Monster({1, 1}, static_cast<int32_t>(MonsterType::Boss));
    mgr->Get(boss.w.unit)->curHp = 0;
    boss.EnemyHurt(*mgr, 1);
    ASSERT_EQ(rec.bossDeaths.size(), 1u);
    EXPECT_EQ(rec.bossDeaths[0], kMonster);
    ASSERT_EQ(mgr->GetItemInstanceList().size(), 1u);
    EXPECT_TRUE(mgr->Get(mgr->GetItemInstanceList()[0])->unitInstanceParam.isBossDrop);
}

TEST_F(EnemyTest, PenetrateThreeDiesAtTheFourth) {
    const_cast<UnitConfigInfo&>(*rec.rows[kMonster]).penetrate = 3;
    EnemyInstance& e = Monster({2, 2});
    UnitInstance& u = *mgr->Get(e.w.unit);
    u.curPenetrateTime = 3;
    EXPECT_FALSE(e.CheckDeath(*mgr));
    u.curPenetrateTime = 4;
    EXPECT_TRUE(e.CheckDeath(*mgr));
}

TEST_F(EnemyTest, ARecycledMonsterCarriesNothingFromItsLastLife) {
    EnemyInstance& e = Monster({2, 2});
    UnitInstance& u = *mgr->Get(e.w.unit);
    u.curHp = 5;
    e.EnemyHurt(*mgr, 1);  // hit timeline running
    mgr->TickEnemy(1.0f / 30 + 0.001f);
    EXPECT_TRUE(e.isHurt);
    EXPECT_GT(e.fillPhase, 0);
    e.EnemyFrozen();
    u.curRepel = 1;
    u.curStiffness = 1;
    mgr->DestroyUnit(e.w.unit);
    mgr->ReleasePending();
    EnemyInstance& again = Monster({-2, -2});
    EXPECT_EQ(&again, &e);  // the pooled wrapper
    UnitInstance& u2 = *mgr->Get(again.w.unit);
    EXPECT_FALSE(again.isHurt);
    EXPECT_EQ(again.fillPhase, 0);
    EXPECT_EQ(again.hurtAnimTime, 0);
    EXPECT_FALSE(again.frozen);
    EXPECT_EQ(again.curUnitState, UnitInstanceState::Run);
    EXPECT_EQ(u2.curRepel, 0);
    EXPECT_EQ(u2.curStiffness, 0);
    EXPECT_FLOAT_EQ(std::fabs(u2.goScale.x), u2.initSize);
}

}  // namespace
}  // namespace horde::battle::test

namespace horde::battle::test {
namespace {

class CrowdHost : public RecordingHost {
public:
    engine::crowd::CrowdSimulator* Crowd() override { return &crowd; }
    engine::crowd::CrowdSimulator crowd;
};

TEST_F(EnemyTest, MonstersChaseTheHeroWithAndWithoutACrowd) {
    UnitConfigInfo& row = const_cast<UnitConfigInfo&>(*rec.rows[kMonster]);
    row.actionType = 1;
    row.speed = 2;
    EnemyInstance& e = Monster({5, 0});
    UnitInstance& u = *mgr->Get(e.w.unit);
    for (int k = 0; k < 30; ++k) mgr->TickEnemy(1.0f / 60);
    EXPECT_LT(u.goPosition.x, 5 - 0.5f);
    EXPECT_NEAR(u.goPosition.y, 0, 1e-3f);
    EXPECT_TRUE(u.IsFlip);  // right of the hero

    CrowdHost crowdHost;
    crowdHost.world = &world;
    crowdHost.rows = rec.rows;
    crowdHost.heroes = rec.heroes;
    crowdHost.poolRoot = rec.poolRoot;
    crowdHost.grid.Init(4.5f, 8, 2);
    crowdHost.crowd.SetTimeStep(0.25f);
    UnitManager crowdMgr(crowdHost);
    crowdMgr.Init();
    crowdHost.AnswerAll();
    UnitInstanceParam p{.templateId = kMonster, .group = 2, .appearPos = {5, 0, 0}};
    UnitHandle h = crowdMgr.CreateInstance(p);
    crowdHost.AnswerAll();
    for (int k = 0; k < 60; ++k) {
        crowdMgr.TickEnemy(1.0f / 60);
        crowdHost.crowd.Step();
    }
    ASSERT_NE(crowdMgr.Get(h), nullptr);
    EXPECT_LT(crowdMgr.Get(h)->goPosition.x, 5 - 0.5f);
    crowdMgr.UnInit();
}

}  // namespace
}  // namespace horde::battle::test

namespace horde::battle::test {
namespace {

TEST(GameAgentTest, DrivesAtSpeedTimesFrameTimeTimesFourPlusATinySeededJitter) {
    engine::crowd::CrowdSimulator crowd;
    GameAgent agent;
    agent.Reset(1000001);
    agent.sid = crowd.AddAgent({2, 3});
    Vector2 pos{};
    EXPECT_FALSE(agent.Drive(crowd, 0.02f, pos)) << "paused after a reset";
    agent.isPaused = false;
    agent.speed = 2;
    agent.normalized = {0, 1};
    ASSERT_TRUE(agent.Drive(crowd, 0.02f, pos));
    EXPECT_EQ(pos, (Vector2{2, 3}));
    EXPECT_FALSE(agent.isFirst);
    Vector2 v = crowd.GetAgentPrefVelocity(agent.sid);
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_NEAR(v.y, 0.16f, 1e-4f);
    // The same id replays the same jitter.
    GameAgent twin;
    twin.Reset(1000001);
    twin.sid = agent.sid;
    twin.isPaused = false;
    twin.speed = 2;
    twin.normalized = {0, 1};
    twin.Drive(crowd, 0.02f, pos);
    EXPECT_EQ(crowd.GetAgentPrefVelocity(agent.sid), v);
    // A deleted agent is not driven.
    crowd.DeleteAgent(agent.sid);
    EXPECT_FALSE(twin.Drive(crowd, 0.02f, pos));
}

}  // namespace
}  // namespace horde::battle::test
