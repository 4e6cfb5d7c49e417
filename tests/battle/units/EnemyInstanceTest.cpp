// Monsters over the stand-in battle: knock-back and stagger timing, the hit timeline, death's
// consequences, and that a recycled monster starts its next life clean.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "UnitFixture.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;

// Records what a dying unit reports to its host, so that a test can count calls and compare
// arguments. The level config and the fragment stay empty until a test sets them, so a test that
// sets neither runs with no level config and no burst to place.
class RecordingHost : public FakeHost {
public:
    void AddKillMonsterCount() override { ++kills; }
    void BossDeath(int32_t templateId) override { bossDeaths.push_back(templateId); }
    void AddReward(int32_t type, int32_t id, int32_t amount) override { rewards.push_back({type, id, amount}); }
    ConfigRef<LevelBaseConfigInfo> LevelConfig() const override { return level; }
    FramesAnimation* TakeDeathFragment() override {
        ++fragmentsTaken;
        return fragment;
    }
    FramesAnimation* fragment = nullptr;
    int fragmentsTaken = 0;
    int kills = 0;
    std::vector<int32_t> bossDeaths;
    std::vector<std::array<int32_t, 3>> rewards;
    ConfigRef<LevelBaseConfigInfo> level;
};

// Runs the monsters over the recording host instead of the base fixture's. The rows are shared
// between the two hosts, so a test that edits a row through one changes it for both; the tests
// make such edits before they create the monster.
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
        // Set straight on the unit in place of a hit. The expected counts are 1 frame for 0.08, 2
        // for 0.16, 3 for 0.2 (2.5 rounded up), 7 for 0.5 (6.25) and 13 for 1.0 (12.5), so 40
        // ticks leave room to see the push end.
        u.curRepel = repel;
        int frames = 0;
        for (int k = 0; k < 40; ++k) {
            mgr->TickEnemy(1.0f / 60);
            if (e.isBreakMove) ++frames;
        }
        // The subtracted 1e-4 keeps a quotient that lands a hair above a whole number from being
        // rounded up to one frame more.
        EXPECT_EQ(frames, static_cast<int>(std::ceil(repel / 0.08f - 1e-4f))) << repel;
        EXPECT_GT(u.goPosition.x, 3) << "pushed away from the hero at the origin";
        mgr->DestroyUnit(e.w.unit);
        mgr->ReleasePending();
    }
}

