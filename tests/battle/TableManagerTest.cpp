/*
 * Feeds Lua tables through the table manager and checks the typed records, lookups and log lines
 * that come out. Most tests run the standard tables, adjust them with a further chunk and call
 * Init, which fetches them through the installed script environment; lookups are made after that.
 * Two levels of trouble are told apart. A value of the wrong kind falls back to a default and is
 * logged, while a repeated id or key, or a reference to a row that does not exist, stops the
 * loading with an error and leaves what was already read.
 */
#include "battle/TableManager.h"

#include <gtest/gtest.h>

#include "ScriptFixture.h"

using namespace horde::battle;
using horde::battle::test::ScriptTest;

namespace {

// One of everything: a hero, a monster on its base row, two skill levels, a level, a drop group,
// a wave schedule and the constants.
const char* kTables = R"(
Tables.ConstConfig = {
    levelUpExp = {10, 20, 30}, newPlayerGuideSkills = {10001, 20001}, dropSuperWeapon = 10,
    dropExistSkill = 50, dropBoxSuperWeapon = 30, archivesInterval = 10, gameLevelTimeLimit = 600,
    bossRefreshTime = 5, monsterRefreshDistance = 3, monsterRefreshDistancePt = 2,
    cameraSizes = {{0, 8}, {5, 9.5}}, timeCameraSize = {{60, 9}}, minDamageRate = 0.25,
    jumpNumberOrange = 50, jumpNumberRed = 200, monsterHitSound = 1001, monsterHitInterval = 0.1,
    soundSkillIdList = {10001001}, soundSkillInterval = 0.2, addCoinSoundId = 1002,
    addCoinSoundInterval = 0.3, vibratorMillisecond = 50, battleBoxGuide = {4001002, 4001002, 4001007},
}
Tables.EntityBase = {
    [101] = {id = 101, resPath = "Monster_Slime", size = 1.5, stiffnessRate = 0.5, repelRate = 0.75,
             speed = 1.25, name = 7, description = 8},
}
Tables.Entity = {
    [1001001] = {id = 1001001, type = 1, entityBase = 101, attackType = 1, hpAddition = 1.5,
                 skill = {50001001}, collisionDamage = {1.5, 2.5, 2.7}, dropItemEntity = {4001001, 4001003},
                 isLoopAcceleration = true, preResPath = "Pre", damageInterval = 0.5, pickRange = 2},
}
Tables.Skill = {
    [10001001] = {id = 10001001, group = 10001, level = 1, maxLevel = 2, triggerType = 1,
                  triggerParam1 = 1.2, effectType = 1, effectParam1 = {2001001}, effectParam2 = {1},
                  effectParam3 = {0.1, 0.25}, targetType = 1, targetParam2 = {2.4, 3.5},
                  damageFactor = 1.5, activeSkill = 1, lifeTime = 0, loopSkill = 0},
    [10001002] = {id = 10001002, group = 10001, level = 2, maxLevel = 2},
}
Tables.GameLevel = {
    [1] = {id = 1, monsterRefresh = {1}, bossRefresh = {21}, hp = 20, attack = 5, chapter = 2,
           isRefreshFill = true, treasureRefreshInterval = {30, 2},
           treasureProbability = {{4001002, 30}, {4001008, 50}, {0, 5}}, treasureMaxCount = 1,
           fullFall = {4001005}, levelType = 1, levelGround = "Ground_1", dropCoinMin = 1,
           dropCoinMax = 3, bossSound = {2001}, activeSkillNum = 4, passiveSkillNum = 4},
    [2] = {id = 2, treasureRefreshInterval = {30}},
}
Tables.DropSkill = {
    [6] = {id = 6, groupId = 30001, precondition = {{10001, 5}, {0, 1}, {20001, 1}}, combine = {},
           isSuperWeapon = true, unlockLevel = 2},
}
Tables.MonsterRefresh = {
    [1] = {id = 1, startTime = {0, 30}, entityId = {{1001001}, {1001001, 1001002}}, num = {{3}, {3, 2}},
           refreshInterval = {{3}, {2.5, 3}}, refreshNum = {{-1}, {-1, 5}}, notCompensate = true},
}
Tables.Hero = {
    [1001] = {id = 1001, skill = {10001001}, hp = 100, attack = 10, entity = 3001001, name = 1, discription = 2},
}
)";

