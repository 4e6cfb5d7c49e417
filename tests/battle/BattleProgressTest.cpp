// Progress inside a real battle: experience and level-ups, the level-up draw with forced random
// values, the guided first draw, choices, chests, rewards and damage shares.
#include <deque>
#include <utility>

#include "BattleManagerFixture.h"
#include "battle/BattleBindings.h"
#include "battle/units/BattleUnitHost.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"

namespace horde::battle::test {
namespace {

// Skill ids are group * 1000 + level. Active 101 (3 levels), 102 (2), 103 (1); passive 201, 202;
// the super weapon 301 evolves from 101 at level 3; 901 stands for the fallback item 4001005;
// 401 is listed for the draw but has no Skill rows.
constexpr const char* kProgressScripts = R"(
local function record(text) Calls[#Calls + 1] = text end
LastStage = 10
function GameLevelUtils:refreshExp(f) record(string.format("refreshExp %.2f", f)) end
function GameLevelUtils:refreshLevel(level) record("refreshLevel " .. tostring(level)) end
function GameLevelUtils:refreshCoin() record("refreshCoin") end
function GameLevelUtils:openSelectSkillView() record("openSelectSkillView") end
function GameLevelUtils:openTurntableView() record("openTurntableView") end
function GameLevelUtils:getLastStageId() return LastStage end
local c = Tables.ConstConfig
c.levelUpExp = {10, 20, 30}
c.newPlayerGuideSkills = {103, 201, 202}
c.dropSuperWeapon = 10
c.dropExistSkill = 50
c.dropBoxSuperWeapon = 30
c.addCoinSoundId = 1002
c.addCoinSoundInterval = 0.5
local level = Tables.GameLevel[1]
level.fullFall = {4001005}
level.activeSkillNum = 4
level.passiveSkillNum = 4
level.dropCoinMin = 10
level.dropCoinMax = 20
local function skill(group, lv, maxLevel, kind, extra)
    local row = {id = group * 1000 + lv, group = group, level = lv, maxLevel = maxLevel, activeSkill = kind}
    for k, v in pairs(extra or {}) do row[k] = v end
    Tables.Skill[row.id] = row
end
for lv = 1, 3 do skill(101, lv, 3, 1) end
for lv = 1, 2 do skill(102, lv, 2, 1) end
skill(103, 1, 1, 1)
skill(201, 1, 2, 2) skill(201, 2, 2, 2)
skill(202, 1, 1, 2)
skill(301, 1, 1, 1)
skill(901, 1, 1, 0)
skill(501, 1, 1, 1, {effectType = 25, triggerType = 11, triggerParam1 = 5})
skill(601, 1, 1, 0, {effectType = 4, triggerType = 10, effectParam1 = {7}})
skill(701, 1, 1, 0, {triggerType = 16, triggerParam1 = 5})
Tables.DropSkill = {
    [1] = {id = 1, groupId = 101}, [2] = {id = 2, groupId = 102}, [3] = {id = 3, groupId = 103},
    [4] = {id = 4, groupId = 201}, [5] = {id = 5, groupId = 202},
    [6] = {id = 6, groupId = 301, isSuperWeapon = true, precondition = {{101, 3}}},
}
Tables.Entity[4001005] = {id = 4001005, type = 4, entityBase = 1, skill = {901001}}
)";

// Runs a real battle on small tables with every random value under the test's control. SetUp adds
// the progress tables to those of the base fixture, StartFight brings the battle to its fighting
// state, and a test then forces values through draws and reads the requested ranges back from
// asked. Both containers live as long as the test, not the battle, so a test that starts several
// battles must reset them itself where it compares them.
class BattleProgressTest : public BattleManagerTest {
protected:
    // The scripts run before Init because the battle reads the tables as they were when Init last
    // ran. A later change in Lua needs another Init, which Table does.
    void SetUp() override {
        BattleManagerTest::SetUp();
        Run(kProgressScripts);
        ASSERT_TRUE(tables->Init());
    }

