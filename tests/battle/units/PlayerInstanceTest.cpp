// The hero: its step (heading, speed, clamps), facing, animation states and triggers, the hit
// reaction and its bar, free draws, death and revival, and how it arrives with its attachments.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "NonFinite.h"
#include "UnitFixture.h"
#include "battle/units/HeroBlood.h"
#include "battle/units/HeroHost.h"
#include "battle/units/HeroMovement.h"
#include "battle/units/PlayerInstance.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;
using engine::Vector3;
using A = PlayerInstance::AnimState;

// Plays the hero's surroundings for the tests. Queries answer from the public fields, which a test
// sets before a frame, and commands leave a trace in counters, lists or the calls string, which it
// reads afterwards.
class RecordingHeroHost : public HeroHost {
public:
    Vector2 InputAxes() const override { return axes; }
    bool IsBossPhase() const override { return bossTime; }
    int32_t LevelType() const override { return levelType; }
    HeroMoveBounds HeroMoveMax() const override { return bounds; }
    engine::Transform* CameraParentTransform() const override { return rig; }
    engine::Transform* ItemRoot() const override { return itemRoot; }
    std::string HandEquip() const override { return weapon; }
    bool IsSkillEditor() const override { return skillEditor; }
    // An empty skill list means there is no save, so a test turns the save on just by filling in
    // save.skillIds. The pointer is to the member itself, so it lives as long as this host.
    const HeroSave* SavedHero() const override { return save.skillIds.empty() ? nullptr : &save; }
    std::vector<int32_t> DefaultSkillList() const override { return chosen; }
    // Keeps the unit and the skill in the order given and drops the third argument, so no test
    // here can check that one.
    void SetOrAddSkillInstance(int32_t unit, int32_t skill, int32_t) override { given.push_back({unit, skill}); }
    void TriggerType14And15(PlayerInstance&) override { ++triggers; }
    void FreeRandomSkill() override { ++freeDraws; }
    int32_t RebirthCount() const override { return rebirths; }
    int32_t AdRebirthCount() const override { return adRebirths; }
    // Each of the state commands adds a word with a trailing space to one shared string, so a
    // single comparison checks which were called, how often and in what order.
    void ArchivesProgress() override { calls += "save "; }
    bool GetIsPassGuideStage() override { return guidePassed; }
    void ChangeToPauseState() override { calls += "pause "; }
    void OpenResurrectionView() override { calls += "revive-view "; }
    void ChangeToOverState(bool pass) override { calls += pass ? "won " : "lost "; }
    // Joins the two parts with one space, so a vibration of 80 reads "GAME_SetVibrator 80".
    void SendDataToNative(std::string_view f, std::string_view d) override { sent.push_back(std::string(f) + " " + std::string(d)); }

    Vector2 axes{};
    bool bossTime = false;
    int32_t levelType = 1;
    HeroMoveBounds bounds{};
    engine::Transform* rig = nullptr;
    engine::Transform* itemRoot = nullptr;
    std::string weapon;
    bool skillEditor = false;
    HeroSave save;
    std::vector<int32_t> chosen;
    std::vector<std::pair<int32_t, int32_t>> given;
    int triggers = 0, freeDraws = 0;
    int32_t rebirths = 0, adRebirths = 0;
    // True by default, so a death with a rebirth left offers a revival unless a test says
    // otherwise.
    bool guidePassed = true;
    std::string calls;
    std::vector<std::string> sent;
};

// Wires the unit manager to a recording hero host, with a table manager and a crowd simulator of
// its own. Each test starts its hero itself, so it can change the row or the host first.
class PlayerTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        // The row is reached as const. The cast lets tests edit the very row the host serves, and
        // edits made before the hero starts apply to that hero.
        heroRow = &const_cast<UnitConfigInfo&>(*host.rows[kHero]);
        // At speed 5 a default frame of 0.1 s covers 0.5 units, the step behind most positions
        // expected below.
        heroRow->speed = 5;
        heroRow->pickRange = 4;
        heroRow->skillList = {10001};
        host.tables = &tables;
        host.crowd = &crowd;
        mgr->SetHeroHost(hero);
    }
    // Both accessors dereference without a check, so they need a hero to exist. They ask the
    // manager anew on each call, so they follow the hero across UnInit and a new start, which a
    // stored reference would not.
    PlayerInstance& Player() { return *mgr->Player(); }
    UnitInstance& Hero() { return *mgr->PlayerUnitInstance(); }
    // One frame of the hero with these axes.
    void Frame(Vector2 axes, float dt = 0.1f) {
        // The axes must be in place before the tick, because the hero reads them from the host
        // during it.
        hero.axes = axes;
        mgr->TickPlayer(dt);
    }

    UnitConfigInfo* heroRow = nullptr;
    TableManager tables;
    engine::crowd::CrowdSimulator crowd;
    RecordingHeroHost hero;
};

