/*
 * Drives a BattleManager in a hand-built scene and compares what it does with three records: the
 * frame steps pushed through the trace hook, the calls that reach the scripts, and the asset
 * requests that stay open until a test answers them. A typical test calls Start, which runs Init
 * and then clears the first two records, forces a state, steps the world and compares strings.
 * Tables of cases reuse one battle object, so such a loop calls UnInit at the end of a row before
 * the next Start. The BattleEntryTest cases discard that battle and go through the battle module
 * instead, to cover entering, resetting and leaving.
 */
#include "battle/BattleManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BattleManagerFixture.h"
#include "battle/BattleBindings.h"
#include "battle/states/BossBattleState.h"
#include "battle/states/OverBattleState.h"
#include "battle/states/PickBattleState.h"
#include "battle/units/UnitManager.h"

using namespace horde;
using namespace horde::battle;
using horde::battle::test::BattleManagerTest;
using horde::battle::UnitInstance;

namespace {

// NaN makes each ordered comparison false, so rows using it show which way a check falls when no
// comparison holds.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Start-up and tear-down

TEST_F(BattleManagerTest, InitRunsItsStepsInOrderAndReadsTheArguments) {
    // Init is called directly because Start would clear the trace and the script calls that are
    // compared below.
    battle->Init(Args("{gameLevelId = 1, heroId = 1001, baseHp = 120, baseAttack = 9, handEquip = 'Axe',"
                      " isHandRight = true, skillIds = {7, 8}}"),
                 tables);
    // One exact string pins both the set of steps and their order. The state machine enters Init
    // before the managers are set up, and creating the component in SetUp adds no step of its own.
    EXPECT_EQ(Trace(), "enter Init, init fragments, init jump numbers, init cell grid, init level, init units, init skills");
    EXPECT_EQ(battle->CurrentState(), S::Init);
    EXPECT_EQ(battle->HeroId, 1001);
    EXPECT_EQ(battle->GetHeroBaseHp(), 120);
    EXPECT_EQ(battle->GetHeroBaseAttack(), 9);
    EXPECT_EQ(battle->HandEquip(), "Axe");
    EXPECT_TRUE(battle->IsHandRight());
    EXPECT_EQ(battle->GetDefaultSkillList(), (std::vector<int32_t>{7, 8}));
    // Both counts come from the level's row rather than from the arguments: resurrectionCount is 1
    // and adResurrectionCount is 2.
    EXPECT_EQ(battle->GetRebirthCount(), 1);
    EXPECT_EQ(battle->GetAdRebirthCount(), 2);
    // Only the level's soundBgm is played at start. The row's bossSound, 2001, must stay silent
    // until later.
    EXPECT_EQ(Calls(), "playSound 3001");

    const engine::crowd::AgentDefaults& d = battle->Crowd().GetAgentDefaults();
    EXPECT_EQ(battle->Crowd().GetTimeStep(), 0.25f);
    EXPECT_EQ(d.neighborDist, 1.0f);
    EXPECT_EQ(d.maxNeighbors, 5);
    EXPECT_EQ(d.radius, 0.3f);
    EXPECT_EQ(d.maxSpeed, 1.0f);

    // The camera: found, stacked first on the scene camera, its view measured.
    ASSERT_TRUE(battle->BattleCamera());
    EXPECT_EQ(battle->BattleCamera()->gameObject()->GetName(), "BattleCamera");
    EXPECT_EQ(battle->CameraParentTransform()->gameObject()->GetName(), "CameraRoot");
    // A fatal assertion, since front() on an empty stack would be undefined behaviour.
    ASSERT_FALSE(sceneCamera->cameraStack().empty());
    EXPECT_EQ(sceneCamera->cameraStack().front().Get(), battle->BattleCamera());
    // Half the height is the orthographic size, 8. Half the width is that times the screen's
    // aspect, 8 * 1080 / 1920 = 4.5.
    EXPECT_NEAR(battle->WorldViewWidthHalf, 4.5f, 1e-4f);
    EXPECT_NEAR(battle->WorldViewHeightHalf, 8.0f, 1e-4f);
    // Roots, the pool root switched off, the level's background on.
    ASSERT_TRUE(battle->MainRoot() && battle->ItemRoot() && battle->BulletRoot() && battle->JumpNumberRoot());
    EXPECT_FALSE(battle->RecyclePoolRoot()->gameObject()->activeSelf());
    // NewScene leaves all three backgrounds inactive, so an active LevelType1 shows that Init
    // picked it by the level's levelType of 1.
    EXPECT_TRUE(battle->BgRoot()->Find("LevelType1")->gameObject()->activeSelf());
    EXPECT_FALSE(battle->BgRoot()->Find("LevelType2")->gameObject()->activeSelf());
    // The heading before any input, which later tests rely on being replaced only by a new
    // direction.
    EXPECT_EQ(battle->HeroForwardNormalized(), (engine::Vector2{1, 0}));
    ASSERT_TRUE(battle->LevelMgr());
    // The ids are found in two hops: the level's bossRefresh names refresh row 21, whose nested
    // entityId list {{2001001, 2001002}} is flattened in order. The length of this list, 2, is the
    // number of bosses to kill.
    EXPECT_EQ(battle->LevelMgr()->bossTemplateIdList, (std::vector<int32_t>{2001001, 2001002}));
}

// The fields are first given values other than their defaults, since a reset of an untouched field
// would prove nothing. The same component is kept afterwards, because a battle can be started
// again after UnInit.
TEST_F(BattleManagerTest, UnInitDropsTheManagersResetsTheCountersAndUnstacksTheCamera) {
    Start();
    battle->curLevel = 4;
    battle->curExp = 3;
    battle->IsPass = true;
    battle->ChooseDropList = {1, 2};
    battle->Crowd().AddAgent({1, 1});
    battle->UnInit();
    EXPECT_FALSE(battle->IsInitialised());
    EXPECT_FALSE(battle->UnitMgr() || battle->SkillMgr() || battle->LevelMgr() || battle->JumpNumberMgr() ||
                 battle->CellGridMgr() || battle->FragmentMgr());
    EXPECT_EQ(battle->curLevel, 0);
    EXPECT_EQ(battle->curExp, 0);
    EXPECT_FALSE(battle->IsPass);
    EXPECT_TRUE(battle->ChooseDropList.empty());
    EXPECT_EQ(battle->Crowd().AgentCount(), 0);
    EXPECT_TRUE(sceneCamera->cameraStack().empty());
    battle->UnInit();  // a second tear-down finds nothing to do
    world.Step(0.1f);  // and a frame of a torn-down battle runs nothing
    // Start emptied the trace, so this covers the first tear-down, the second one and the frame
    // after them together.
    EXPECT_EQ(Trace(), "");
}

// The old battle is destroyed while a newer one is registered, the order in which a careless
// destructor would wipe the newer pointer. The step after each Destroy lets the removal take place
// before Instance is read.
TEST_F(BattleManagerTest, InstanceIsTheNewestBattleAndOnlyItsOwnDestructionClearsIt) {
    EXPECT_EQ(BattleManager::Instance(), battle);
    BattleManager* second = NewScene();
    EXPECT_EQ(BattleManager::Instance(), second);
    world.Destroy(battle->gameObject());
    world.Step(0.1f);
    EXPECT_EQ(BattleManager::Instance(), second);
    world.Destroy(second->gameObject());
    world.Step(0.1f);
    EXPECT_EQ(BattleManager::Instance(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// States

TEST_F(BattleManagerTest, CheckTransitionFollowsTheStateTable) {
    // One row gives the starting state and boss situation, then the expected state and IsPass.
    // Doing and Over stay where they are whatever the bosses say. Boss goes to Over with a pass
    // when all are killed and to Pick otherwise, while the waiting states return to Boss if a boss
    // is listed and to Doing if not.
    struct Case {
        S from;
        bool bosses;  // curBossList holds a boss
        bool allKilled;
        S to;
        bool pass;
    };
    for (const Case& c : std::initializer_list<Case>{
             {S::Init, false, false, S::Doing, false},
             {S::Init, true, false, S::Boss, false},
             {S::Pause, false, false, S::Doing, false},
             {S::Pause, true, false, S::Boss, false},
             {S::Pick, false, false, S::Doing, false},
             {S::Pick, true, false, S::Boss, false},
             {S::Boss, true, true, S::Over, true},
             {S::Boss, true, false, S::Pick, false},
             {S::Doing, true, false, S::Doing, false},
             {S::Over, false, true, S::Over, false},
         }) {
        Start();
        LevelManager& level = *battle->LevelMgr();
        // The state is entered before the boss list and kill count are written, so its entry work
        // cannot see or alter the values of the row.
        Force(c.from);
        level.curBossList = c.bosses ? std::vector<int32_t>{2001001} : std::vector<int32_t>{};
        // Level 1 has two boss ids, so a count of 2 means all are dead and 0 means bosses are
        // still to come.
        level.killBossCount = c.allKilled ? 2 : 0;
        battle->CheckTransition();
        EXPECT_EQ(battle->CurrentState(), c.to) << BattleStateMachine::Name(c.from) << " bosses " << c.bosses;
        EXPECT_EQ(battle->IsPass, c.pass) << BattleStateMachine::Name(c.from);
        battle->UnInit();
    }
}

TEST_F(BattleManagerTest, ChangeStateIgnoresOverAndTheCurrentStateUnlessForced) {
    Start();
    BattleStateMachine& machine = *battle->StateMachine();
    machine.ChangeState(S::Init);  // same state
    EXPECT_EQ(Trace(), "");
    // Forcing the current state runs its entry again, but only that: the managers are not set up a
    // second time, as those steps belong to the battle's Init.
    machine.ChangeState(S::Init, true);
    EXPECT_EQ(Trace(), "enter Init");
    machine.ChangeState(S::Pause);
    battle->ChangeToOverState(false);
    trace.clear();
    // Over is terminal for ordinary changes, so each request is dropped without running an entry.
    // Over itself is in the list too, since entering it twice could report the result twice.
    for (S next : {S::Doing, S::Pause, S::Pick, S::Boss, S::Init, S::Over}) machine.ChangeState(next);
    EXPECT_EQ(battle->CurrentState(), S::Over);
    EXPECT_EQ(Trace(), "");
    // Force is the one way out of Over shown here, and the Force helper of the fixture depends on
    // it.
    machine.ChangeState(S::Doing, true);
    EXPECT_EQ(battle->CurrentState(), S::Doing);
}

// Pins which systems run in which state. Only Doing runs the level step, Pick also stops the
// crowd, and Boss keeps the crowd but drops the level and time camera steps. Over still takes
// input and moves units after a victory, so that drops can be collected, and does nothing after a
// defeat.
TEST_F(BattleManagerTest, EachStateRunsItsFrameWorkInOrder) {
    struct Case {
        S state;
        bool pass;
        const char* steps;
    };
    for (const Case& c : std::initializer_list<Case>{
             {S::Init, false, ""},
             {S::Doing, false, "crowd, input, save, units, collisions, skills, level, time camera, sounds"},
             {S::Pause, false, ""},
             {S::Pick, false, "input, save, units, collisions, skills, time camera, sounds"},
             {S::Boss, false, "crowd, input, save, units, collisions, skills, sounds"},
             {S::Over, true, "input, over units"},
             {S::Over, false, ""},
         }) {
        Start();
        // Set before the state is entered, because the two Over rows differ in this flag alone.
        battle->IsPass = c.pass;
        Force(c.state);
        ClearCalls();
        world.Step(0.1f);
        EXPECT_EQ(Trace(), c.steps) << BattleStateMachine::Name(c.state) << " pass " << c.pass;
        battle->UnInit();
    }
}

// The clock starts at 0 and one step in Doing brings it to 0.5. The same battle then runs through
// the other states, so time leaking in one of them would also fail the rows after it. A step of
// 0.5 is too short to end the wait of Pick.
TEST_F(BattleManagerTest, OnlyDoingAdvancesTheBattleClock) {
    Start();
    Force(S::Doing);
    world.Step(0.5f);
    EXPECT_FLOAT_EQ(battle->LevelMgr()->curTime, 0.5f);
    for (S state : {S::Pause, S::Pick, S::Boss}) {
        Force(state);
        world.Step(0.5f);
        EXPECT_FLOAT_EQ(battle->LevelMgr()->curTime, 0.5f) << BattleStateMachine::Name(state);
    }
}

TEST_F(BattleManagerTest, PickWaitsTwoSecondsThenChecksTheTransition) {
    Start();
    battle->LevelMgr()->isBossTime = true;
    battle->StateMachine()->ChangeState(S::Pick);
    // Entering Pick closes the boss fight, so the next entry to Boss counts as a new one.
    EXPECT_FALSE(battle->LevelMgr()->isBossTime);
    // Nineteen steps make 1.9 seconds, just short of the wait. Two more follow instead of one
    // because twenty additions of 0.1f need not sum to exactly 2. With no boss listed, the
    // transition then leads to Doing.
    for (int i = 0; i < 19; ++i) world.Step(0.1f);
    EXPECT_EQ(battle->CurrentState(), S::Pick);
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_EQ(battle->CurrentState(), S::Doing);
}

// A defeat reaches the scripts inside ChangeToOverState, with no frame in between. A victory is
// reported from a later frame: nothing after 29 steps (2.9 seconds), and once after 31, the extra
// step absorbing rounding. The long step at the end would expose a timer that fires again.
TEST_F(BattleManagerTest, AVictoryWaitsThreeSecondsAndADefeatReportsAtOnce) {
    Start();
    battle->ChangeToOverState(false);
    EXPECT_EQ(Calls(), "gameOver false");
    battle->UnInit();

    Start();
    battle->ChangeToOverState(true);
    EXPECT_EQ(Calls(), "");
    for (int i = 0; i < 29; ++i) world.Step(0.1f);
    EXPECT_EQ(Calls(), "");
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_EQ(Calls(), "gameOver true");
    world.Step(5.0f);
    EXPECT_EQ(Calls(), "gameOver true");  // reported once
}

// The second ChangeToOverState must change neither IsPass nor the running wait, and must not send
// the immediate report of a defeat. The one step of 3.5 seconds then passes the whole wait and
// delivers the first result.
TEST_F(BattleManagerTest, ADefeatDuringTheVictoryWaitLeavesTheVictoryStanding) {
    Start();
    battle->ChangeToOverState(true);
    battle->ChangeToOverState(false);  // the hero dies while collecting the last drops
    EXPECT_TRUE(battle->IsPass);
    EXPECT_EQ(battle->CurrentState(), S::Over);
    EXPECT_EQ(Calls(), "");
    world.Step(3.5f);
    EXPECT_EQ(Calls(), "gameOver true");
}

// The flag isBossTime separates opening the fight from coming back to it: the first entry sets it
// and runs the opening step, and a later entry that finds it set skips that step. Without this a
// pause would show the warning and bring in the bosses again.
TEST_F(BattleManagerTest, APauseInsideTheBossFightDoesNotOpenItAgain) {
    Start();
    battle->LevelMgr()->curBossList = {2001001};
    battle->ChangeToBossState();
    EXPECT_TRUE(battle->LevelMgr()->isBossTime);
    EXPECT_EQ(Trace(), "enter Boss, open boss fight");
    battle->ChangeToPauseState();
    // The boss list is still filled, so leaving Pause leads to Boss rather than Doing.
    battle->CheckTransition();
    EXPECT_EQ(battle->CurrentState(), S::Boss);
    EXPECT_EQ(Trace(), "enter Boss, open boss fight, enter Pause, enter Boss");
}

TEST_F(BattleManagerTest, TheBossWarningCountsDownOneSecondThenTheBossesAppear) {
    Start();
    battle->LevelMgr()->curBossList = {2001001};
    battle->ChangeToBossState();
    // The cast relies on the machine holding a BossBattleState under this key. The reference is
    // valid only until UnInit drops the battle's parts.
    auto& boss = static_cast<BossBattleState&>(*battle->StateMachine()->GetState(S::Boss));
    EXPECT_TRUE(boss.isWarning);
    EXPECT_FLOAT_EQ(boss.warningShowTime, 1.0f);
    // The first step leaves 0.4 of the second, so the warning stays. The next takes it below zero,
    // which ends the warning and lets in the one boss on the list.
    world.Step(0.6f);
    EXPECT_TRUE(boss.isWarning);
    world.Step(0.6f);
    EXPECT_FALSE(boss.isWarning);
    EXPECT_TRUE(log.ContainsSubstring("LevelManager: 1 boss(es) appear"));
}

// A revival of either kind is enough for an offer. The battle is saved as soon as one is left,
// before the guide is checked, so the third row saves and still ends in defeat. With none left,
// the last row goes straight to the defeat without saving.
TEST_F(BattleManagerTest, AHeroDeathOffersARevivalOnlyWhenOneIsLeftAndTheGuideIsPassed) {
    struct Case {
        int rebirths;
        int adRebirths;
        bool guidePassed;
        S state;
        const char* calls;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1, 0, true, S::Pause, "save | openResurrectionView"},
             {0, 1, true, S::Pause, "save | openResurrectionView"},
             {1, 1, false, S::Over, "save | gameOver false"},
             {0, 0, true, S::Over, "gameOver false"},
         }) {
        Start();
        Force(S::Doing);
        // The script global outlives a row, so it is set anew in each one.
        Run(std::string("GuidePassed = ") + (c.guidePassed ? "true" : "false"));
        // Written after Start, because Init fills both counters from the level's row.
        battle->RebirthCount = c.rebirths;
        battle->AdRebirthCount = c.adRebirths;
        battle->OnHeroDeath();
        EXPECT_EQ(battle->CurrentState(), c.state) << c.rebirths << c.adRebirths << c.guidePassed;
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_FALSE(battle->IsPass);
        battle->UnInit();
    }
}

// Init leaves the battle waiting for the hero's prefab, and the answer to that request is what
// moves it to Doing and fires the callback once.
TEST_F(BattleManagerTest, InitFinishStartsTheFightAndCallsTheReadyCallback) {
    int ready = 0;
    Module().onEnterBattleEnd = [&ready] { ++ready; };
    Start();
    EXPECT_EQ(battle->CurrentState(), S::Init);
    HeroArrives();
    EXPECT_EQ(battle->CurrentState(), S::Doing);
    EXPECT_EQ(ready, 1);
    ASSERT_TRUE(battle->UnitMgr()->PlayerUnitInstance());
    EXPECT_GE(battle->UnitMgr()->PlayerUnitInstance()->Guid, 1000001);

    // A hero that arrives after its battle ended starts nothing.
    battle->UnInit();
    Start();
    battle->UnInit();
    // Start has stored the index of the new hero request, so this answers a request of the battle
    // that has just ended. The direct call to InitFinish after it shows that the method also
    // guards itself.
    HeroArrives();
    battle->InitFinish();
    EXPECT_EQ(ready, 1);
}

TEST_F(BattleManagerTest, AHeroSavedDeadIsHandledAsADeathAtOnce) {
    Start();
    Force(S::Init);
    HeroArrives();
    ASSERT_TRUE(battle->UnitMgr()->PlayerUnitInstance());
    // The hero came in alive and the fight has begun. Going back to Init and emptying curHp
    // recreates a hero who finishes loading with no health, which InitFinish must then notice.
    battle->StateMachine()->ChangeState(S::Init, true);
    battle->UnitMgr()->PlayerUnitInstance()->curHp = 0;
    Run("GuidePassed = false");
    ClearCalls();
    battle->InitFinish();
    EXPECT_EQ(battle->CurrentState(), S::Over);
    // Revivals were left: the death is saved before the (refused) offer.
    EXPECT_EQ(Calls(), "save | gameOver false");
}

// ---------------------------------------------------------------------------------------------
// Camera

TEST_F(BattleManagerTest, TheLevelBasedCameraSizeFollowsTheHeroLevelBands) {
    // A pair holds the lowest hero level of a band and its camera size, and the band with the
    // highest level not above the hero's wins: level 9 still gets 9, level 10 gets 11. A level
    // below the first band falls through to the last size, which is why level 0 with {{1, 8}, {5,
    // 9}} gives 9.
    struct Case {
        const char* sizes;
        int level;
        float size;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"{{0, 8}, {5, 9}, {10, 11}}", 0, 8},  {"{{0, 8}, {5, 9}, {10, 11}}", 4, 8},
             {"{{0, 8}, {5, 9}, {10, 11}}", 5, 9},  {"{{0, 8}, {5, 9}, {10, 11}}", 9, 9},
             {"{{0, 8}, {5, 9}, {10, 11}}", 10, 11}, {"{{0, 8}, {5, 9}, {10, 11}}", 40, 11},
             {"{{1, 8}, {5, 9}}", 0, 9},            {"{{1, 8}, {5, 9}}", 1, 8},
         }) {
        Run(std::string("Tables.ConstConfig.cameraSizes = ") + c.sizes);
        // The tables are initialised again after the script edit, before Start, so the battle
        // works with the bands of this row.
        ASSERT_TRUE(tables->Init());
        Start();
        battle->curLevel = c.level;
        battle->ChangeCameraSize();
        EXPECT_FLOAT_EQ(battle->BattleCamera()->orthographicSize(), c.size) << c.sizes << " level " << c.level;
        // The rate is the size relative to the scene camera's 8, so size 9 gives 1.125 and size 11
        // gives 1.375.
        EXPECT_FLOAT_EQ(battle->screenRate, c.size * 0.125f) << c.sizes << " level " << c.level;
        battle->UnInit();
    }
}