class TableManagerTest : public ScriptTest {
protected:
    // Reads the standard tables after `chunk` has adjusted them.
    horde::engine::Outcome<void> Load(const std::string& chunk = "") {
        // The chunk assigns all the standard tables anew, so a second Load in the same test does
        // not see the changes made for the first.
        Run(kTables);
        if (!chunk.empty()) Run(chunk);
        // The outcome is handed back unasserted, so tests of failing data can look at the error.
        return tables.Init();
    }
    TableManager tables;
};

TEST_F(TableManagerTest, ReadsEveryTableIntoTypedRecords) {
    ASSERT_TRUE(Load());

    EXPECT_EQ(tables.LevelUpExp, (IntList{10, 20, 30}));
    EXPECT_EQ(tables.NewPlayerGuideSkills, (IntList{10001, 20001}));
    EXPECT_EQ(tables.archivesInterval, 10);
    EXPECT_EQ(tables.cameraSizes, (FloatListList{{0, 8}, {5, 9.5f}}));
    EXPECT_FLOAT_EQ(tables.minDamageRate, 0.25f);
    EXPECT_FLOAT_EQ(tables.addCoinSoundId, 1002.0f);
    EXPECT_EQ(tables.vibratorMillisecond, "50");  // a number where a text is expected reads as its text
    // The source lists 4001002 twice; as a set it holds two ids, not three.
    EXPECT_EQ(tables.battleBoxGuide, (std::unordered_set<int32_t>{4001002, 4001007}));

    auto monster = tables.GetUnitConfigInfo(1001001);
    // A missing record must end the test here, since the lines below dereference it.
    ASSERT_TRUE(monster);
    EXPECT_EQ(monster->type, 1);
    EXPECT_EQ(monster->skillList, (IntList{50001001}));
    EXPECT_EQ(monster->dropItemEntity, (IntList{4001001, 4001003}));
    EXPECT_TRUE(monster->isLoopAcceleration);
    EXPECT_EQ(monster->preResPath, "Pre");
    EXPECT_EQ(monster->endResPath, "");  // absent
    // An absent number reads as 0, just as the absent text above reads as empty.
    EXPECT_EQ(monster->rebound, 0);
    // Look and motion come from the EntityBase row.
    EXPECT_EQ(monster->resPath, "Monster_Slime");
    EXPECT_FLOAT_EQ(monster->size, 1.5f);
    EXPECT_FLOAT_EQ(monster->stiffnessRate, 0.5f);
    EXPECT_FLOAT_EQ(monster->repelRate, 0.75f);
    EXPECT_FLOAT_EQ(monster->speed, 1.25f);

    auto skill = tables.GetSkillConfigInfo(10001001);
    ASSERT_TRUE(skill);
    EXPECT_EQ(skill->groupId, 10001);
    EXPECT_FLOAT_EQ(skill->triggerParam1, 1.2f);
    EXPECT_EQ(skill->effectParam3, (FloatList{0.1f, 0.25f}));  // reals as written

    auto level = tables.GetLevelConfigInfo(1);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->bossRefresh, (IntList{21}));
    // The level row has no eliteRefresh, which gives an empty list and no error.
    EXPECT_EQ(level->eliteRefresh, IntList{});
    EXPECT_TRUE(level->isRefreshFill);
    EXPECT_EQ(level->levelGround, "Ground_1");
    ASSERT_EQ(level->treasureProbability.size(), 3u);  // chest weights keep every pair, in order
    EXPECT_EQ(level->treasureProbability[0], (IntPairMap::Entry{4001002, 30}));
    EXPECT_EQ(level->treasureProbability[1], (IntPairMap::Entry{4001008, 50}));

    auto drop = tables.GetDropSkillConfigInfo(6);
    ASSERT_TRUE(drop);
    ASSERT_EQ(drop->precondition.size(), 2u);  // the key 0 is dropped
    EXPECT_EQ(drop->precondition[0], (IntPairMap::Entry{10001, 5}));
    // The source pairs are {10001, 5}, {0, 1}, {20001, 1}. With the middle one gone, the last
    // moves up to index 1.
    EXPECT_EQ(drop->precondition[1], (IntPairMap::Entry{20001, 1}));
    EXPECT_TRUE(drop->isSuperWeapon);

    auto wave = tables.GetMonsterRefreshConfigInfo(1);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->startTime, (IntList{0, 30}));
    EXPECT_EQ(wave->entityId, (IntListList{{1001001}, {1001001, 1001002}}));
    EXPECT_EQ(wave->refreshInterval, (FloatListList{{3}, {2.5f, 3}}));
    // The -1 entries are handed on unchanged; reading gives them no special treatment.
    EXPECT_EQ(wave->refreshNum, (IntListList{{-1}, {-1, 5}}));
    EXPECT_TRUE(wave->notCompensate);

    auto hero = tables.GetHeroConfigInfo(1001);
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->entity, 3001001);
    // The record field and the Lua key share this spelling, so renaming one without the other
    // would leave the field at its default.
    EXPECT_EQ(hero->discription, 2);
}