// ---------------------------------------------------------------------------------------------
// Movement

TEST_F(PlayerTest, TheHeroStepsAlongItsHeadingAtItsSpeed) {
    struct Case {
        Vector2 axes;
        float spurt;      // dash seconds left
        Vector2 facing;   // the battle's heading
        Vector2 at;       // after one 0.1 s frame at speed 5
        float distance;
    };
    // The diagonal stick is normalised: a step of 5 * 0.1 = 0.5 along (0.707, 0.707) gives about
    // 0.354 on each axis. Likewise the (-3, 0) row still moves 0.5, as the stick's length does not
    // change the speed.
    const float d = 0.5f * std::sqrt(0.5f);
    for (const Case& c : std::initializer_list<Case>{
             {{1, 1}, 0, {1, 0}, {d, d}, 0.5f},
             {{-3, 0}, 0, {1, 0}, {-0.5f, 0}, 0.5f},
             {{0, 0}, 0, {1, 0}, {0, 0}, 0},
             {{1, 0}, 0.2f, {0, 1}, {0, 0.5f}, 0.5f},    // a dash follows the heading, not the stick
             {{kNaN, 1}, 0, {1, 0}, {0, 0.5f}, 0.5f},    // a non-finite axis reads as 0
             {{0, 0}, 0.2f, {kNaN, 0}, {0, 0}, 0},       // a broken heading does not move the hero
         }) {
        // A new hero for each row, so position and distance start from zero. The dash time is set
        // after this because it lives on the hero.
        StartHero();
        host.forward = c.facing;
        Hero().spurtTime = c.spurt;
        Frame(c.axes);
        EXPECT_NEAR(Hero().goPosition.x, c.at.x, 1e-6f);
        EXPECT_NEAR(Hero().goPosition.y, c.at.y, 1e-6f);
        EXPECT_NEAR(Hero().curMoveDistance, c.distance, 1e-6f);
        // The position is kept in three places, the unit, its scene object and its crowd agent,
        // and one frame has to bring all of them to the same point.
        Vector3 shown = Hero().UnitSceneObject.Get()->transform()->position();
        EXPECT_NEAR(shown.x, c.at.x, 1e-6f);
        EXPECT_NEAR(shown.y, c.at.y, 1e-6f);
        EXPECT_NEAR(crowd.GetAgentPosition(Hero().sid).x, c.at.x, 1e-6f);
        // Dash time runs down by the frame's length, 0.2 to 0.1, even when the broken heading
        // leaves the hero where it is. Rows without a dash are skipped, since the subtraction
        // would expect a negative time.
        if (c.spurt > 0) {
            EXPECT_NEAR(Hero().spurtTime, c.spurt - 0.1f, 1e-6f);
        }
        mgr->UnInit();
    }
}

TEST_F(PlayerTest, SpeedAddsAccelerationFlatBonusAndRate) {
    StartHero();
    EXPECT_FLOAT_EQ(Player().GetSpeed(*mgr), 5);
    Hero().accelerationSpeed = 0.5f;
    Hero().curAddSelfSpeed = 1;
    Hero().curAddSelfSpeedRate = 20;
    // The rate is a percentage of the table speed alone: 0.5 + 1 + 5 * 1.2 = 7.5. Applied to the
    // whole sum it would give 7.8.
    EXPECT_FLOAT_EQ(Player().GetSpeed(*mgr), 0.5f + 1 + 5 * 1.2f);
    Hero().curAddSelfSpeedRate = kNaN;
    // One non-finite part turns the whole speed into 0, so the NaN never reaches the position.
    EXPECT_EQ(Player().GetSpeed(*mgr), 0);
    // A non-finite step moves nothing.
    Hero().curAddSelfSpeedRate = 0;
    // The rate was put back to 0 first, so the speed is finite again and the frame length is the
    // only broken input.
    Frame({1, 0}, kNaN);
    EXPECT_EQ(Hero().goPosition, (Vector2{0, 0}));
}