// The values are chosen to trigger both rules on a level of type 1: hero level 12 would give size
// 11, and 60.1 seconds with the interval used up would give size 10. Level 2 has levelType 2, so
// neither applies.
TEST_F(BattleManagerTest, OtherLevelTypesKeepTheCameraAsItIs) {
    Start("{gameLevelId = 2}");
    battle->curLevel = 12;
    battle->ChangeCameraSize();
    battle->changeCameraSizeInterval = 0;
    battle->LevelMgr()->curTime = 60.1f;
    battle->ChangeTimeCameraSize(0.1f);
    EXPECT_FLOAT_EQ(battle->screenRate, 1.0f);
    EXPECT_FLOAT_EQ(battle->BattleCamera()->orthographicSize(), 8.0f);
}

// The size entry {60, 10} gives a rate of 10 / 8 = 1.25. The window includes its start, still
// holds at 60.3 and is over at 60.4, so a check that comes late changes nothing. Each Start begins
// at rate 1 again, so the last row does not inherit the size applied before it.
TEST_F(BattleManagerTest, TheTimeBasedSizeAppliesOnlyToACheckWithinTheWindowAfterItsTime) {
    struct Case {
        float time;
        bool applied;
    };
    for (const Case& c : std::initializer_list<Case>{{59.9f, false}, {60.0f, true}, {60.3f, true}, {60.4f, false}}) {
        Start();
        // An interval that has run out makes the next call perform its check instead of only
        // counting down.
        battle->changeCameraSizeInterval = 0;
        battle->LevelMgr()->curTime = c.time;
        battle->ChangeTimeCameraSize(0.1f);
        EXPECT_FLOAT_EQ(battle->screenRate, c.applied ? 1.25f : 1.0f) << c.time;
        // The interval is wound up again whether or not a size was applied, so the next check
        // comes at the same pace.
        EXPECT_FLOAT_EQ(battle->changeCameraSizeInterval, 0.9f);
        battle->UnInit();
    }
    // Between checks the interval runs down and nothing is looked at.
    Start();
    battle->LevelMgr()->curTime = 60.1f;
    battle->ChangeTimeCameraSize(0.5f);
    EXPECT_FLOAT_EQ(battle->screenRate, 1.0f);
    // The interval stood at 0.9, so 0.5 leaves 0.4 and no check is due, even though 60.1 lies
    // inside the window.
    EXPECT_NEAR(battle->changeCameraSizeInterval, 0.4f, 1e-6f);
}