// These fields are float lists, yet their elements are rounded to whole numbers on the way in:
// {1.5, 2.5, 2.7} becomes {2, 2, 3}. Lists such as effectParam3 keep their fractions, so the two
// kinds of list must not be read the same way.
TEST_F(TableManagerTest, WholeNumberListsRoundTheirElements) {
    ASSERT_TRUE(Load());
    // Halves go to the even neighbour, as every integer the scripts hand over.
    EXPECT_EQ(tables.GetUnitConfigInfo(1001001)->collisionDamage, (FloatList{2, 2, 3}));
    // 2.4 goes down to 2, and the half in 3.5 goes to the even 4.
    EXPECT_EQ(tables.GetSkillConfigInfo(10001001)->targetParam2, (FloatList{2, 4}));
}

TEST_F(TableManagerTest, TreasureIntervalNeedsBothNumbers) {
    ASSERT_TRUE(Load());
    EXPECT_FLOAT_EQ(tables.GetLevelConfigInfo(1)->treasureRefreshInterval, 30.0f);
    EXPECT_EQ(tables.GetLevelConfigInfo(1)->treasureRefreshCount, 2);
    // Level 2 gives {30} alone. The lone number is not used as the interval; both fields stay at
    // 0.
    EXPECT_FLOAT_EQ(tables.GetLevelConfigInfo(2)->treasureRefreshInterval, 0.0f);
    EXPECT_EQ(tables.GetLevelConfigInfo(2)->treasureRefreshCount, 0);
}

TEST_F(TableManagerTest, MissingConstantsAndFieldsKeepTheirDefaults) {
    // The constants become an empty table and the one hero has nothing but its id, so the
    // remaining fields have to come from defaults.
    ASSERT_TRUE(Load("Tables.ConstConfig = {} Tables.Hero = {[7] = {id = 7}}"));
    EXPECT_EQ(tables.LevelUpExp, IntList{});
    EXPECT_EQ(tables.bossRefreshTime, 0);
    EXPECT_EQ(tables.vibratorMillisecond, "");
    EXPECT_TRUE(tables.battleBoxGuide.empty());
    auto hero = tables.GetHeroConfigInfo(7);
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->skill, IntList{});
    EXPECT_EQ(hero->hp, 0);
    EXPECT_EQ(hero->entity, 0);
    // An absent field is normal and must not be reported as one of the wrong kind.
    EXPECT_TRUE(log.Texts().empty() || !log.ContainsSubstring("wrong kind"));
}