TEST_F(PlayerTest, TheClampsHoldTheHeroInTheArenaAndTheLevelBounds) {
    struct Case {
        Vector2 from;
        Vector2 heading;
        bool arena;
        // The order is x minimum, x maximum, y maximum, y minimum, as the rows with 5, -5 show. An
        // axis left at 0, 0 is free.
        HeroMoveBounds bounds;
        Vector2 to;
    };
    // Step 1 along the heading; the arena is centred on (10, -4) with limits 2.7 x 1.7.
    for (const Case& c : std::initializer_list<Case>{
             {{12.5f, -4}, {1, 0}, true, {}, {12.7f, -4}},
             {{10, -5.5f}, {0, -1}, true, {}, {10, -5.7f}},
             {{12.5f, -4}, {1, 0}, false, {}, {13.5f, -4}},
             {{9.5f, 3}, {1, 0}, false, {-10, 10, 0, 0}, {10, 3}},          // x bounded, y free
             {{-9.5f, 3}, {-1, 0}, false, {-10, 10, 0, 0}, {-10, 3}},
             {{0, 20}, {0, 1}, false, {-10, 10, 0, 0}, {0, 21}},
             {{0, 4.5f}, {0, 1}, false, {0, 0, 5, -5}, {0, 5}},             // y bounded, x free
             {{0, -4.5f}, {0, -1}, false, {0, 0, 5, -5}, {0, -5}},
             {{20, 0}, {1, 0}, false, {-10, 0.0000005f, 0, 0}, {21, 0}},    // a maximum at or below 1e-6 is no bound
             {{20, 0}, {1, 0}, false, {-10, 0.000002f, 0, 0}, {0.000002f, 0}},
             {{0, 0}, {1, 0}, false, {kNaN, kNaN, kNaN, kNaN}, {1, 0}},     // broken bounds are none
         }) {
        // The arena's centre and limits are filled in for every row, so the rows with the flag off
        // also prove that they are ignored then: from 12.5 the hero reaches 13.5, while with the
        // flag on it stops at 10 + 2.7 = 12.7.
        HeroStep s{.position = c.from, .heading = c.heading, .speed = 10, .dt = 0.1f, .inBossArena = c.arena,
                   .arenaCenter = {10, -4}, .arenaLimitX = 2.7f, .arenaLimitY = 1.7f, .bounds = c.bounds};
        Vector2 p = NextHeroPosition(s);
        EXPECT_NEAR(p.x, c.to.x, 1e-5f) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(p.y, c.to.y, 1e-5f) << c.from.x << "," << c.from.y;
    }
    // An arena narrower than the hero's margin holds it at the centre.
    HeroStep tiny{.position = {10, -4}, .heading = {1, 0}, .speed = 1, .dt = 1, .inBossArena = true,
                  .arenaCenter = {10, -4}, .arenaLimitX = -0.3f, .arenaLimitY = -0.3f};
    // With a limit of -0.3 the lower edge would be 10.3 and the upper 9.7. Such a crossed range
    // has no valid position, so the centre is expected exactly, with no step taken.
    EXPECT_EQ(NextHeroPosition(tiny), (Vector2{10, -4}));
}

TEST_F(PlayerTest, TheArenaClampsOnlyDuringABossPhaseOutsideLevelType3) {
    struct Case {
        bool bossTime;
        int32_t levelType;
        float x;
    };
    // The step leads from 2.5 to 3.0. Only the first row pulls it back to the limit of 2.7; the
    // other two each fail one of the conditions and keep the full step.
    for (const Case& c : std::initializer_list<Case>{{true, 1, 2.7f}, {true, 3, 3.0f}, {false, 1, 3.0f}}) {
        UnitInstance& h = StartHero({2.5f, 0});
        // The limits are set on the manager by hand, before the frame that applies them.
        mgr->heroMoveLimitX = 2.7f;
        mgr->heroMoveLimitY = 1.7f;
        hero.bossTime = c.bossTime;
        hero.levelType = c.levelType;
        Frame({1, 0});
        EXPECT_NEAR(h.goPosition.x, c.x, 1e-5f) << c.bossTime << " type " << c.levelType;
        mgr->UnInit();
    }
}