    // Leaves the battle in Doing with no calls recorded. Tests that loop over cases pair it with
    // UnInit, so each case gets a fresh hero, level and coin count.
    void StartFight() {
        Start();
        HeroArrives();
        ASSERT_EQ(battle->CurrentState(), S::Doing);
        // Notes each requested range, then returns the next forced value, or the lower bound once
        // the queue is empty. A test that forces nothing thus gets 0 for a draw over 0 to 100 and
        // the first entry of each list.
        battle->SetDrawSource([this](int32_t low, int32_t high) {
            asked.emplace_back(low, high);
            if (draws.empty()) return low;
            int32_t v = draws.front();
            draws.pop_front();
            return v;
        });
        ClearCalls();
    }
    // Replaces a ConstConfig or row value and reloads the tables.
    void Table(const std::string& assignment) {
        Run(assignment);
        ASSERT_TRUE(tables->Init());
    }
    SkillManager& Skills() { return *battle->SkillMgr(); }
    // Gives the hero a group at an exact level without a draw, a choice or any experience.
    void Own(int32_t group, int32_t level) { ASSERT_NE(Skills().SetOrAddHeroSkill(group, level, 0), nullptr); }
    // Returns 0 for a group the hero does not own, which no real level in these tables uses.
    int32_t HeroLevelOf(int32_t group) {
        SkillInstance* s = Skills().GetHeroSkillInstanceByGroupId(group);
        return s ? s->skillConfigInfo->level : 0;
    }
    // A template without units may have no list at all, so a null list counts as zero items.
    size_t ItemCount(int32_t templateId) {
        const UnitManager::HandleList* list = battle->UnitMgr()->GetUnitByTemplateId(templateId);
        return list ? list->size() : 0;
    }
    // Counts lines, not occurrences: a line that holds the fragment twice still adds one.
    size_t LogLinesWith(std::string_view fragment) {
        size_t n = 0;
        for (const std::string& line : log.Texts()) n += line.find(fragment) != std::string::npos;
        return n;
    }