TEST_F(TableManagerTest, WronglyKindedValuesKeepTheDefaultAndAreReported) {
    ASSERT_TRUE(Load(R"(
        Tables.Hero = {[1001] = {id = 1001, hp = "lots", attack = 1e20, entity = 0/0, name = {},
                                 skill = 5, discription = 2.5}}
        Tables.Skill[10001001].effectParam1 = {1, "two", 3, {}}
        Tables.Skill[10001001].group = true
        Tables.GameLevel[1].isRefreshFill = 1
        Tables.GameLevel[1].levelGround = {}
    )"));
    auto hero = tables.GetHeroConfigInfo(1001);
    ASSERT_TRUE(hero);
    // A text that is no number does not convert, so hp keeps its default.
    EXPECT_EQ(hero->hp, 0);
    EXPECT_EQ(hero->attack, 0);  // out of range
    EXPECT_EQ(hero->entity, 0);  // NaN
    EXPECT_EQ(hero->name, 0);
    // A single number is not taken as a list of one element.
    EXPECT_EQ(hero->skill, IntList{});
    // 2.5 is not an error: it rounds to the even 2, like other whole-number fields.
    EXPECT_EQ(hero->discription, 2);
    // A bad element reads as 0 so the list keeps its length.
    EXPECT_EQ(tables.GetSkillConfigInfo(10001001)->effectParam1, (IntList{1, 0, 3, 0}));
    // A boolean is not read as the number 1.
    EXPECT_EQ(tables.GetSkillConfigInfo(10001001)->groupId, 0);
    // The reverse holds as well: the number 1 does not count as true, although Lua itself would
    // treat it so.
    EXPECT_FALSE(tables.GetLevelConfigInfo(1)->isRefreshFill);
    EXPECT_EQ(tables.GetLevelConfigInfo(1)->levelGround, "");
    // The report names the table, the row id and the field, so the bad cell can be found. Lists
    // have a wording of their own, because there single elements are replaced and not the whole
    // value.
    EXPECT_TRUE(log.Contains("DataTable Hero id 1001: field \"hp\" has the wrong kind of value, the default is kept"));
    EXPECT_TRUE(log.Contains("DataTable Skill id 10001001: field \"effectParam1\" has elements of the wrong kind, read as 0"));
}

TEST_F(TableManagerTest, NonFiniteRealsKeepTheirDefaultAndAreReported) {
    // 0/0 is NaN and math.huge is infinity. 1e300 is an ordinary Lua number but lies far above the
    // largest float, about 3.4e38, so it would turn infinite if it were simply narrowed.
    ASSERT_TRUE(Load(R"(
        Tables.EntityBase[101].speed = 0/0
        Tables.EntityBase[101].size = math.huge
        Tables.EntityBase[101].repelRate = -math.huge
        Tables.EntityBase[101].stiffnessRate = 1e300
        Tables.Skill[10001001].effectParam3 = {0.5, 0/0, math.huge}
        Tables.ConstConfig.minDamageRate = 0/0
        Tables.ConstConfig.cameraSizes = {{1, math.huge}}
    )"));
    // The base row's motion reaches every entity that uses it: no NaN may travel with it.
    auto monster = tables.GetUnitConfigInfo(1001001);
    ASSERT_TRUE(monster);
    EXPECT_EQ(monster->speed, 0.0f);
    EXPECT_EQ(monster->size, 0.0f);
    EXPECT_EQ(monster->repelRate, 0.0f);
    EXPECT_EQ(monster->stiffnessRate, 0.0f);  // beyond float range
    // The good 0.5 stays and the NaN and infinity become 0 in place, so the indexes still match
    // the source.
    EXPECT_EQ(tables.GetSkillConfigInfo(10001001)->effectParam3, (FloatList{0.5f, 0, 0}));
    EXPECT_EQ(tables.minDamageRate, 0.0f);
    // The same replacement reaches into nested lists: the 1 is kept beside the replaced infinity.
    EXPECT_EQ(tables.cameraSizes, (FloatListList{{1, 0}}));
    EXPECT_TRUE(log.Contains("DataTable EntityBase id 101: field \"speed\" has the wrong kind of value, the default is kept"));
    EXPECT_TRUE(log.Contains("DataTable Skill id 10001001: field \"effectParam3\" has elements of the wrong kind, read as 0"));
    // The constants are one flat table: the key says where, there is no row id.
    EXPECT_TRUE(log.Contains("DataTable ConstConfig: field \"minDamageRate\" has the wrong kind of value, the default is kept"));
    EXPECT_TRUE(log.Contains("DataTable ConstConfig: field \"cameraSizes\" has elements of the wrong kind, read as 0"));
    EXPECT_FALSE(log.ContainsSubstring("ConstConfig id"));
}

TEST_F(TableManagerTest, RowsAreTakenInKeyOrderWhateverTheTableOrder) {
    // Ids out of key order, a text key and a sequence of rows: the key decides.
    ASSERT_TRUE(Load(R"(
        Tables.Skill = {}
        for _, id in ipairs({900, 5, 70, 300, 12, 1000000, 44}) do
            Tables.Skill[id] = {id = id, group = 1, level = 1}
        end
        Tables.Skill["3"] = {id = 3, group = 1, level = 1}
        Tables.Hero = {{id = 30}, {id = 10}, {id = 20}}
    )"));
    std::vector<int32_t> skillOrder;
    // Iterating the map gives rows in the order they were read, which is what this test is about.
    for (const auto& [id, skill] : tables.SkillTable()) skillOrder.push_back(id);
    // The text key "3" is ordered as the number 3, ahead of 5, and 1000000 comes last by value
    // although it was not last in the source.
    EXPECT_EQ(skillOrder, (std::vector<int32_t>{3, 5, 12, 44, 70, 300, 900, 1000000}));
    // Every row has group 1 level 1: the first in table order answers the scan.
    EXPECT_EQ(tables.GetSkillConfigInfoByGroupIdAndLevel(1, 1)->id, 3);
    std::vector<int32_t> heroOrder;
    for (const auto& [id, hero] : tables.HeroTable()) heroOrder.push_back(id);
    // These rows sit under the keys 1, 2 and 3, so the ids come out as 30, 10, 20. The key sets
    // the order, not the id inside the row.
    EXPECT_EQ(heroOrder, (std::vector<int32_t>{30, 10, 20}));
}

TEST_F(TableManagerTest, ScansTakeTheFirstMatchInTableOrder) {
    ASSERT_TRUE(Load(R"(
        Tables.Skill = {
            [1] = {id = 1, level = 1},
            [2] = {id = 2, group = 7, level = 1},
            [3] = {id = 3, group = 7, level = 1},
            [4] = {id = 4, group = 7, level = 2},
        }
        Tables.DropSkill = {[8] = {id = 8, groupId = 40}, [9] = {id = 9, groupId = 40}}
    )"));
    // Rows 2 and 3 both match, and the one under the lower key is returned.
    EXPECT_EQ(tables.GetSkillConfigInfoByGroupIdAndLevel(7, 1)->id, 2);
    EXPECT_EQ(tables.GetSkillConfigInfoByGroupIdAndLevel(7, 2)->id, 4);
    EXPECT_EQ(tables.GetSkillConfigInfoByGroupIdAndLevel(0, 1)->id, 1);  // no "group": group 0
    // Row 1 is the only one in group 0 and it has level 1, so level 2 finds nothing.
    EXPECT_FALSE(tables.GetSkillConfigInfoByGroupIdAndLevel(0, 2));
    EXPECT_EQ(tables.GetDropSkillConfigInfoByGroupId(40)->id, 8);
    // The addresses are compared to show that both accessors give the same map and not a copy.
    EXPECT_EQ(&tables.GetAllDropTable(), &tables.DropTable());
    EXPECT_EQ(tables.GetAllDropTable().size(), 2u);
}

TEST_F(TableManagerTest, UnknownIdsGiveNullAndTheLoggedLookupsSaySo) {
    ASSERT_TRUE(Load());
    // Drops whatever loading may have logged, so the empty-log check below speaks for the lookups
    // alone.
    log.Clear();
    EXPECT_FALSE(tables.GetUnitConfigInfo(42));
    EXPECT_FALSE(tables.GetHeroConfigInfo(42));
    EXPECT_FALSE(tables.GetLevelConfigInfo(42));
    EXPECT_FALSE(tables.GetDropSkillConfigInfo(42));
    EXPECT_TRUE(log.Texts().empty());  // the four plain lookups are silent

    struct Case {
        bool found;
        const char* message;
    };
    // The four lookups run while this list is built, before the first pass of the loop, so all
    // their messages are already logged when the first is checked. The texts must match exactly.
    for (auto [found, message] : std::initializer_list<Case>{
             {bool(tables.GetSkillConfigInfo(42)), "Skill 表没找到 id 为 42 的 配置"},
             {bool(tables.GetMonsterRefreshConfigInfo(43)), "MonsterRefresh 表未找到 id = 43 的对应配置！！！"},
             {bool(tables.GetSkillConfigInfoByGroupIdAndLevel(10001, 9)), "Skill表没找到groupId = 10001 level = 9的配置"},
             {bool(tables.GetDropSkillConfigInfoByGroupId(44)), "DropSkill 表未找到 groupId = 44 的对应配置！！！"},
         }) {
        EXPECT_FALSE(found) << message;
        EXPECT_TRUE(log.Contains(message)) << message;
    }
}

TEST_F(TableManagerTest, DataErrorsStopTheLoadingAndKeepWhatWasRead) {
    // The flags say which tables still hold rows after the failure. They pin the order of reading:
    // drop groups come before skills, skills before entities, and entities before levels.
    struct Case {
        const char* chunk;
        const char* error;
        bool skillRead, entityRead, heroRead;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Tables.Skill[20000000] = {id = 10001001}", "DataTable Skill: the id 10001001 is used by two rows", true,
              false, false},
             {"Tables.Entity[1001001].entityBase = 999",
              "DataTable Entity id 1001001: \"entityBase\" names 999, which is no EntityBase row", true, false, false},
             {"Tables.Entity[1001001].entityBase = nil",
              "DataTable Entity id 1001001: \"entityBase\" names 0, which is no EntityBase row", true, false, false},
             {"Tables.DropSkill[6].precondition = {{10001, 5}, {10001, 2}}",
              "DataTable DropSkill id 6: \"precondition\" repeats the key 10001", false, false, false},
             {"Tables.GameLevel[1].treasureProbability = {{4001002, 5}, {4001002, 6}}",
              "DataTable GameLevel id 1: \"treasureProbability\" repeats the key 4001002", true, true, false},
         }) {
        // The same log and manager serve all the cases, so the messages of the previous case are
        // cleared first.
        log.Clear();
        // Load starts from the standard tables again. Rows from the previous case must be gone
        // too: the fourth case expects no skills although the third one had read them.
        auto result = Load(c.chunk);
        EXPECT_FALSE(result) << c.chunk;
        EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(log.Contains(c.error)) << c.chunk;
        // In the first case the keys run 10001001, 10001002, 20000000, so this row is already in
        // when the last one repeats the id 10001001.
        EXPECT_EQ(bool(tables.GetSkillConfigInfo(10001002)), c.skillRead) << c.chunk;
        // The standard data has one entity, so a failure in that row leaves the map empty.
        EXPECT_EQ(tables.UnitTable().empty(), !c.entityRead) << c.chunk;
        EXPECT_EQ(bool(tables.GetHeroConfigInfo(1001)), c.heroRead) << c.chunk;
        EXPECT_EQ(tables.LevelUpExp, (IntList{10, 20, 30})) << "constants come first";
    }
}

TEST_F(TableManagerTest, ATableTheScriptsCannotGiveReadsAsEmpty) {
    auto result = Load(R"(
        Tables.Skill = function() error("no skills today") end
        Tables.MonsterRefresh = nil
        Tables.Entity[5] = 42
    )");
    // Init reports failure here as well, but unlike after a data error it carries on with the
    // remaining tables.
    EXPECT_FALSE(result);
    // The Lua error is caught and becomes a log line with its text, rather than escaping from
    // Init.
    EXPECT_TRUE(log.ContainsSubstring("DataTable Skill: LuaDataTableUtils.GetDataConfig failed:"));
    EXPECT_TRUE(log.ContainsSubstring("no skills today"));
    EXPECT_TRUE(log.Contains("DataTable MonsterRefresh: LuaDataTableUtils.GetDataConfig gave no table"));
    // A row that is no table costs just that row; its neighbour 1001001 is still found below.
    EXPECT_TRUE(log.Contains("DataTable Entity: the row under key 5 is not a table and is skipped"));
    EXPECT_TRUE(tables.SkillTable().empty());
    EXPECT_TRUE(tables.RefreshTable().empty());
    // The other tables are read all the same.
    EXPECT_TRUE(tables.GetUnitConfigInfo(1001001));
    EXPECT_TRUE(tables.GetHeroConfigInfo(1001));
}

TEST_F(TableManagerTest, WithoutScriptsNothingIsRead) {
    // The fixture installed an environment in SetUp. Taking it away leaves Init nothing to ask,
    // which must end in a failed result and not in a crash.
    horde::script::LuaManager::Instance().LuaEnv = nullptr;
    EXPECT_FALSE(tables.Init());
    EXPECT_TRUE(tables.UnitTable().empty());
}

TEST_F(TableManagerTest, UnInitEmptiesTheMapsButHeldRecordsStayValid) {
    ASSERT_TRUE(Load());
    // Held across UnInit to show that the reference keeps its record alive after the map has let
    // go of it.
    ConfigRef<UnitConfigInfo> kept = tables.GetUnitConfigInfo(1001001);
    tables.UnInit();
    EXPECT_FALSE(tables.GetUnitConfigInfo(1001001));
    EXPECT_TRUE(tables.SkillTable().empty());
    EXPECT_TRUE(tables.HeroTable().empty());
    // The scan by group and level must find nothing as well, so no row may linger outside the
    // emptied map.
    EXPECT_FALSE(tables.GetSkillConfigInfoByGroupIdAndLevel(10001, 1));
    // UnInit leaves the constants as they were read.
    EXPECT_EQ(tables.LevelUpExp, (IntList{10, 20, 30}));
    EXPECT_EQ(kept->resPath, "Monster_Slime");
    // A second Init starts afresh rather than meeting its own rows as duplicates.
    ASSERT_TRUE(tables.Init());
    // No UnInit comes between these two calls, so Init has to clear the maps itself. Otherwise the
    // second call would stop on the first repeated id.
    ASSERT_TRUE(tables.Init());
    EXPECT_EQ(tables.SkillTable().size(), 2u);
}

TEST_F(TableManagerTest, RowsWithMetatablesAreReadThroughThem) {
    ASSERT_TRUE(Load(R"(
        local defaults = {__index = {hp = 77, skill = {1, 2}}}
        Tables.Hero = {[5] = setmetatable({id = 5}, defaults)}
    )"));
    // The row itself holds just the id; hp and skill come from __index. A raw table read would
    // miss them and give 0 and an empty list.
    EXPECT_EQ(tables.GetHeroConfigInfo(5)->hp, 77);
    EXPECT_EQ(tables.GetHeroConfigInfo(5)->skill, (IntList{1, 2}));
}

}  // namespace