// ---------------------------------------------------------------------------------------------
// Facing, arrow, animation states

TEST_F(PlayerTest, TheSkeletonFacesTheStickAndKeepsItsFacingAtRest) {
    StartHero();
    engine::GameObject* body = world.CreateGameObject("Body", Hero().UnitSceneObject.Get()->transform());
    // A scale other than 1 shows that turning changes only the sign of x and keeps the size.
    body->transform()->SetLocalScale({2, 2, 2});
    Player().skeletonTrans = body->transform();
    struct Case {
        float h;
        bool flip;
        float scaleX;
    };
    // The rows run on one hero and depend on their order: a row with 0 expects the facing left by
    // the row before it. Facing right is the unflipped state and has the negative x scale.
    for (const Case& c : std::initializer_list<Case>{
             {1, false, -2}, {0, false, -2}, {-0.5f, true, 2}, {0, true, 2}, {0.2f, false, -2}}) {
        Frame({c.h, 0});
        EXPECT_EQ(Hero().IsFlip, c.flip) << c.h;
        EXPECT_EQ(body->transform()->localScale().x, c.scaleX) << c.h;
    }
}

TEST_F(PlayerTest, TheArrowStandsOneUnitAheadAlongTheHeading) {
    StartHero({3, 4});
    ASSERT_NE(Player().guideGo.Get(), nullptr);
    host.forward = {0, -1};
    // The stick is at rest, so the arrow takes its direction from the battle's heading: from (3,
    // 4) along (0, -1) it stands at (3, 3).
    Frame({0, 0});
    engine::Transform* arrow = Player().guideGo.Get()->transform();
    EXPECT_EQ(arrow->position(), (Vector3{3, 3, 0}));
    // Half a turn may be reported as 180 or as -180 degrees, so only the size of the angle is
    // compared.
    EXPECT_NEAR(std::fabs(arrow->eulerAngles().z), 180.0f, 1e-3f);
}

TEST_F(PlayerTest, StandingAndMovingSwitchIdleAndRunAndFeedTheMovementTriggers) {
    StartHero();
    struct Case {
        Vector2 axes;
        A state;
        float moving, standing;
    };
    // One hero runs through all rows, so the times add up: standing grows from 0.1 to 0.2, then
    // the first moving frame sets it to 0 and starts the moving time. A purely vertical stick
    // counts as running too.
    for (const Case& c : std::initializer_list<Case>{
             {{0, 0}, A::Idle, 0, 0.1f}, {{0, 0}, A::Idle, 0, 0.2f}, {{0, 0.3f}, A::Run, 0.1f, 0},
             {{-1, 0}, A::Run, 0.2f, 0}, {{0, 0}, A::Idle, 0, 0.1f}}) {
        Frame(c.axes);
        EXPECT_EQ(Player().curAnimState, c.state);
        EXPECT_NEAR(Player().keepMovingTime, c.moving, 1e-6f);
        EXPECT_NEAR(Player().keepStandingTime, c.standing, 1e-6f);
    }
    // The triggers are called once in each of the five frames, whether the hero moves or stands.
    EXPECT_EQ(hero.triggers, 5);
    // A skill animation is a state of its own until movement asks again.
    Player().ChangeAnimState(A::Skill, 1);
    EXPECT_EQ(Player().curAnimState, A::Skill);
    // A frame at rest is enough to leave the skill state, as standing asks for Idle.
    Frame({0, 0});
    EXPECT_EQ(Player().curAnimState, A::Idle);
}

// ---------------------------------------------------------------------------------------------
// Hits and the bar