// A point is in when its distance from the rig is at most 4.5 times the rate sideways and 8 times
// the rate vertically, edges included. With the rig at 10, x = 14 is 4 away and in, while x = 4 is
// 6 away and out. A rate of 1.25 widens the limits to 5.625 and 10. NaN counts as outside.
TEST_F(BattleManagerTest, IsInScreenMeasuresFromTheRigWithTheScreenRate) {
    Start();
    struct Case {
        float rigX, rate, x, y;
        bool in;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, 1, 4.5f, 8, true},   {0, 1, -4.5f, -8, true}, {0, 1, 4.6f, 0, false}, {0, 1, 0, 8.1f, false},
             {10, 1, 14, 0, true},    {10, 1, 4, 0, false},    {0, 1.25f, 5.5f, 9.9f, true},
             {0, 1, kNaN, 0, false},
         }) {
        battle->CameraParentTransform()->SetPosition({c.rigX, 0, 0});
        battle->screenRate = c.rate;
        EXPECT_EQ(battle->IsInScreen(c.x, c.y), c.in) << c.rigX << " " << c.rate << " " << c.x << "," << c.y;
    }
    // The last row left the rate at 1, so the half width reads as the plain 4.5.
    EXPECT_NEAR(battle->GetWorldViewWidthHalf(), 4.5f * 1.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Input

TEST_F(BattleManagerTest, SetHVSetsTheHeadingAndReadsNonFiniteAxesAsZero) {
    // The rows run on one battle, so a heading carries over to the next row.
    Start();
    struct Case {
        float h, v;
        bool joystick;
        float outH, outV;
        engine::Vector2 heading;
    };
    // H and V keep the raw deflection and only the heading is normalised: (3, 4) has length 5 and
    // gives (0.6, 0.8). Two infinite axes both become 0, which counts as a released stick and
    // keeps the heading. For 1e30 the square is beyond the range of a float, so a length computed
    // in plain float would be infinite and the heading zero.
    for (const Case& c : std::initializer_list<Case>{
             {0.6f, 0.8f, true, 0.6f, 0.8f, {0.6f, 0.8f}},
             {0, 0, false, 0, 0, {0.6f, 0.8f}},  // released: the heading stays
             {3, 4, true, 3, 4, {0.6f, 0.8f}},
             {kNaN, 1, true, 0, 1, {0, 1}},
             {kInf, -kInf, false, 0, 0, {0, 1}},
             {0.000001f, 0, true, 0.000001f, 0, {0, 0}},  // too short to have a direction
             {1e30f, 1e30f, true, 1e30f, 1e30f, {0.70710677f, 0.70710677f}},
         }) {
        battle->SetHV(c.h, c.v);
        EXPECT_EQ(battle->IsJoysticks, c.joystick) << c.h << "," << c.v;
        EXPECT_EQ(battle->H, c.outH);
        EXPECT_EQ(battle->V, c.outV);
        EXPECT_NEAR(battle->heroForwardNormalized.x, c.heading.x, 1e-6f) << c.h << "," << c.v;
        EXPECT_NEAR(battle->heroForwardNormalized.y, c.heading.y, 1e-6f) << c.h << "," << c.v;
        EXPECT_TRUE(std::isfinite(battle->heroForwardNormalized.x) && std::isfinite(battle->heroForwardNormalized.y));
    }
}

// The input step runs in Doing, so that state is forced first. The vertical axis is left at -1
// while the stick is pushed right, which makes the two sources compete, and V staying 0 shows that
// the axis did not overwrite the stick.
TEST_F(BattleManagerTest, TheAxesSteerUnlessTheJoystickIsDeflected) {
    Start();
    Force(S::Doing);
    engine::Input::SetAxis("Horizontal", 0);
    engine::Input::SetAxis("Vertical", -1);
    world.Step(0.1f);
    EXPECT_EQ(battle->HeroForwardNormalized(), (engine::Vector2{0, -1}));
    battle->SetHV(1, 0);
    world.Step(0.1f);
    EXPECT_EQ(battle->HeroForwardNormalized(), (engine::Vector2{1, 0}));  // the stick wins
    EXPECT_EQ(battle->V, 0);
    // Both sources have to be centred here, or the axis would take over as soon as the stick is
    // released.
    battle->SetHV(0, 0);
    engine::Input::SetAxis("Vertical", 0);
    world.Step(0.1f);
    EXPECT_EQ(battle->HeroForwardNormalized(), (engine::Vector2{1, 0}));  // no input keeps the heading
}

// ---------------------------------------------------------------------------------------------
// Assets, sounds and counters

TEST_F(BattleManagerTest, GetAssetCachesAndDropsAnswersForAnEndedBattle) {
    Start();
    int answers = 0;
    // The counter adds 1 for a prefab and 100 for a null answer, so a total of 2 means two calls
    // that both got a prefab.
    battle->GetAsset("A.prefab", [&answers](auto prefab) { answers += prefab ? 1 : 100; });
    battle->GetAsset("A.prefab", [&answers](auto prefab) { answers += prefab ? 1 : 100; });
    // The hero's request was the last one made by Start, so the two made here follow it. Nothing
    // is cached yet, and each call sends a request of its own.
    const size_t a = heroRequest + 1;
    ASSERT_EQ(requests->size(), a + 2);
    auto first = Prefab("A.prefab");
    Answer(a, first);
    Answer(a + 1, Prefab("A.prefab"));
    EXPECT_EQ(answers, 2);
    std::shared_ptr<engine::TemplateAsset> cached;
    battle->GetAsset("A.prefab", [&cached](auto prefab) { cached = prefab; });
    // The second answer was a different object for the same address. It must not replace the
    // cached one, or users of one address would hold different prefabs.
    EXPECT_EQ(cached, first);  // answered at once with the first that arrived
    EXPECT_EQ(requests->size(), a + 2);
    EXPECT_EQ(battle->GetAsset("A.prefab"), first);

    // Adding 1000 makes a late callback stand out in the total.
    battle->GetAsset("B.prefab", [&answers](auto) { answers += 1000; });
    const size_t b = requests->size() - 1;
    battle->UnInit();
    Answer(b, Prefab("B.prefab"));
    EXPECT_EQ(answers, 2);

    // A restarted battle does not take the answers of the one before.
    Start();
    battle->GetAsset("C.prefab", [&answers](auto) { answers += 1000; });
    const size_t c = requests->size() - 1;
    battle->UnInit();
    Start();
    // The battle is running again when this answer comes, so checking only that it is initialised
    // would let the answer through. The request has to be tied to the run that made it.
    Answer(c, Prefab("C.prefab"));
    EXPECT_EQ(answers, 2);

    // Nor does a destroyed one.
    battle->GetAsset("D.prefab", [&answers](auto) { answers += 1000; });
    const size_t d = requests->size() - 1;
    world.Destroy(battle->gameObject());
    // The step carries out the destruction, so the answer below arrives when the component no
    // longer exists.
    world.Step(0.1f);
    Answer(d, Prefab("D.prefab"));
    EXPECT_EQ(answers, 2);
}

// The table sets an interval of 0.1. The second hit comes too soon and is dropped, not queued, and
// a tick of exactly 0.1 is enough to allow the next sound. Counting a kill is not limited this way
// and tells the scripts each time.
TEST_F(BattleManagerTest, TheMonsterHitSoundKeepsItsInterval) {
    Start();
    battle->PlayMonsterHitSound();
    battle->PlayMonsterHitSound();
    EXPECT_EQ(Calls(), "playSound 1001");
    battle->TickSoundTimers(0.1f);
    battle->PlayMonsterHitSound();
    EXPECT_EQ(Calls(), "playSound 1001 | playSound 1001");
    battle->AddKillMonsterCount();
    EXPECT_EQ(battle->GetKillMonsterCount(), 1);
    EXPECT_EQ(Calls(), "playSound 1001 | playSound 1001 | refreshMonster");
}

// Both time queries cut off the fraction, so 65.7 reads as 65 seconds or 01:05. NaN is caught
// before it becomes an integer, a conversion that is undefined in C++. With no bosses the maximum
// is 0, and the rate answers a full 1 instead of dividing by it.
TEST_F(BattleManagerTest, QueriesAnswerFromTheLevelAndDefaultWithoutBosses) {
    Start();
    battle->LevelMgr()->curTime = 65.7f;
    EXPECT_EQ(battle->GetCurTime(), "01:05");
    EXPECT_EQ(battle->GetCurTimeInt(), 65);
    battle->LevelMgr()->curTime = kNaN;
    EXPECT_EQ(battle->GetCurTimeInt(), 0);
    EXPECT_EQ(battle->GetBossMaxHpSum(), 0);
    EXPECT_EQ(battle->GetBossCurHpSum(), 0);
    EXPECT_EQ(battle->GetBossHpRate(), 1.0);
}

// Fractions are dropped, not rounded, so 59.99 stays at 00:59. Minutes run on past 99 with no
// hours field, as 6000 seconds shows, and negative or NaN times read as zero.
TEST(LevelManagerTime, FormatsMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (auto [seconds, text] : std::initializer_list<Case>{
             {0, "00:00"}, {9.9f, "00:09"}, {59.99f, "00:59"}, {60, "01:00"}, {599, "09:59"},
             {600, "10:00"}, {6000, "100:00"}, {-3, "00:00"}, {kNaN, "00:00"}}) {
        EXPECT_EQ(LevelManager::FormatTime(seconds), text) << seconds;
    }
}

// ---------------------------------------------------------------------------------------------
// Scripts

TEST_F(BattleManagerTest, ScriptQueriesWithoutALiveBattleGiveDefaults) {
    RegisterBattleBindings(env);
    battle->UnInit();
    // The calls that would change a battle come first and must return without disturbing the
    // script, as scripts may still send them after the end. The queries are then joined into one
    // string in a fixed order.
    Run(R"(
        local B = Core.BattleManager
        B.SetHV(1, 1)
        B.CheckTransition()
        B.HeroRebirth(true)
        B.CreateUnit(3001001)
        B.AddSkillToPlayer(10001001)
        local x, y, z = B.GetRectPos({width = 100, height = 100}, 1, 2)
        Answer = table.concat({tostring(B.GetKillMonsterCount()), tostring(B.GetRebirthCount()),
            tostring(B.GetEnemyCount()), B.GetCurTime(), tostring(B.GetCurTimeInt()), tostring(B.GetBossHpRate()),
            tostring(B.IsGameOver()), tostring(B.IsPauseState()), tostring(B.GetIsBossTime()), tostring(x + y + z),
            tostring(B.GetBossMaxHpSum())}, " ")
    )");
    // Lua prints a float with its decimals, so 1.0 and 0.0 beside the plain 0 also pin the number
    // type that each query returns.
    EXPECT_EQ(env.LoadString("return Answer").Call<std::string>(), "0 0 0 00:00 0 1.0 false false false 0.0 0");
    EXPECT_TRUE(log.ContainsSubstring("BattleManager.GetKillMonsterCount: no battle is running"));
}

// Covers the functions called on the table itself, the methods and fields reached through
// Instance, and the state constants. CheckTransition leaves Pause for Doing because no boss is
// listed.
TEST_F(BattleManagerTest, ScriptsReachTheLiveBattle) {
    RegisterBattleBindings(env);
    Start();
    Force(S::Pause);
    battle->LevelMgr()->curTime = 5;
    Run(R"(
        local B = Core.BattleManager
        B.SetHV(0, 1)
        B.Instance:CheckTransition()
        Answer = B.GetCurTime() .. " " .. tostring(B.Instance.GameLevelId) .. " " .. tostring(B.StateType.Doing)
    )");
    EXPECT_EQ(env.LoadString("return Answer").Call<std::string>(), "00:05 1 2");
    EXPECT_EQ(battle->CurrentState(), S::Doing);
    EXPECT_EQ(battle->HeroForwardNormalized(), (engine::Vector2{0, 1}));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// Entry through the battle module

constexpr const char* kSceneJson = R"({"name": "BattleScene", "components": [{"type": "BattleManager"}],
    "children": [{"name": "CameraRoot", "children": [
                     {"name": "BattleCamera", "components": [{"type": "Camera", "props": {"orthographicSize": 8}}]}]},
                 {"name": "MainRoot"}, {"name": "RecyclePoolRoot"}]})";