    // Values to hand out, front first. Leftovers would be used by the next draw, whatever it is
    // for.
    std::deque<int32_t> draws;
    // Lower and upper bound of each draw in request order. For picks from a list the upper bound
    // is the list's size, one past the last index.
    std::vector<std::pair<int32_t, int32_t>> asked;
};

using Ints = std::vector<int32_t>;
using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// --- experience -------------------------------------------------------------------------------------

TEST_F(BattleProgressTest, ExperienceRaisesOneLevelPerGainAndCarriesTheSurplus) {
    StartFight();
    battle->AddExp(35);  // needs 10: level 1 with 25 left, although 25 covers the next 20
    EXPECT_EQ(battle->curLevel, 1);
    EXPECT_EQ(battle->curExp, 25);
    EXPECT_EQ(battle->CurrentState(), S::Pause);
    // The bar shows 25 / 20 = 1.25: the surplus is measured against the next level's need and is
    // not capped at 1. The choice opens before the level and the bar are refreshed.
    EXPECT_EQ(Calls(), "openSelectSkillView | refreshLevel 1 | refreshExp 1.25");

    // Leaves the pause that the level-up caused, so the next gain meets a running battle.
    battle->CheckTransition();
    ClearCalls();
    battle->AddExp(1);  // 26 >= 20: level 2 with 6 left; from now on every level needs 30
    EXPECT_EQ(battle->curLevel, 2);
    EXPECT_EQ(battle->curExp, 6);
    EXPECT_EQ(battle->GetLevelUpExpLimit(), 30);
    // 6 of the 30 needed gives 0.20.
    EXPECT_EQ(Calls(), "openSelectSkillView | refreshLevel 2 | refreshExp 0.20");

    battle->CheckTransition();
    battle->AddExp(30);
    EXPECT_EQ(battle->curLevel, 3);
    EXPECT_EQ(battle->curExp, 6);
    // Level 3 lies past the end of the three-entry list, so the last entry, 30, is used again. The
    // gain before it took 6 + 30 = 36 down to 6.
    EXPECT_EQ(battle->GetLevelUpExpLimit(), 30);

    battle->CheckTransition();
    ClearCalls();
    battle->AddExp(3);  // short of a level: no pause, only the bar
    EXPECT_EQ(battle->curLevel, 3);
    EXPECT_EQ(battle->CurrentState(), S::Doing);
    EXPECT_EQ(Calls(), "refreshExp 0.30");
}

// The battle calls into GameLevelUtils all the time; a script that fails there is logged and the
// battle goes on with the default answer (the level-up still happens, nothing is thrown).
TEST_F(BattleProgressTest, AFailingGameLevelUtilsCallIsLoggedAndTheBattleGoesOn) {
    StartFight();
    // Both a call that only informs the interface and one whose answer the draw uses are broken,
    // so the level-up must survive either kind of failure.
    Run("function GameLevelUtils:refreshExp() error('bar broken') end\n"
        "function GameLevelUtils:getLastStageId() error('stage broken') end");
    EXPECT_NO_THROW(battle->AddExp(13));  // needs 10
    EXPECT_EQ(battle->curLevel, 1);
    EXPECT_EQ(battle->curExp, 3);
    EXPECT_EQ(battle->CurrentState(), S::Pause);  // the draw still opens
    EXPECT_TRUE(log.ContainsSubstring("GameLevelUtils.refreshExp failed"));
    EXPECT_TRUE(log.ContainsSubstring("bar broken"));
}

TEST_F(BattleProgressTest, ALevelUpCountsForTheHerosLevelUpSkills) {
    StartFight();
    battle->AddSkillToPlayer(701001);
    battle->AddExp(10);
    SkillInstance* counter = Skills().GetHeroSkillInstanceByGroupId(701);
    ASSERT_NE(counter, nullptr);
    // The level-up reached the skill's counter through AddExp; nothing here touches the skill
    // directly after adding it.
    EXPECT_EQ(counter->curLevelUpCount, 1);
}

TEST_F(BattleProgressTest, ExperienceIsIgnoredOnceTheBattleIsOver) {
    StartFight();
    // Ending the battle comes first; 50 experience would otherwise be enough for a level, and even
    // the bar refresh must stay away.
    battle->ChangeToOverState(false);
    ClearCalls();
    battle->AddExp(50);
    EXPECT_EQ(battle->curLevel, 0);
    EXPECT_EQ(battle->curExp, 0);
    EXPECT_EQ(Calls(), "");
}

TEST_F(BattleProgressTest, ABrokenExperienceListNeverLevelsUpOrDividesByNothing) {
    struct Case {
        const char* list;
        int32_t level;
        const char* calls;
        size_t logs;
    };
    // An empty list gives no limit to reach, so the level stays 0, the bar shows 0 and one line is
    // logged. An entry of 0 or less is reached at once and costs nothing: 4 experience stays 4,
    // where subtracting -5 would have made it 9. The bar then shows 1.00 instead of dividing by
    // zero.
    for (const Case& c : std::initializer_list<Case>{
             {"{}", 0, "refreshExp 0.00", 1},                                     // no level is reachable
             {"{0}", 1, "openSelectSkillView | refreshLevel 1 | refreshExp 1.00", 0},  // a free level: a full bar
             {"{-5}", 1, "openSelectSkillView | refreshLevel 1 | refreshExp 1.00", 0},
         }) {
        Table(std::string("Tables.ConstConfig.levelUpExp = ") + c.list);
        StartFight();
        // Cleared after the start, so that only lines written by AddExp are counted.
        log.Clear();
        battle->AddExp(4);
        EXPECT_EQ(battle->curLevel, c.level) << c.list;
        EXPECT_EQ(battle->curExp, 4) << c.list;  // a negative entry hands out no experience
        EXPECT_EQ(Calls(), c.calls) << c.list;
        EXPECT_EQ(LogLinesWith("levelUpExp is empty"), c.logs) << c.list;
        battle->UnInit();
    }
}

// --- the level-up draw ------------------------------------------------------------------------------

TEST_F(BattleProgressTest, AFirstLevelUpBeforeTheGuideIsPassedOffersTheGuideSkills) {
    // Set before the battle starts. The offer then equals newPlayerGuideSkills in its order, and
    // the empty asked list proves that no random value was used.
    Run("GuidePassed = false");
    StartFight();
    battle->AddExp(10);
    EXPECT_EQ(battle->ChooseDropList, (Ints{103, 201, 202}));
    EXPECT_TRUE(asked.empty());  // no draw
    battle->CheckTransition();
    // The first level-up consumed its 10 exactly, so this gain meets the second limit of 20 with
    // nothing carried over.
    battle->AddExp(20);  // the second level-up draws
    EXPECT_FALSE(asked.empty());
}

TEST_F(BattleProgressTest, TheCandidatesFollowTheHerosSkillsAndTheTableRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> owned;  // group, level
        const char* change;                              // applied to the tables first
        Ints super, ordinary;
    };
    // Take the second case: 101 at level 3 is at its top, so it leaves the ordinary list, and it
    // also meets the precondition {101, 3} that opens 301. 102 at level 1 of 2 stays as an
    // upgrade. The cases on full slots follow the same idea: with one passive slot taken by 201,
    // 202 is out but 201 can still rise.
    for (const Case& c : std::initializer_list<Case>{
             {"fresh hero: the super weapon is not open yet", {}, "", {}, {101, 102, 103, 201, 202}},
             {"owned and maxed groups are skipped; the super weapon opens", {{101, 3}, {102, 1}}, "", {301},
              {102, 103, 201, 202}},
             {"a row above the last stage is skipped", {}, "Tables.DropSkill[3].unlockLevel = 11", {},
              {101, 102, 201, 202}},
             {"an unmet precondition is skipped", {}, "Tables.DropSkill[2].precondition = {{101, 2}}", {},
              {101, 103, 201, 202}},
             {"a met precondition is kept", {{101, 2}}, "Tables.DropSkill[2].precondition = {{101, 2}}", {},
              {101, 102, 103, 201, 202}},
             {"a new group ruled out by its combination", {{101, 1}, {102, 1}},
              "Tables.DropSkill[3].combine = {101, 102}", {}, {101, 102, 201, 202}},
             {"no room for another passive", {{201, 1}}, "Tables.GameLevel[1].passiveSkillNum = 1", {},
              {101, 102, 103, 201}},
             {"no room for another active", {{101, 1}}, "Tables.GameLevel[1].activeSkillNum = 1", {},
              {101, 201, 202}},
             {"a group without a level-1 row is skipped", {}, "Tables.DropSkill[7] = {id = 7, groupId = 401}", {},
              {101, 102, 103, 201, 202}},
         }) {
        // Runs the whole script again to undo the table change of the previous case, since Lua
        // keeps its values between battles. The unlockLevel of 11 in one case is measured against
        // LastStage = 10.
        Run(kProgressScripts);
        Table(c.change);
        StartFight();
        for (auto [group, level] : c.owned) Own(group, level);
        Ints super, ordinary;
        battle->CaculateDropList(super, ordinary);
        EXPECT_EQ(super, c.super) << c.name;
        EXPECT_EQ(ordinary, c.ordinary) << c.name;
        battle->UnInit();
    }
    // A listed group without Skill rows is not dropped silently; the log names it.
    EXPECT_TRUE(log.ContainsSubstring("groupId = 401"));
}

TEST_F(BattleProgressTest, TheDrawTakesThreeGroupsFromTheForcedRounds) {
    // Owns 101 at its top level (the super weapon 301 is open) and 102 at level 1: S = {301},
    // E = {102}, O = {103, 201, 202} (102 moved to E).
    struct Case {
        const char* name;
        Ints forced;
        Ints chosen;
        Ranges asked;
    };
    // In the first case 10 meets the super weapon threshold of 10, so index 0 of S gives 301.
    // Next, 50 misses it but meets the owned threshold of 50, giving 102. The third round rolls 50
    // again, finds E empty and takes index 1 of O, 201. In the second case 11 and 51 are just
    // above both thresholds, so each round goes to O, which shrinks from three entries to one.
    for (const Case& c : std::initializer_list<Case>{
             {"super, then owned, then new", {10, 0, 50, 50, 0, 50, 50, 1}, {301, 102, 201},
              {{0, 100}, {0, 1}, {0, 100}, {0, 100}, {0, 1}, {0, 100}, {0, 100}, {0, 3}}},
             {"above both thresholds: new groups only", {11, 51, 2, 11, 51, 0, 11, 51, 0}, {202, 103, 201},
              {{0, 100}, {0, 100}, {0, 3}, {0, 100}, {0, 100}, {0, 2}, {0, 100}, {0, 100}, {0, 1}}},
         }) {
        StartFight();
        Own(101, 3);
        Own(102, 1);
        draws.assign(c.forced.begin(), c.forced.end());
        // The ranges of the previous case are still in the list, and the comparison below is
        // exact.
        asked.clear();
        battle->RandomSkill();
        EXPECT_EQ(battle->ChooseDropList, c.chosen) << c.name;
        EXPECT_EQ(battle->dropList, c.chosen) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        battle->UnInit();
    }
}

TEST_F(BattleProgressTest, WithNoNewGroupsTheDrawOffersOwnedOnesThenTheFallbackItems) {
    StartFight();
    // 103 and 202 have a single level and are at their top, which leaves 101, 102 and 201 to
    // offer. The threshold draws return 0 and would select the super weapon, but S is empty as 101
    // is only at level 1, so the rounds fall through to E.
    for (int32_t group : {101, 102, 103, 201, 202}) Own(group, 1);
    battle->RandomSkill();  // nothing new: each round takes from E until it is empty
    EXPECT_EQ(battle->ChooseDropList, (Ints{101, 102, 201}));
    battle->UnInit();

    // 99 is above the last stage 10. Without this, 101 at level 3 would open 301 and the list
    // would not be empty of skills.
    Table("Tables.DropSkill[6].unlockLevel = 99");  // the super weapon stays closed
    StartFight();
    for (auto [group, level] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {101, 3}, {102, 2}, {103, 1}, {201, 2}, {202, 1}})
        Own(group, level);
    battle->RandomSkill();  // everything at its top level
    // One fallback item is configured, so the list holds one entry, not three. The item 4001005
    // appears as 901, the group of its skill 901001.
    EXPECT_EQ(battle->ChooseDropList, (Ints{901}));
    battle->UnInit();