TEST_F(PlayerTest, TheBarFillsFollowHitPointsShieldAndMaximum) {
    // The shield fill covers hit points plus shield, the other fill hit points alone. Both are
    // divided by the maximum, or by the sum if that is larger: 80 + 40 over a maximum of 100 gives
    // 120 / 120 and 80 / 120.
    struct Case {
        int64_t hp, shield, max;
        bool showShield;
        float shieldFill, hpFill;
    };
    for (const Case& c : std::initializer_list<Case>{
             {50, 0, 100, false, 0.5f, 0.5f},
             {50, 30, 100, true, 0.8f, 0.5f},
             {80, 40, 100, true, 1.0f, 80.0f / 120.0f},  // over the maximum: the bar is shared
             {100, 0, 100, false, 1.0f, 1.0f},
             {0, 0, 100, false, 0, 0},
             {0, 0, 0, false, 0, 0},                      // no maximum: empty, not a division by 0
             {-5, 0, 100, false, 0, 0},
         }) {
        HeroBloodFill f = HeroBlood::Fill(c.hp, c.shield, c.max);
        EXPECT_EQ(f.showShield, c.showShield) << c.hp << " " << c.shield << " " << c.max;
        EXPECT_FLOAT_EQ(f.shield, c.shieldFill) << c.hp << " " << c.shield << " " << c.max;
        EXPECT_FLOAT_EQ(f.hp, c.hpFill) << c.hp << " " << c.shield << " " << c.max;
    }
}

TEST_F(PlayerTest, VibrationLengthsAreSmallPositiveIntegersOnly) {
    struct Case {
        const char* text;
        int32_t ms;
    };
    // The whole text must be digits with a value from 1 to 5000; signs, spaces, units and
    // fractions are all refused with 0. The last row does not fit in 32 bits and must be refused
    // as well, not wrapped into some valid length.
    for (const Case& c : std::initializer_list<Case>{{"50", 50}, {"1", 1}, {"5000", 5000}, {"5001", 0}, {"0", 0},
                                                     {"-5", 0}, {"+5", 0}, {"", 0}, {"abc", 0}, {"12ms", 0},
                                                     {" 5", 0}, {"3.5", 0}, {"99999999999", 0}}) {
        EXPECT_EQ(PlayerInstance::ParseVibratorMillisecond(c.text), c.ms) << '"' << c.text << '"';
    }
}

TEST_F(PlayerTest, AHitVibratesShowsTheEffectForHalfASecondAndRefreshesTheBar) {
    host.prefabJson = R"({"name": "T", "components": [{"type": "HeroBlood"}],
                          "children": [{"name": "Shield"}, {"name": "ShieldProgress"}, {"name": "HpProgress"}]})";
    // The component type is registered before StartHero, because the prefab that names it is
    // loaded there.
    RegisterHeroBloodComponentType();
    StartHero();
    ASSERT_NE(Player().hitGo.Get(), nullptr);
    ASSERT_NE(Player().heroBlood.Get(), nullptr);
    EXPECT_FALSE(Player().hitGo.Get()->activeSelf());
    EXPECT_FALSE(Player().heroBlood.Get()->goShield.Get()->activeSelf());  // shown from the start

    // A length that does not parse only suppresses the native call; the effect and the bar must
    // still react to the hit.
    tables.vibratorMillisecond = "abc";
    Hero().curHp = 40;
    Player().PlayerHurt(*mgr);
    EXPECT_TRUE(hero.sent.empty());
    EXPECT_TRUE(Player().hitGo.Get()->activeSelf());
    EXPECT_FLOAT_EQ(Player().heroBlood.Get()->Shown().hp, 0.4f);
    // The fill is drawn by scaling the progress object along x, so 40 hit points show as a scale
    // of 0.4.
    EXPECT_FLOAT_EQ(Player().heroBlood.Get()->hpProgress.Get()->transform()->localScale().x, 0.4f);

    tables.vibratorMillisecond = "80";
    mgr->PlayerHurt();
    EXPECT_EQ(hero.sent, std::vector<std::string>{"GAME_SetVibrator 80"});
    // 0.125 is exact in binary, so the frames add up without rounding: 0.375 s after three, with
    // the effect still on, and exactly 0.5 s after the fourth.
    for (int i = 0; i < 3; ++i) Frame({0, 0}, 0.125f);
    EXPECT_TRUE(Player().hitGo.Get()->activeSelf());
    Frame({0, 0}, 0.125f);  // half a second since the hit
    EXPECT_FALSE(Player().hitGo.Get()->activeSelf());
}

// ---------------------------------------------------------------------------------------------
// Draws, range, rerolls