// Sets up the same world and tables but leaves the creation of the battle to the module, which
// builds it from a scene prefab.
class BattleEntryTest : public BattleManagerTest {
protected:
    void SetUp() override {
        BattleManagerTest::SetUp();
        // The scene JSON names its components by type, so the types must be registered before such
        // a prefab is built.
        RegisterBattleComponentTypes();
        Module().SetTableMgr(tables);
        // Removed at once rather than at the next step, so that the hand-built battle cannot be
        // taken for the module's one. The pointer is cleared because it would dangle.
        world.DestroyImmediate(battle->gameObject());
        battle = nullptr;
    }
    // Plays the loader's part: entering asks for the scene prefab, and answering the newest
    // request builds the scene and starts its battle. The hero's own request is left open, so the
    // battle returned is still in Init.
    BattleManager* Enter(const std::string& args = "{gameLevelId = 1}") {
        Module().EnterBattle(Args(args));
        Answer(requests->size() - 1, Prefab(BattleModule::kScenePath, kSceneJson));
        return Module().BattleRoot();
    }
};

// Leaving takes effect in two stages. The module lets go of the battle and the camera is unstacked
// inside ExitBattle, while the object itself, and with it the instance, goes with the next step.
TEST_F(BattleEntryTest, EnterBattleStartsTheSceneBattleAndExitEndsIt) {
    BattleManager* entered = Enter();
    ASSERT_TRUE(entered);
    EXPECT_EQ(BattleManager::Instance(), entered);
    EXPECT_TRUE(entered->IsInitialised());
    EXPECT_EQ(entered->GetCurGameLevel(), 1);
    EXPECT_EQ(entered->CurrentState(), S::Init);
    EXPECT_EQ(sceneCamera->cameraStack().size(), 1u);
    Module().ExitBattle(false);
    EXPECT_FALSE(Module().BattleRoot());
    EXPECT_TRUE(sceneCamera->cameraStack().empty());
    world.Step(0.1f);
    EXPECT_EQ(BattleManager::Instance(), nullptr);
}