    // The closed super weapon from the previous change is still in force, so with no fallback item
    // there is nothing at all to offer.
    Table("Tables.GameLevel[1].fullFall = {}");
    StartFight();
    for (auto [group, level] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {101, 3}, {102, 2}, {103, 1}, {201, 2}, {202, 1}})
        Own(group, level);
    battle->RandomSkill();
    EXPECT_TRUE(battle->ChooseDropList.empty());
}

// --- choosing ----------------------------------------------------------------------------------------

TEST_F(BattleProgressTest, AChoiceGivesOrUpgradesTheSkillOnce) {
    StartFight();
    Own(102, 1);
    battle->ChooseDropList = {103, 102};
    // The index counts from 1, as in Lua, so 2 picks 102.
    battle->ChooseSkill(2);
    EXPECT_EQ(HeroLevelOf(102), 2);
    EXPECT_TRUE(battle->ChooseDropList.empty());
    // The first choice emptied the list, and that is what keeps a repeated submit from raising the
    // skill again.
    battle->ChooseSkill(2);  // a second submit after the list was applied
    EXPECT_EQ(HeroLevelOf(102), 2);
    EXPECT_FALSE(battle->HasSkill(103));

    battle->ChooseDropList = {103};
    battle->ChooseSkill(1);  // a new group starts at level 1
    EXPECT_EQ(battle->GetSkillId(103), 103001);
}