TEST_F(PlayerTest, FreeDrawsWaitASecondThenComeOneAFrame) {
    StartHero();
    Player().totalFreeRandomCount = 2;
    // Frames of 0.25 s: four use up the second, then one draw a frame until none is owed.
    for (int expected : {0, 0, 0, 0, 1, 2, 2}) {
        // The frame that finishes the wait does not draw yet, so the first draw comes in the fifth
        // frame. The seventh shows that the count stops at the two owed.
        Frame({0, 0}, 0.25f);
        EXPECT_EQ(hero.freeDraws, expected);
    }
    EXPECT_EQ(Player().curFreeRandomCount, 2);
}

TEST_F(PlayerTest, PickUpRangeAndRerolls) {
    StartHero();
    Hero().curAddPickUpRange = 1;
    Hero().curAddPickUpRangeRate = 50;
    // The rate is a percentage of the table range only: 1 + 4 + 4 * 50 % = 7. Applied to the flat
    // bonus too, it would give 7.5.
    EXPECT_FLOAT_EQ(Player().GetPickUpRange(*mgr), 1 + 4 + 2);
    EXPECT_FALSE(Player().IsReRandom());
    Player().totalReRandomCount = 1;
    EXPECT_TRUE(Player().IsReRandom());
    // Marks one reroll as used, which exhausts the total of 1.
    Player().AddReRandomCount();
    EXPECT_FALSE(Player().IsReRandom());
}

TEST_F(PlayerTest, TheMagnetPullsListedItemsInRangeWithARecoilWhenNear) {
    StartHero();
    // The distances are 1, 4 and 9 against a range of 5: near enough for the recoil, in range
    // without it, and out of reach.
    UnitHandle near = Create(kItem, {1, 0}), far = Create(kItem, {4, 0}), out = Create(kItem, {9, 0});
    Player().PickItemByRange(*mgr, 5, {kItem});
    EXPECT_TRUE(mgr->ItemOf(near)->isPicking);
    EXPECT_FLOAT_EQ(mgr->ItemOf(near)->pickUpTime, 0.3f);
    EXPECT_TRUE(mgr->ItemOf(far)->isPicking);
    EXPECT_EQ(mgr->ItemOf(far)->pickUpTime, 0);
    EXPECT_FALSE(mgr->ItemOf(out)->isPicking);
}

// ---------------------------------------------------------------------------------------------
// Death and revival

TEST_F(PlayerTest, ADeathOffersARevivalOrEndsTheBattleOnce) {
    struct Case {
        int32_t rebirths, adRebirths;
        bool guidePassed;
        const char* calls;
    };
    // Either kind of rebirth is enough for the offer, but only once the guide stage is passed;
    // otherwise progress is saved and the battle is lost. With no rebirth of either kind it is
    // lost without a save.
    for (const Case& c : std::initializer_list<Case>{
             {1, 0, true, "save pause revive-view "},
             {0, 2, true, "save pause revive-view "},
             {1, 1, false, "save lost "},
             {0, 0, true, "lost "},
         }) {
        StartHero();
        // The recorder outlives each row's hero, so the calls of the row before must be dropped.
        hero.calls.clear();
        hero.rebirths = c.rebirths;
        hero.adRebirths = c.adRebirths;
        hero.guidePassed = c.guidePassed;
        Hero().curHp = 0;
        Frame({1, 0});
        // The second frame meets a hero whose death is already handled. If it were handled again,
        // the expected words would appear twice.
        Frame({1, 0});
        EXPECT_EQ(hero.calls, c.calls) << c.rebirths << c.adRebirths << c.guidePassed;
        EXPECT_TRUE(Hero().isDeath);
        // The stick is held to the right in both frames, so a living hero would have moved.
        EXPECT_EQ(Hero().goPosition, (Vector2{0, 0}));  // the dead stand still
        mgr->UnInit();
    }
}

TEST_F(PlayerTest, CheckPlayerDeathAnswersForALivingOrDeadHero) {
    EXPECT_FALSE(mgr->CheckPlayerDeath());  // no hero yet
    StartHero();
    EXPECT_FALSE(mgr->CheckPlayerDeath());
    Hero().curHp = -3;
    // The check does more than answer: without any frame it carries out the death itself, marking
    // the hero and ending the battle. Hit points below zero count as dead just like zero.
    EXPECT_TRUE(mgr->CheckPlayerDeath());
    EXPECT_TRUE(Hero().isAfterDeath);
    EXPECT_EQ(hero.calls, "lost ");
}