// The old and new battles exist side by side for a moment, and tearing down the first must not
// reach what the second has set up in the meantime.
TEST_F(BattleEntryTest, ResetGameEndsExactlyTheOldBattleAndLeavesTheNewOneAlone) {
    BattleManager* old = Enter();
    ASSERT_TRUE(old);
    engine::GameObject* oldScene = old->gameObject();
    Module().ResetGame(Args("{gameLevelId = 1}"));
    // Reading the old pointer is valid here because its object is not destroyed before the next
    // step.
    EXPECT_FALSE(old->IsInitialised());
    EXPECT_TRUE(sceneCamera->cameraStack().empty());
    // The new scene arrives before the old object's destruction has run.
    Answer(requests->size() - 1, Prefab(BattleModule::kScenePath, kSceneJson));
    BattleManager* fresh = Module().BattleRoot();
    ASSERT_TRUE(fresh);
    ASSERT_NE(fresh, old);
    // An agent placed before the old object goes works as a probe: if that destruction cleared the
    // new battle's crowd, its id would no longer be valid.
    const engine::crowd::AgentId agent = fresh->Crowd().AddAgent({1, 2});
    // The handle reads as null once the object is gone, which a raw pointer could not show.
    const engine::Handle<engine::GameObject> oldHandle(oldScene);
    world.Step(0.1f);
    EXPECT_FALSE(oldHandle.Get());
    EXPECT_TRUE(Module().BattleScene());
    EXPECT_EQ(BattleManager::Instance(), fresh);
    EXPECT_TRUE(fresh->IsInitialised());
    EXPECT_TRUE(fresh->Crowd().IsValid(agent));
    EXPECT_EQ(sceneCamera->cameraStack().size(), 1u);
    EXPECT_EQ(sceneCamera->cameraStack().front().Get(), fresh->BattleCamera());
}