TEST_F(BattleProgressTest, AChoiceOutsideTheListChangesNothing) {
    StartFight();
    // With two entries the valid indexes are 1 and 2; 3 is just past the end. The list must
    // survive a refused choice so that a proper one can still follow.
    for (int32_t index : {0, -1, 3, INT32_MAX}) {
        battle->ChooseDropList = {103, 201};
        log.Clear();
        battle->ChooseSkill(index);
        EXPECT_EQ(battle->ChooseDropList, (Ints{103, 201})) << index;
        EXPECT_EQ(LogLinesWith("refused"), 1u) << index;
    }
    EXPECT_TRUE(Skills().GetPlayerSkillList().empty());
}

TEST_F(BattleProgressTest, AFallbackChoiceDropsItsItemOnTheHeroAndAGroupWithoutRowsGivesNothing) {
    StartFight();
    battle->ChooseDropList = {901};
    battle->ChooseSkill(1);
    EXPECT_EQ(ItemCount(4001005), 1u);
    EXPECT_FALSE(battle->HasSkill(901));

    battle->ChooseDropList = {401};
    log.Clear();
    battle->ChooseSkill(1);
    EXPECT_TRUE(Skills().GetPlayerSkillList().empty());
    EXPECT_TRUE(log.ContainsSubstring("groupId = 401"));
}

TEST_F(BattleProgressTest, AFreeDrawPausesAndOpensTheChoiceFromTheHero) {
    StartFight();
    // One free draw is credited to the hero, and the ticks below let the unit start it without any
    // experience.
    battle->UnitMgr()->Player()->totalFreeRandomCount = 1;
    battle->TickUnits(2.0f);  // the hero's first wait
    battle->TickUnits(0.016f);
    EXPECT_EQ(battle->CurrentState(), S::Pause);
    EXPECT_EQ(battle->curLevel, 0);
    EXPECT_EQ(battle->ChooseDropList.size(), 3u);
    // No level or bar refresh appears, as the level did not change; only the choice opens.
    EXPECT_EQ(Calls(), "openSelectSkillView");
}