TEST_F(PlayerTest, ARevivalRestoresTheHeroKillsTheCrowdAndIsRefusedForTheLiving) {
    StartHero();
    UnitHandle monster = Create(kMonster), boss = Create(kMonster, {}, 2, static_cast<int32_t>(MonsterType::Boss));
    // Drops whatever was granted at the start, so that the final comparison sees the revival's
    // grant alone.
    hero.given.clear();
    EXPECT_FALSE(Player().SetHeroRebirth(*mgr));  // alive: nothing to undo
    EXPECT_FALSE(mgr->Get(monster)->isDeath);
    Hero().curHp = 0;
    // Hit points of 0 alone do not mark the death; the tick handles it and sets the flag checked
    // next.
    mgr->TickPlayer(0.1f);
    ASSERT_TRUE(Hero().isAfterDeath);
    EXPECT_TRUE(Player().SetHeroRebirth(*mgr));
    EXPECT_EQ(Hero().curHp, Hero().GetMaxHp());
    EXPECT_FALSE(Hero().isDeath);
    EXPECT_FALSE(Hero().isAfterDeath);
    // The ordinary monster is killed and also marked as counted, while the boss survives the
    // revival.
    EXPECT_TRUE(mgr->Get(monster)->isDeath);
    EXPECT_TRUE(mgr->Get(monster)->isDeathCount);
    EXPECT_FALSE(mgr->Get(boss)->isDeath);
    // Exactly one skill is granted by the revival, to the hero's own id.
    EXPECT_EQ(hero.given, (std::vector<std::pair<int32_t, int32_t>>{{Hero().Guid, PlayerInstance::kRebirthSkillId}}));
}

// ---------------------------------------------------------------------------------------------
// Arrival