// With no delay in loading, ResetGame ends the old battle and builds the new one within a single
// call. The step afterwards runs the old object's destruction, which must leave the new battle as
// it is.
TEST_F(BattleEntryTest, ResetGameWithASceneThatArrivesAtOnceKeepsTheNewBattle) {
    BattleManager* old = Enter();
    ASSERT_TRUE(old);
    auto scene = Prefab(BattleModule::kScenePath, kSceneJson);
    auto hero = Prefab("Hero.prefab", R"({"name": "Hero"})");
    // Calls back before LoadPrefabAsset returns, so callers must be in a consistent state when
    // they ask. It tells the scene from everything else by address and hands out the hero prefab
    // for the rest.
    class AtOnce final : public BattleAssetLoader {
    public:
        AtOnce(std::shared_ptr<engine::TemplateAsset> scene, std::shared_ptr<engine::TemplateAsset> other)
            : scene_(std::move(scene)), other_(std::move(other)) {}
        void LoadPrefabAsset(std::string_view address, Callback callback) override {
            callback(address == BattleModule::kScenePath ? scene_ : other_, "");
        }

    private:
        std::shared_ptr<engine::TemplateAsset> scene_, other_;
    };
    // Replaced only after Enter, which relies on the recorded requests to deliver the first scene.
    Module().SetAssetLoader(std::make_unique<AtOnce>(scene, hero));
    Module().ResetGame(Args("{gameLevelId = 1, baseHp = 100}"));
    BattleManager* fresh = Module().BattleRoot();
    ASSERT_TRUE(fresh);
    ASSERT_NE(fresh, old);
    world.Step(0.1f);
    EXPECT_EQ(Module().BattleRoot(), fresh);
    EXPECT_TRUE(fresh->IsInitialised());
    EXPECT_EQ(BattleManager::Instance(), fresh);
    EXPECT_EQ(fresh->CurrentState(), S::Doing);  // its hero arrived at once too
}

}  // namespace