// --- chests ----------------------------------------------------------------------------------------------

TEST_F(BattleProgressTest, AChestGrantsAGroupOncePerLevelLeftThenFallbackItems) {
    StartFight();
    Own(101, 1);  // two levels left, its super weapon not yet open
    // The pool holds 101 twice, once per level left, so the picks ask for 0 to 2 and then 0 to 1.
    // The third slot finds the pool empty and draws among the one fallback item. 301 is not
    // offered, although 101 reaches level 3 in this very chest.
    draws = {12, 0, 0, 0};  // coins 12, the two 101s, the fallback template
    battle->BoxDropSkill(3, 1.5f);
    EXPECT_EQ(asked, (Ranges{{10, 20}, {0, 2}, {0, 1}, {0, 1}}));
    // 12 coins drawn, times the rate of 1.5, gives 18.
    EXPECT_EQ(battle->chestDropCoin, 18);
    EXPECT_EQ(battle->GetCoinNum(), 18);
    EXPECT_EQ(battle->boxDropList, (Ints{101, 101, 901}));
    EXPECT_EQ(HeroLevelOf(101), 3);
    EXPECT_EQ(ItemCount(4001005), 1u);
    EXPECT_EQ(battle->CurrentState(), S::Pause);
    EXPECT_EQ(Calls(), "refreshCoin | playSound 1002.0 | openTurntableView");
}

TEST_F(BattleProgressTest, AChestDrawsTheSuperWeaponByItsThreshold) {
    struct Case {
        int32_t b;
        Ints drop;
    };
    // The threshold dropBoxSuperWeapon is 30 and includes its own value: 30 gives 301 first, 31
    // gives 102 first and 301 in the next slot. The leading 10 in draws is used up by the coins.
    for (const Case& c : std::initializer_list<Case>{{30, {301, 102}}, {31, {102, 301}}}) {
        StartFight();
        Own(101, 3);  // maxed: its super weapon 301 is open
        Own(102, 1);
        draws = {10, c.b, 0, 0};
        battle->BoxDropSkill(2, 1);
        EXPECT_EQ(battle->boxDropList, c.drop) << c.b;
        EXPECT_TRUE(battle->HasSkill(301)) << c.b;
        battle->UnInit();
    }
}

TEST_F(BattleProgressTest, ChestBadDataGivesTheLeastCoinsAndNoFallbackItems) {
    Table("Tables.GameLevel[1].dropCoinMin = 8; Tables.GameLevel[1].dropCoinMax = 3; Tables.GameLevel[1].fullFall = {}");
    StartFight();
    battle->BoxDropSkill(2, 2);
    EXPECT_TRUE(asked.empty());  // neither a coin draw over a crossed range nor a template from none
    // The minimum of 8 is above the maximum of 3, so the minimum is used as it is, and 8 times the
    // rate of 2 gives 16.
    EXPECT_EQ(battle->chestDropCoin, 16);
    // The hero owns nothing, and new groups such as 101 are not handed out by a chest, so both
    // slots stay empty. The turntable opens all the same.
    EXPECT_TRUE(battle->boxDropList.empty());
    EXPECT_EQ(ItemCount(4001005), 0u);
    EXPECT_EQ(Calls(), "refreshCoin | playSound 1002.0 | openTurntableView");
}

// --- rewards and damage ------------------------------------------------------------------------------------