TEST_F(EnemyTest, StiffnessFreezesOwnMovementForItsSeconds) {
    EnemyInstance& e = Monster({3, 0});
    UnitInstance& u = *mgr->Get(e.w.unit);
    // Twenty ticks cover 1 s, twice the 0.5 s of stiffness, so a monster that stayed stiff too
    // long would push the count past 10.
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
    // The monster has already counted, paid and dropped, yet its handle still resolves: the unit
    // is only released once its flash has played out.
    ASSERT_NE(mgr->Get(h), nullptr);
    // Half-speed flash for the dead, released at 8/30 s.
    int frames = 0;
    // At 60 ticks a second 8/30 s is 16 frames. The cap of 100 turns a monster that is never
    // released into a failed count, not an endless loop.
    while (mgr->Get(h) && frames < 100) {
        mgr->TickEnemy(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(frames, 16);
}

TEST_F(EnemyTest, ADeathBurstsItsFragmentsWhereTheMonsterFellAtTheEndOfTheTimeline) {
    engine::GameObject* burstObject = world.CreateGameObject("fragments");
    // Parked far away, so that the position check at the end can pass only if the death moved the
    // burst to the monster.
    burstObject->transform()->SetPosition({99999, 99999, 0});
    rec.fragment = burstObject->AddComponent<FramesAnimation>();
    EnemyInstance& e = Monster({3, -1});
    mgr->TickEnemy(0);
    EXPECT_EQ(rec.fragmentsTaken, 0);  // nothing is held while the monster lives
    UnitHandle h = e.w.unit;
    mgr->Get(h)->curHp = 0;
    e.EnemyHurt(*mgr, 5);
    for (int i = 0; i < 30 && mgr->Get(h); ++i) mgr->TickEnemy(1.0f / 60);
    ASSERT_EQ(mgr->Get(h), nullptr);
    EXPECT_EQ(rec.fragmentsTaken, 1);
    EXPECT_EQ(rec.fragment->status, anim_status::running);
    EXPECT_FALSE(rec.fragment->loop);
    const engine::Vector3 at = burstObject->transform()->position();
    EXPECT_NEAR(at.x, mgr->GetPlayerPosition().x + 3, 0.5f);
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
    // The false passed to KillAllEnemy only keeps the kill out of the count; the reward and the
    // drop come as with any other death. The amount is not compared, as no level config with a
    // coin range is set here.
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
    // The flag travels with the drop because items treat it differently: a boss drop flies to the
    // hero after 1 s and still moves once the battle is over.
    EXPECT_TRUE(mgr->Get(mgr->GetItemInstanceList()[0])->unitInstanceParam.isBossDrop);
}

TEST_F(EnemyTest, PenetrateThreeDiesAtTheFourth) {
    const_cast<UnitConfigInfo&>(*rec.rows[kMonster]).penetrate = 3;
    EnemyInstance& e = Monster({2, 2});
    UnitInstance& u = *mgr->Get(e.w.unit);
    // The limit is the number of passes survived: a count equal to penetrate (3) leaves the
    // monster alive and only a greater one (4) kills it. Health is left alone, so the count alone
    // decides.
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
    // Just over 1/30 s carries the hit timeline beyond its opening step, where the fill is still
    // 0, so there is a nonzero fill for the recycling to clear.
    mgr->TickEnemy(1.0f / 30 + 0.001f);
    EXPECT_TRUE(e.isHurt);
    EXPECT_GT(e.fillPhase, 0);
    e.EnemyFrozen();
    u.curRepel = 1;
    u.curStiffness = 1;
    // Destroyed in the middle of a hit, frozen, pushed and stiff. Each of these has to be wiped
    // before the wrapper is used again, or the next monster would start tinted, stuck or sliding.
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
    // Half a second at speed 2 is about 1 unit of travel, so passing 4.5 proves the chase without
    // fixing the exact distance.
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
    // The agent's wished velocity is speed x frame time x 4, here 2 / 60 x 4 = 0.133; a crowd step
    // of 0.25 s turns that back into 2 / 60 a frame, about 2 units over the 60 frames.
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

// One call to Drive does two things: it hands out the agent's place in the crowd, (2, 3), and sets
// its wished velocity. Speed 2 x 0.02 s x 4 gives 0.16 along the direction (0, 1); the 1e-4
// tolerance leaves room for the jitter.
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
    // Both drive the same crowd agent, so the twin overwrites the velocity the first one set; an
    // exact match shows that the jitter follows from the id given to Reset.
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

// The hit flash, squash, freeze tint and animations, through the monster's renderer, the tween
// engine and its skeleton.
#include "engine/anim/AnimComponentTypes.h"

namespace horde::battle::test {
namespace {

// The last key of each animation sets its length: run 0.4 s, skill1 0.5 s, skill2 2 s, die 0.6 s.
// The frame counts in the tests below are chosen around these, so change both together.
constexpr const char* kSkeletalMonster = R"({"components": [
  {"type": "SkeletonAnimation", "props": {"skeleton": {
     "bones": [ { "name": "root" } ],
     "animations": {
       "run": { "bones": { "root": { "rotate": [ { "time": 0, "value": 0 }, { "time": 0.4, "value": 10 } ] } } },
       "skill1": { "bones": { "root": { "rotate": [ { "time": 0, "value": 0 }, { "time": 0.5, "value": 20 } ] } } },
       "skill2": { "bones": { "root": { "rotate": [ { "time": 0, "value": 0 }, { "time": 2, "value": 20 } ] } } },
       "die": { "bones": { "root": { "rotate": [ { "time": 0, "value": 0 }, { "time": 0.6, "value": 90 } ] } } } } } }},
  {"type": "MeshRenderer", "props": {"material": {"floats": {"_FillPhase": 0, "_Alpha": 1}}}}]})";

class EnemyLookTest : public EnemyTest {
protected:
    void SetUp() override {
        engine::RegisterAnimComponentTypes();
        EnemyTest::SetUp();
        // Set after the base set-up, so the hero keeps the ordinary prefab and only what is
        // created from here on gets the skeleton.
        rec.prefabJson = kSkeletalMonster;
    }
    // One frame as the engine runs it: units, then skeletons, then tweens.
    void Frame(EnemyInstance& e, float dt) {
        mgr->TickEnemy(dt);
        if (engine::SkeletonAnimation* s = e.skeleton.Get()) s->state()->Update(dt);
        world.tweens().Tick(dt, dt);
    }
    std::string Playing(EnemyInstance& e) {
        engine::SkeletonAnimation* s = e.skeleton.Get();
        engine::TrackEntry* t = s ? s->state()->GetCurrent(0) : nullptr;
        return t ? t->animation().name : "";
    }
};

TEST_F(EnemyLookTest, AHitFlashesTheMaterialAndSquashesTheObjectThroughTweens) {
    EnemyInstance& e = Monster({2, 2});  // right of the hero: faces left, negative x scale
    ASSERT_NE(e.rendererAnim.Get(), nullptr);
    ASSERT_NE(e.skeleton.Get(), nullptr);
    EXPECT_EQ(e.rendererAnim->sortingOrder, 7);
    UnitInstance& u = *mgr->Get(e.w.unit);
    engine::Transform* t = u.UnitSceneObject->transform();
    const float s = u.initSize;
    u.curHp = 5;
    e.EnemyHurt(*mgr, 1);
    std::vector<float> flashes;
    float maxY = 0, minAbsX = 10;
    // Steps of 1/240 s are fine enough to catch each flash value. At least 70 frames run even when
    // the hit is over sooner, so that the squash tween can settle; 80 is the limit.
    for (int i = 0; i < 80 && (e.isHurt || i < 70); ++i) {
        Frame(e, 1.0f / 240);
        float f = e.rendererAnim->GetFloat("_FillPhase");
        if (flashes.empty() || flashes.back() != f) flashes.push_back(f);
        maxY = std::max(maxY, t->localScale().y);
        minAbsX = std::min(minAbsX, std::fabs(t->localScale().x));
        EXPECT_LT(t->localScale().x, 0) << i;  // the squash keeps the facing
    }
    EXPECT_EQ(flashes, (std::vector<float>{0, 1, 0.85f, 0.75f, 0.45f, 0.25f, 0}));
    EXPECT_NEAR(maxY, 1.297f * s, 0.01f);
    EXPECT_NEAR(minAbsX, 0.8f * s, 0.01f);
    EXPECT_FALSE(e.isHurt);
    EXPECT_FLOAT_EQ(t->localScale().x, -s);
    EXPECT_FLOAT_EQ(t->localScale().y, s);
    // The other monsters of the template keep their own material.
    EXPECT_NE(e.rendererAnim->sharedMaterial(), nullptr);
}

TEST_F(EnemyLookTest, TheFreezeTintColoursOnlyThisMonster) {
    EnemyInstance& a = Monster({2, 2});
    EnemyInstance& b = Monster({-2, 2});
    a.EnemyFrozen();
    EXPECT_EQ(a.rendererAnim->GetColor("_MainColor"), (engine::Color{0.2509804f, 0.6509804f, 0.9882353f, 1}));
    // Both monsters come from one template, so a tint written to a shared material would show here
    // too.
    EXPECT_EQ(b.rendererAnim->GetColor("_MainColor"), (engine::Color{1, 1, 1, 1}));
    a.EnemyUnfreeze();
    EXPECT_EQ(a.rendererAnim->GetColor("_MainColor"), (engine::Color{1, 1, 1, 1}));
    // A flip-book monster's frames stop while it is frozen.
    FramesAnimation* fa = mgr->Get(b.w.unit)->UnitSceneObject->AddComponent<FramesAnimation>();
    // Attached by hand, as the prefab has no flip-book. Freezing pauses it through this pointer,
    // and it must be running first for unfreezing to have something to continue.
    b.FA1 = fa;
    fa->AnimPlay(true, 0, 0);
    b.EnemyFrozen();
    EXPECT_EQ(fa->status, anim_status::pause);
    b.EnemyUnfreeze();
    EXPECT_EQ(fa->status, anim_status::running);
}

TEST_F(EnemyLookTest, RunLoopsASkillAnimationStandsTheMonsterThenRunsAgain) {
    EnemyInstance& e = Monster({2, 2});
    EXPECT_EQ(Playing(e), "run");
    e.ChangeStatus(*mgr, UnitInstanceState::Skill, 1);
    EXPECT_EQ(Playing(e), "skill1");
    EXPECT_TRUE(e.agent.isPaused);
    EXPECT_EQ(e.curUnitState, UnitInstanceState::Skill);
    for (int i = 0; i < 35; ++i) Frame(e, 1.0f / 60);  // past its 0.5 s
    EXPECT_EQ(e.curUnitState, UnitInstanceState::Run);
    EXPECT_EQ(Playing(e), "run");
    EXPECT_FALSE(e.agent.isPaused);
    // A missing animation finishes the step at once.
    e.ChangeStatus(*mgr, UnitInstanceState::Skill, 9);
    EXPECT_EQ(e.curUnitState, UnitInstanceState::Run);
}

// With a skeleton a boss outlasts the 16 frames of a plain death: die takes 0.6 s (36 frames),
// then the alpha falls over the following frames, and only after the fade is the unit released.
// The three loops sample the end of die, the middle of the fade and the release.
TEST_F(EnemyLookTest, ABossWithASkeletonDiesThenFadesThenGoes) {
    EnemyInstance& boss = Monster({1, 1}, static_cast<int32_t>(MonsterType::Boss));
    UnitHandle h = boss.w.unit;
    mgr->Get(h)->curHp = 0;
    boss.EnemyHurt(*mgr, 1);
    EXPECT_EQ(Playing(boss), "die");
    for (int i = 0; i < 36; ++i) Frame(boss, 1.0f / 60);  // 0.6 s: the timeline is over, "die" just ends
    ASSERT_NE(mgr->Get(h), nullptr);
    float alpha = boss.rendererAnim->GetFloat("_Alpha");
    EXPECT_GT(alpha, 0.5f);
    for (int i = 0; i < 15; ++i) Frame(boss, 1.0f / 60);
    ASSERT_NE(mgr->Get(h), nullptr);
    EXPECT_LT(boss.rendererAnim->GetFloat("_Alpha"), alpha);
    for (int i = 0; i < 30 && mgr->Get(h); ++i) Frame(boss, 1.0f / 60);
    EXPECT_EQ(mgr->Get(h), nullptr);
}

TEST_F(EnemyLookTest, RecyclingKillsTweensAndDropsHandlersOfTheLastLife) {
    EnemyInstance& e = Monster({2, 2});
    UnitInstance& u = *mgr->Get(e.w.unit);
    u.curHp = 5;
    e.ChangeStatus(*mgr, UnitInstanceState::Skill, 1);  // its completion would run the monster again
    e.EnemyHurt(*mgr, 1);
    for (int i = 0; i < 10; ++i) Frame(e, 1.0f / 60);  // flashing, a squash tween running
    EXPECT_GT(world.tweens().Count(), 0u);
    e.EnemyFrozen();
    mgr->DestroyUnit(e.w.unit);
    mgr->ReleasePending();
    EXPECT_EQ(world.tweens().Count(), 0u);

    EnemyInstance& again = Monster({-2, -2});
    ASSERT_EQ(&again, &e);
    EXPECT_EQ(again.rendererAnim->GetFloat("_FillPhase"), 0);
    EXPECT_EQ(again.rendererAnim->GetColor("_MainColor"), (engine::Color{1, 1, 1, 1}));
    again.ChangeStatus(*mgr, UnitInstanceState::Skill, 2);  // 2 s long
    // 40 frames are 0.67 s: beyond skill1's 0.5 s but well inside skill2's 2 s, so a handler left
    // from the last life would show by putting the monster back to Run.
    for (int i = 0; i < 40; ++i) Frame(again, 1.0f / 60);  // past where the old skill1 would end
    EXPECT_EQ(again.curUnitState, UnitInstanceState::Skill);
    EXPECT_EQ(Playing(again), "skill2");
    // The pool is empty while the one wrapper is in use; had it been put back twice, a second
    // entry would remain.
    EXPECT_EQ(mgr->EnemyPoolSize(kMonster), 0u);
}

}  // namespace
}  // namespace horde::battle::test