namespace {

// Type 2 follows the hero's y and type 3 its x, held within the camera bounds. A hero at NaN
// leaves the rig in place, since a NaN position would spread to whatever is measured from the rig.
TEST_F(BattleManagerTest, TheLateFrameMovesTheRigByLevelTypeAndNeverToANaN) {
    struct Case {
        int levelType;
        engine::Vector2 hero;
        engine::Vector3 rig;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1, {3, 4}, {0, 0, 0}},    // the hero carries the rig; nothing is placed
             {2, {3, 4}, {0, 4, 0}},    // only vertical
             {3, {3, 4}, {3, 0, 0}},    // sideways within the bounds, y held at 0
             {3, {-9, 0}, {-6.75f, 0, 0}},
             {3, {9, 0}, {6.75f, 0, 0}},
             {2, {kNaN, kNaN}, {0, 0, 0}},
         }) {
        Run("Tables.GameLevel[1].levelType = " + std::to_string(c.levelType));
        ASSERT_TRUE(tables->Init());
        battle = NewScene();  // the view is measured from a camera centred on the origin
        Start();
        HeroArrives();
        UnitInstance* hero = battle->UnitMgr()->PlayerUnitInstance();
        ASSERT_TRUE(hero);
        // The rig stays where the test puts it: detach it from the hero it follows.
        battle->CameraParentTransform()->SetParent(battle->transform(), false);
        battle->CameraParentTransform()->SetPosition({0, 0, 0});
        LevelManager& level = *battle->LevelMgr();
        // With a half width of 4.5 the bounds are 4.5 - 11.25 = -6.75 and 6.75, so a hero at -9 or
        // 9 is cut to the nearer bound while 3 passes unchanged.
        level.cameraTopLeft = {battle->GetWorldViewWidthHalf() - 11.25f, 0};
        level.cameraBottomRight = {11.25f - battle->GetWorldViewWidthHalf(), 0};
        hero->goPosition = c.hero;
        // A step of no length still runs the late frame but gives the hero no time to move from
        // the position just set.
        world.Step(0.0f);
        const engine::Vector3 rig = battle->CameraParentTransform()->position();
        EXPECT_NEAR(rig.x, c.rig.x, 1e-5f) << c.levelType << " " << c.hero.x;
        EXPECT_NEAR(rig.y, c.rig.y, 1e-5f) << c.levelType << " " << c.hero.y;
        EXPECT_EQ(rig.z, 0.0f);
        battle->UnInit();
    }
}