TEST_F(BattleProgressTest, RewardsAreSummedAndTheCoinSoundIsRateLimited) {
    StartFight();
    battle->AddReward(2, 1002, 5);
    battle->AddReward(2, 1002, 7);
    battle->AddReward(3, 7, 1);
    // The second coin reward falls within the 0.5 second interval, so it refreshes the count but
    // stays silent. The reward of type 3 causes neither call.
    EXPECT_EQ(Calls(), "refreshCoin | playSound 1002.0 | refreshCoin");
    // 0.6 seconds is past the interval, so the next coin reward may sound again.
    battle->TickSoundTimers(0.6f);
    ClearCalls();
    battle->AddReward(2, 1002, 1);
    EXPECT_EQ(Calls(), "refreshCoin | playSound 1002.0");
    EXPECT_EQ(battle->GetCoinNum(), 13);
    using R = BattleManager::RewardEntry;
    EXPECT_EQ(battle->GetReward(), (std::vector<R>{{2, 1002, 13}, {3, 7, 1}}));

    UnitInstance& hero = *battle->UnitMgr()->PlayerUnitInstance();
    // Set on the hero before the end of the battle: a flat 5 and a rate of 50 percent on the 13
    // collected coins.
    hero.curAddCoin = 5;
    hero.curAddCoinRate = 50;
    battle->ChangeToOverState(false);  // the coin bonus counts only at the end
    // The sum is 24.5 and the fraction is cut off, giving 24. The other reward is not affected by
    // the coin bonus.
    EXPECT_EQ(battle->GetReward(), (std::vector<R>{{2, 1002, 24}, {3, 7, 1}}));  // 5 + 13 + 6.5
}

TEST_F(BattleProgressTest, ScriptsReceiveTheRewardsAndSharesAsTables) {
    RegisterBattleBindings(env);
    // The bindings can be called before any battle exists and then answer with empty tables and 0
    // rather than nil, so the length operator works on them.
    Run(R"(local r = Core.BattleManager.GetReward()  -- no battle: the empty answers
           Before = #r .. " " .. Core.BattleManager.GetCoinNum() .. " " .. #Core.BattleManager.GetSkillDropList())");
    EXPECT_EQ(env.LoadString("return Before").Call<std::string>(), "0 0 0");
    StartFight();
    Run("Core.BattleManager.AddReward(2, 1002, 150) Core.BattleManager.Instance:SetDamageDic(10, 3)");
    Run(R"(local r = Core.BattleManager.GetReward()
           Got = #r .. " " .. r[1].type .. " " .. r[1].id .. " " .. r[1].num
           Got = Got .. " " .. Core.BattleManager.Instance:GetDamageRateDic()[10])");
    // The only group with damage holds the whole share of 100; its 3 points of damage do not
    // matter.
    EXPECT_EQ(env.LoadString("return Got").Call<std::string>(), "1 2 1002 150 100");
}

TEST_F(BattleProgressTest, DamageSharesGiveTheLastGroupTheRemainder) {
    struct Case {
        std::map<int32_t, int32_t> damage;
        std::map<int32_t, int32_t> shares;
    };
    // Shares are whole percents, cut off but at least 1 for a group that dealt damage, and the
    // last group gets what is left of 100. In the third case 999 of 1001 gives 99, 1 of 1001 is
    // raised to 1, and the last group is left with 0 although it dealt as much as the one before.
    // A total of 0 must not be divided by.
    for (const Case& c : std::initializer_list<Case>{
             {{{10, 50}, {20, 30}, {30, 20}}, {{10, 50}, {20, 30}, {30, 20}}},
             {{{10, 1}, {20, 999}}, {{10, 1}, {20, 99}}},
             {{{10, 999}, {20, 1}, {30, 1}}, {{10, 99}, {20, 1}, {30, 0}}},
             {{{10, 0}, {20, 0}}, {{10, 0}, {20, 0}}},  // nothing dealt: no share to hand out
             {{}, {}},
         }) {
        StartFight();
        for (auto [group, amount] : c.damage) battle->SetDamageDic(group, amount);
        EXPECT_EQ(battle->GetDamageRateDic(), c.shares);
        battle->UnInit();
    }
    StartFight();
    Own(101, 1);  // an active skill that dealt nothing is listed at 0; a passive one is not
    Own(201, 1);
    battle->SetDamageDic(10, 4);
    battle->SetDamageDic(10, 6);
    // SetDamageDic adds to the group's total, 4 + 6 = 10, rather than replacing it.
    EXPECT_EQ(battle->damageDic, (std::map<int32_t, int32_t>{{10, 10}}));
    EXPECT_EQ(battle->GetDamageRateDic(), (std::map<int32_t, int32_t>{{10, 100}, {101, 0}}));
}

TEST_F(BattleProgressTest, MapsFromScriptsKeepOnlyWholeNumberKeys) {
    RegisterBattleBindings(env);
    StartFight();
    Run(R"(Core.BattleManager.RestoreRewardDic({[2] = {[1002] = 150, x = 3}, ["3"] = {["7"] = 2}, foo = {[1] = 1},
                                             [4] = "many", [5.5] = {[1] = 1}})
           Core.BattleManager.RestoreDamageDic({[10] = 40, ["20"] = 60, [true] = 1, ["1e3"] = 5, [30] = "x"}))");
    EXPECT_EQ(battle->rewardDic, (std::map<int32_t, std::map<int32_t, int32_t>>{{2, {{1002, 150}}}, {3, {{7, 2}}}}));
    EXPECT_EQ(battle->damageDic, (std::map<int32_t, int32_t>{{10, 40}, {20, 60}}));
    // Four entries go from the rewards: x, foo, the text under 4 and the key 5.5. Three go from
    // the damage: true, "1e3" and the text under 30. Keys written as plain digits, such as "3" or
    // "20", are accepted as numbers.
    EXPECT_EQ(LogLinesWith("skipped"), 7u);
}

