// The level's timetable over a real battle: wave timing and counts from MonsterRefresh rows, the
// top-up of little monsters, the boss road from warning to victory, chests, bounds and the clock
// text.
#include <gtest/gtest.h>

#include "BattleManagerFixture.h"
#include "battle/units/UnitManager.h"

namespace horde::battle::test {
namespace {

// Adds the rows these tests run on and makes three script hooks write to Calls. Row 31 has two
// slots: from 0 two of 2001001 every 10 without limit, and from 60 one of 2001002 every 5, at most
// three times. Row 32 brings five at once and has an interval too long to repeat within a test.
inline constexpr const char* kWaveScripts = R"(
local function record(text) Calls[#Calls + 1] = text end
function GameLevelUtils:openBossWarning() record("openBossWarning") end
function GameLevelUtils:refreshNextBossInfo() record("refreshNextBossInfo") end
function GameLevelUtils:setTargetInfoVisible(v) record("setTargetInfoVisible " .. tostring(v)) end
Tables.ConstConfig.bossRefreshTime = 10
Tables.EntityBase[2] = {id = 2, resPath = "Monster"}
Tables.Entity[2001001] = {id = 2001001, type = 1, entityBase = 2, hpAddition = 1}
Tables.Entity[2001002] = {id = 2001002, type = 1, entityBase = 2, hpAddition = 1}
Tables.Entity[4001001] = {id = 4001001, type = 4, entityBase = 2}
Tables.Entity[4001002] = {id = 4001002, type = 4, entityBase = 2}
Tables.GameLevel[5] = {id = 5, levelType = 1, monsterRefresh = {31}}
Tables.GameLevel[6] = {id = 6, levelType = 1, monsterRefresh = {32}, isRefreshFill = true}
Tables.GameLevel[7] = {id = 7, levelType = 2}
Tables.GameLevel[8] = {id = 8, levelType = 3}
Tables.MonsterRefresh[31] = {id = 31, startTime = {0, 60}, entityId = {{2001001}, {2001002}}, num = {{2}, {1}},
                             refreshInterval = {{10}, {5}}, refreshNum = {{-1}, {3}}}
Tables.MonsterRefresh[32] = {id = 32, startTime = {0}, entityId = {{2001001}}, num = {{5}},
                             refreshInterval = {{1000}}, refreshNum = {{-1}}}
)";

class LevelTest : public BattleManagerTest {
protected:
    void SetUp() override {
        BattleManagerTest::SetUp();
        Run(kWaveScripts);
        // The rows above are added after the base SetUp, so a new table manager is initialised
        // here, before any level starts.
        tables = std::make_shared<TableManager>();
        ASSERT_TRUE(tables->Init());
    }
    void StartLevel(int32_t id) {
        Start("{gameLevelId = " + std::to_string(id) + ", heroId = 1001, baseHp = 100, baseAttack = 10}");
    }
    LevelManager& Level() { return *battle->LevelMgr(); }
    size_t Count(int32_t templateId) {
        // A template with no units may have no list at all, which counts as 0.
        const UnitManager::HandleList* list = battle->UnitMgr()->GetUnitByTemplateId(templateId);
        return list ? list->size() : 0;
    }
};

TEST_F(LevelTest, EntitiesSpawnWhenTheirSlotOpensThenEveryIntervalWithinTheirLimit) {
    StartLevel(5);
    // dt 1: a timer of 10 counts down over ten ticks, so slot 0 spawns at 1, 12, 23, 34, 45, 56.
    for (int t = 1; t <= 59; ++t) Level().Tick(1);
    // Six spawns of two units each make 12.
    EXPECT_EQ(Count(2001001), 12u);
    EXPECT_EQ(Count(2001002), 0u);
    // At 60 both slots are live; after it slot 0 is closed and slot 1 stops at its third spawn.
    for (int t = 60; t <= 100; ++t) Level().Tick(1);
    // After 56 the next spawn of slot 0 would fall at 67, but the slot has closed by then, so the
    // count stays at 12.
    EXPECT_EQ(Count(2001001), 12u);
    // Forty ticks leave time for more than three spawns at an interval of 5, so it is refreshNum
    // that stops the slot.
    EXPECT_EQ(Count(2001002), 3u);
    EXPECT_FLOAT_EQ(*Level().littleRefresh.Count(0, 1, 0), 3.0f);
    EXPECT_TRUE(log.ContainsSubstring("LevelManager: wave at"));
}

TEST_F(LevelTest, LittleWavesTopUpToHeroLevelTimesTwoMinuteBlocks) {
    struct Case {
        int preexisting;
        // The wave's own five come first, then the top-up to T = 8. With none before, 5 + 3 = 8
        // are created; with one before, 1 + 5 = 6 leaves 2 more, so 7; with ten before, 15 is
        // already above 8 and only the five remain.
        size_t created;
    } cases[] = {{10, 5}, {1, 7}, {0, 8}};
    for (const Case& c : cases) {
        StartLevel(6);
        battle->curLevel = 4;
        // The earlier units use another template, so they count towards the total on the field but
        // not in Count(2001001).
        for (int k = 0; k < c.preexisting; ++k) battle->UnitMgr()->CreateInstance({.templateId = 2001002, .group = 2});
        Level().curTime = 249.5f;  // T = 4 x floor(250 / 120) = 8
        Level().Tick(0.5f);
        EXPECT_EQ(Count(2001001), c.created) << c.preexisting;
        battle->UnInit();
    }
}

TEST_F(LevelTest, TheBossRoadFromWarningToVictory) {
    StartLevel(1);  // boss schedule 21: 2001001 and 2001002 at 75 s, warning 10 s ahead
    EXPECT_EQ(Level().bossTemplateIdList, (std::vector<int32_t>{2001001, 2001002}));
    Force(S::Doing);
    // At 65 the distance is 75 - 65 = 10, which is not below the warning time of 10, so nothing is
    // called yet.
    for (int t = 1; t <= 65; ++t) Level().Tick(1);
    EXPECT_EQ(Calls(), "");
    Level().Tick(1);  // 66: 75 - 66 < 10
    EXPECT_EQ(Calls(), "openBossWarning");
    for (int t = 67; t <= 75; ++t) Level().Tick(1);
    EXPECT_EQ(Calls(), "openBossWarning");  // once per start time
    // Reaching 75 only lists the bosses and notes the time; the fight starts a tick later and the
    // units come from CreateBoss.
    EXPECT_EQ(Level().curBossList, (std::vector<int32_t>{2001001, 2001002}));
    EXPECT_EQ(Level().killBossTime, (std::vector<float>{75}));
    Level().Tick(1);  // the next tick asks for the fight
    EXPECT_EQ(battle->CurrentState(), S::Boss);
    Level().CreateBoss(1, 2, 0);
    EXPECT_EQ(Count(2001001) + Count(2001002), 2u);
    ClearCalls();
    // One of the two bosses is still to be killed, so the battle stays in the boss state.
    Level().BossDeath(2001001);
    EXPECT_FALSE(Level().IsKillAllBoss());
    EXPECT_EQ(battle->CurrentState(), S::Boss);
    Level().BossDeath(2001002);
    // The second death brings the count up to the number of bosses, which ends the battle as a
    // win.
    EXPECT_EQ(Level().killBossCount, 2);
    EXPECT_TRUE(Level().IsKillAllBoss());
    EXPECT_EQ(battle->CurrentState(), S::Over);
    EXPECT_TRUE(battle->IsPass);
    EXPECT_NE(Calls().find("refreshNextBossInfo | setTargetInfoVisible false"), std::string::npos) << Calls();
    // The slot fired: it never fires again.
    Level().curBossList.clear();
    for (int t = 0; t < 5; ++t) Level().Tick(1);
    EXPECT_TRUE(Level().curBossList.empty());
}

TEST_F(LevelTest, AResumedFightCreatesItsBossesWhereTheirRulePutsThem) {
    StartLevel(1);
    // The same template is listed twice on purpose: each entry makes its own boss, and equal ids
    // are not merged.
    Level().curBossList = {2001001, 2001001};
    Level().CheckBattleArchivesBossTime();
    EXPECT_EQ(Count(2001001), 2u);
    // The flag is switched by hand to show that BossTiming depends on it: with the same bosses
    // present, it does nothing until the flag is set again.
    Level().isBossTime = false;
    ClearCalls();
    Level().BossTiming();  // no fight: nothing
    EXPECT_EQ(Calls(), "");
    Level().isBossTime = true;
    Level().BossTiming();
    EXPECT_EQ(Calls(), "playSound 2001");  // the boss music, element 0 of bossSound
}

TEST_F(LevelTest, WeightedChestPicks) {
    IntPairMap one, two, odd;
    // The pick walks the weights as a running sum. With 30 and 50, rolls 1 to 30 give the first
    // chest, 31 to 80 the second, and 81 is past the end and gives 0. A roll of 0 gives nothing,
    // and a chest with a zero or negative weight is not picked.
    one.TryAdd(4001001, 100);
    two.TryAdd(4001001, 30);
    two.TryAdd(4001002, 50);
    odd.TryAdd(4001001, 0);
    odd.TryAdd(4001002, -5);
    struct Case {
        const IntPairMap* map;
        int32_t r;
        int32_t want;
    } cases[] = {{&one, 0, 0},   {&one, 1, 4001001},  {&one, 99, 4001001}, {&two, 1, 4001001}, {&two, 30, 4001001},
                 {&two, 31, 4001002}, {&two, 80, 4001002}, {&two, 81, 0}, {&odd, 0, 0}, {&odd, 50, 0}};
    for (const Case& c : cases) EXPECT_EQ(LevelManager::PickTreasure(*c.map, c.r), c.want) << c.r;
}

TEST_F(LevelTest, ClockText) {
    struct Case {
        // Seconds are cut, not rounded: 65.7 is 1 minute and 5 seconds. Minutes run on past 99
        // instead of turning into hours, so 6005 reads 100:05, while negative times and NaN read
        // as zero.
        float seconds;
        const char* text;
    } cases[] = {{0, "00:00"}, {65.7f, "01:05"}, {599, "09:59"}, {6005, "100:05"}, {-3, "00:00"}, {NAN, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(LevelManager::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST_F(LevelTest, BoundsByLevelType) {
    struct Case {
        int32_t level;
        bool type3;
        bool type2;
    } cases[] = {{5, false, false}, {7, false, true}, {8, true, false}};
    for (const Case& c : cases) {
        StartLevel(c.level);
        const float W = battle->GetWorldViewWidthHalf(), H = battle->GetWorldViewHeightHalf();
        // A level of type 1 keeps all four limits at zero. Type 2 limits only x, to one unit
        // inside the view's half width. Type 3 has fixed limits in x and takes those in y from the
        // view's half height.
        engine::Vector4 want{};
        if (c.type2) want = {-(W - 1), W - 1, 0, 0};
        if (c.type3) want = {-10.25f, 10.25f, H - 3.5f, -(H - 1)};
        EXPECT_EQ(Level().heroMoveMax, want) << c.level;
        if (c.type3) {
            // The two camera limits mirror each other in x and leave y at zero.
            EXPECT_EQ(Level().cameraTopLeft, (engine::Vector2{W - 11.25f, 0}));
            EXPECT_EQ(Level().cameraBottomRight, (engine::Vector2{11.25f - W, 0}));
        }
        // Each case needs a battle of its own, as the limits depend on the level it was started
        // with.
        battle->UnInit();
    }
}

TEST_F(LevelTest, MonsterHitPointsGrowWithTimeAndHeroLevel) {
    Run("Tables.GameLevel[9] = {id = 9, hp = 120, chapter = 3}");
    // Row 9 is added after SetUp has read the tables, so they are built once more before the level
    // starts.
    tables = std::make_shared<TableManager>();
    ASSERT_TRUE(tables->Init());
    StartLevel(9);
    battle->curLevel = 2;
    Level().curTime = 60;
    // The sum is the level's base of 120, the 60 seconds elapsed, and 6, which is hero level 2
    // times chapter 3.
    EXPECT_FLOAT_EQ(Level().GetGameLevelHp(), 120 + 60 + 6);
}

}  // namespace
}  // namespace horde::battle::test