// The ids are read from the counter, not from the units, and the counter is already past
// kFirstGuid because the hero has taken one.
TEST_F(BattleManagerTest, AScriptCreatedUnitGetsABattleUniqueIdAtTheHero) {
    Start();
    HeroArrives();
    UnitManager& units = *battle->UnitMgr();
    const int32_t before = units.CurrentGuid();
    battle->CreateUnit(2001001);
    battle->CreateUnit(2001001);
    EXPECT_EQ(units.CurrentGuid(), before + 2);  // ids are spent even for templates without rows
    EXPECT_GT(before, UnitManager::kFirstGuid);
}

}  // namespace

namespace {

// The script ends the battle from within a call that the battle itself makes, so the code running
// after that call must cope with having been torn down.
TEST_F(BattleEntryTest, TheScriptsMayLeaveFromInsideTheBattlesOwnFrame) {
    RegisterBattleBindings(env);
    Run(R"(
        function GameLevelUtils:gameOver(won)
            Calls[#Calls + 1] = "gameOver " .. tostring(won)
            Core.BattleModule.ExitBattle(false)
        end
    )");
    BattleManager* entered = Enter("{gameLevelId = 1, baseHp = 100}");
    ASSERT_TRUE(entered);
    // A victory is used because it is reported from inside a frame, after the wait. A defeat would
    // report here, outside the world's step.
    entered->ChangeToOverState(true);
    const engine::Handle<BattleManager> handle(entered);
    // Forty steps make 4 seconds, past the 3-second wait, and leave further frames to run after
    // the exit. The raw pointer dangles by then, so only the handle is read.
    for (int i = 0; i < 40; ++i) world.Step(0.1f);
    EXPECT_FALSE(handle.Get());
    EXPECT_FALSE(Module().BattleRoot());
    EXPECT_EQ(BattleManager::Instance(), nullptr);
    EXPECT_TRUE(log.Contains("BattleModule:ExitBattle"));
}

}  // namespace

namespace {

// Follows one marker through two boss fights: requested on the first entry, placed at the hero,
// hidden with the end of the warning, then moved and shown again.
TEST_F(BattleManagerTest, TheWarningMarkerIsLoadedOnceUnderMainRootAndHiddenWhenTheBossesCome) {
    Start();
    HeroArrives();
    battle->UnitMgr()->PlayerUnitInstance()->goPosition = {2, 3};
    battle->LevelMgr()->curBossList = {2001001};
    battle->ChangeToBossState();
    auto& boss = static_cast<BossBattleState&>(*battle->StateMachine()->GetState(S::Boss));
    ASSERT_EQ(requests->back().address, BattleManager::kBossWarningAddress);
    // The index is kept so that the request count can be compared later: marker + 1 means the
    // second fight sent no request.
    const size_t marker = requests->size() - 1;
    Answer(marker, Prefab(BattleManager::kBossWarningAddress, R"({"name": "Boss_Appear_Warning"})"));
    engine::Transform* warning = boss.appearWarningTrans.Get();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->parent(), battle->MainRoot());
    EXPECT_EQ(warning->position(), (engine::Vector3{2, 3, 0}));
    EXPECT_TRUE(warning->gameObject()->activeSelf());
    // Slightly more than the one second of warning, so the countdown ends within this step.
    world.Step(1.1f);
    EXPECT_FALSE(boss.isWarning);
    EXPECT_FALSE(warning->gameObject()->activeSelf());

    // The next fight moves and shows the same marker without loading it again.
    battle->LevelMgr()->isBossTime = false;
    battle->StateMachine()->ChangeState(S::Pick);
    battle->UnitMgr()->PlayerUnitInstance()->goPosition = {-1, 5};
    battle->ChangeToBossState();
    EXPECT_EQ(requests->size(), marker + 1);
    EXPECT_EQ(boss.appearWarningTrans.Get(), warning);
    EXPECT_TRUE(warning->gameObject()->activeSelf());
    EXPECT_EQ(warning->position(), (engine::Vector3{-1, 5, 0}));
}

}  // namespace