// --- wiring -------------------------------------------------------------------------------------------------

TEST_F(BattleProgressTest, SkillsAndUnitsReachTheBattlesProgress) {
    StartFight();
    battle->AddSkillToPlayer(601001);  // the experience gem's effect, used once when added
    EXPECT_EQ(battle->curExp, 7);

    BattleUnitHost host(*battle);
    // Calls go through the interface that units use, which shows that the host passes them on to
    // this battle.
    UnitHost& units = host;
    units.AddReward(2, 1002, 4);
    units.SetDamageDic(101, 9);
    // 7 from the gem plus 3 makes exactly the 10 of the first level.
    units.AddExp(3);
    EXPECT_EQ(battle->GetCoinNum(), 4);
    EXPECT_EQ(battle->damageDic.at(101), 9);
    EXPECT_EQ(battle->curLevel, 1);
    // Set after the level-up, whose own draw would otherwise take the 15 meant for the chest's
    // coins.
    draws = {15};
    battle->CheckTransition();
    // A chest with no skill slots still pays its coins and pauses the battle.
    units.BoxDropSkill(0, 1.0f);
    EXPECT_EQ(battle->chestDropCoin, 15);
    EXPECT_EQ(battle->CurrentState(), S::Pause);
}

TEST_F(BattleProgressTest, TheDashIsCastOnlyWhenItsCoolDownHasRunOut) {
    StartFight();
    EXPECT_EQ(battle->GetSpurtSkillCd(), 0);
    battle->UseSpurtSkill();  // no dash: nothing
    battle->AddSkillToPlayer(501001);
    battle->UseSpurtSkill();
    // The full cool-down is 5, the triggerParam1 of the dash's row, and it starts with the cast.
    EXPECT_FLOAT_EQ(battle->GetSpurtSkillCd(), 5);
    battle->TickSkills(2);
    EXPECT_FLOAT_EQ(battle->GetSpurtSkillCd(), 3);
    SkillInstance* dash = Skills().GetPlayerSpurtSkill();
    ASSERT_NE(dash, nullptr);
    // A refused cast must leave the remaining 3 seconds alone and not start the cool-down over.
    battle->UseSpurtSkill();  // still cooling down
    EXPECT_FLOAT_EQ(battle->GetSpurtSkillCd(), 3);
    // 3 more seconds bring the cool-down to exactly 0, which is enough to cast again.
    battle->TickSkills(3);
    battle->UseSpurtSkill();
    EXPECT_FLOAT_EQ(battle->GetSpurtSkillCd(), 5);
}

TEST_F(BattleProgressTest, AHeroFallingDuringTheVictoryWaitChangesNothing) {
    StartFight();
    // One rebirth is available, so a fall that was handled as usual could spend it; the count is
    // checked at the end.
    battle->RebirthCount = 1;
    battle->ChangeToOverState(true);
    ClearCalls();
    battle->UnitMgr()->PlayerUnitInstance()->curHp = 0;
    // The hero's fall is reported in two ways, by a tick of the finished battle with 0 health and
    // by a direct call. Neither may turn the victory into a defeat or reach the scripts.
    battle->TickOverUnits(0.016f);
    battle->OnHeroDeath();
    EXPECT_TRUE(battle->IsPass);
    EXPECT_EQ(battle->RebirthCount, 1);
    EXPECT_EQ(Calls(), "");
}

}  // namespace
}  // namespace horde::battle::test