TEST_F(PlayerTest, TheHeroArrivesAtTheOriginCarryingTheRigWithItsAttachments) {
    engine::GameObject* main = world.CreateGameObject("MainRoot");
    engine::GameObject* items = world.CreateGameObject("ItemRoot");
    engine::GameObject* rig = world.CreateGameObject("CameraRoot");
    rig->transform()->SetPosition({2, 3, -10});
    host.mainRoot = main->transform();
    hero.itemRoot = items->transform();
    hero.rig = rig->transform();
    heroRow->size = 2;
    hero.chosen = {7001, 7002};
    // Init asks for the hero and AnswerAll delivers it. The roots, the rig and the row's size have
    // to be set before this, since they are used on arrival.
    mgr->Init();
    host.AnswerAll();
    UnitInstance& h = Hero();
    engine::Transform* t = h.UnitSceneObject.Get()->transform();
    EXPECT_EQ(t->parent(), main->transform());
    EXPECT_EQ(h.UnitSceneObject.Get()->GetName(), std::to_string(h.Guid));
    EXPECT_EQ(t->position(), (Vector3{0, 0, 0}));
    EXPECT_EQ(t->localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(rig->transform()->parent(), t);
    // Attaching keeps the world position. Under a parent at the origin with scale 2 the rig's
    // local position becomes (1, 1.5, -5); keeping the local values instead would move the camera.
    EXPECT_EQ(rig->transform()->position(), (Vector3{2, 3, -10}));  // where it stood
    EXPECT_TRUE(crowd.IsValid(h.sid));
    EXPECT_EQ(host.startedSkills, std::vector<int32_t>{h.Guid});  // the row's skills, then the chosen ones
    EXPECT_EQ(hero.given, (std::vector<std::pair<int32_t, int32_t>>{{h.Guid, 7001}, {h.Guid, 7002}}));
    EXPECT_EQ(host.initFinishCount, 1);
    EXPECT_FLOAT_EQ(Player().showFreeWaitTime, 1);

    // The attachments are requested only once the hero has arrived, so they need a second round of
    // answers.
    host.AnswerAll();  // the arrow, the hit effect, the bar
    engine::GameObject* arrow = Player().guideGo.Get();
    engine::GameObject* hit = Player().hitGo.Get();
    engine::GameObject* bar = Player().bloodGo.Get();
    ASSERT_TRUE(arrow && hit && bar);
    // The arrow hangs under the item root, so neither the hero's scale nor its movement carries
    // over to it; the frame has to place it.
    EXPECT_EQ(arrow->transform()->parent(), items->transform());
    EXPECT_EQ(hit->transform()->parent(), t);
    // Under a hero of scale 2, a local scale of 0.5 gives a world scale of 1.
    EXPECT_EQ(hit->transform()->localScale(), (Vector3{0.5f, 0.5f, 0.5f}));  // keeps its own size
    EXPECT_FALSE(hit->activeSelf());
    EXPECT_EQ(bar->transform()->localScale(), (Vector3{6.25f, 6.25f, 6.25f}));
    EXPECT_EQ(bar->transform()->localPosition(), (Vector3{-0.08f, -2.74f, -1}));
}

TEST_F(PlayerTest, StartingSkillsComeFromTheSaveOrNotAtAllInTheEditor) {
    hero.skillEditor = true;
    StartHero();
    // The row still lists a skill from SetUp, so an empty list here means that the editor mode
    // held it back.
    EXPECT_TRUE(host.startedSkills.empty());
    EXPECT_TRUE(hero.given.empty());
    mgr->UnInit();

    // Differs from the usual host only in reporting that archives exist, which makes the saved
    // skills take the place of the row's.
    struct ArchiveHost : FakeHost {
        bool HasArchives() const override { return true; }
    };
    ArchiveHost archived;
    archived.world = &world;
    archived.rows = host.rows;
    archived.heroes = host.heroes;
    archived.crowd = &crowd;
    hero.skillEditor = false;
    hero.save = {.skillIds = {9001, 9002}, .curReRandomCount = 2, .curFreeRandomCount = 1};
    // A second manager on the archived host, with the same recorder. The first hero granted
    // nothing, so the grants compared below all come from this one.
    UnitManager units(archived);
    units.SetHeroHost(hero);
    units.Init();
    archived.AnswerAll();
    EXPECT_TRUE(archived.startedSkills.empty());
    int32_t id = units.GetPlayerUnitGuid();
    EXPECT_EQ(hero.given, (std::vector<std::pair<int32_t, int32_t>>{{id, 9001}, {id, 9002}}));
    EXPECT_EQ(units.Player()->curReRandomCount, 2);
    EXPECT_EQ(units.Player()->curFreeRandomCount, 1);
}

TEST_F(PlayerTest, LateAttachmentsForAHeroThatIsGoneAreNeverPlaced) {
    // Keeps every answer queued until AnswerAll, even for assets already loaded, so the test
    // decides when the late ones arrive.
    host.answerCachedAtOnce = false;
    mgr->Init();
    host.AnswerAll();  // the hero; its attachments are still on their way
    ASSERT_EQ(host.requests.size(), 3u);
    // Creates the templates before the objects are counted; otherwise they would raise the count
    // and look like placed attachments.
    for (auto& r : host.requests) host.Template(r.address);  // templates are objects of their own
    size_t objects = world.ObjectCount();
    // The waiting requests were made under the earlier epoch, so their answers must now be
    // discarded without creating any object.
    host.epoch = 2;  // the battle moved on
    host.AnswerAll();
    EXPECT_EQ(world.ObjectCount(), objects);
    EXPECT_EQ(mgr->Player()->guideGo.Get(), nullptr);

    // The hero of a new battle does not take the old one's answers either.
    host.epoch = 1;
    mgr->UnInit();
    mgr->Init();
    host.AnswerAll();
    // Takes the old hero's callbacks out of the queue so that they can be fired later by hand. A
    // moved-from vector has no guaranteed content, hence the clear.
    auto late = std::move(host.requests);
    host.requests.clear();
    mgr->UnInit();
    mgr->Init();
    host.AnswerAll();  // a new hero (new id, maybe the same slot)
    // The epoch is the same as when these requests were made, so only the hero's identity can tell
    // that the answers are stale.
    for (auto& r : late) r.callback(host.Template(r.address));
    // The new hero's own attachments are still queued, so anything found here could only have come
    // from the old answers.
    EXPECT_EQ(mgr->Player()->guideGo.Get(), nullptr);
    EXPECT_EQ(mgr->Player()->hitGo.Get(), nullptr);
}

}  // namespace
}  // namespace horde::battle::test
