/*
 * Checks the conversions from Lua tables and compact text into typed lists, sets and ordered maps.
 * Lua literals are evaluated in the test's script environment and handed to a converter, while the
 * schedule parser takes plain text and needs no scripts. Together the cases fix how values are
 * rounded, which pairs are dropped and what malformed input turns into.
 */
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "battle/TableManager.h"

using namespace horde::battle;
using horde::lua::LuaTable;

namespace {

class TableConvertersTest : public horde::battle::test::ScriptTest {
protected:
    // The expression runs as a Lua chunk, so the converters receive real tables, with holes and
    // named keys where a case needs them.
    LuaTable Table(const std::string& expression) {
        return env.LoadString("return " + expression).Call<LuaTable>();
    }
};

TEST_F(TableConvertersTest, ListsReadElementsOneToLength) {
    EXPECT_EQ(TableManager::TransferLuaTableToIntList(Table("{3, 1, 2}")), (IntList{3, 1, 2}));
    // Halves round to the even neighbour: 1.5 and 2.5 both give 2, and -0.5 gives 0.
    EXPECT_EQ(TableManager::TransferLuaTableToIntList(Table("{1.5, 2.5, -0.5}")), (IntList{2, 2, 0}));
    // The nil in the middle still takes a place, so later elements keep their positions.
    EXPECT_EQ(TableManager::TransferLuaTableToIntList(Table("{1, nil, 3}")).size(), 3u);
    EXPECT_EQ(TableManager::TransferLuaTableToIntList(Table("{x = 1}")), IntList{});
    EXPECT_EQ(TableManager::TransferLuaTableToIntList(LuaTable{}), IntList{});
    EXPECT_EQ(TableManager::TransferLuaTableToFloatList(Table("{0.5, 2}")), (FloatList{0.5f, 2}));
    // The 5 is not a table and becomes an empty list, which keeps {3} at index 3.
    EXPECT_EQ(TableManager::TransferLuaTableToIntListList(Table("{{1, 2}, {}, 5, {3}}")),
              (IntListList{{1, 2}, {}, {}, {3}}));
    EXPECT_EQ(TableManager::TransferLuaTableToFloatListList(Table("{{0, 8}, {5, 9.5}}")),
              (FloatListList{{0, 8}, {5, 9.5f}}));
    EXPECT_EQ(TableManager::TransferLuaTableToIntHashSet(Table("{4, 4, 5}")), (std::unordered_set<int32_t>{4, 5}));
    EXPECT_TRUE(TableManager::TransferLuaTableToIntHashSet(LuaTable{}).empty());
}

TEST_F(TableConvertersTest, PairListsBecomeOrderedMaps) {
    // Copies the entries out in iteration order, so the comparison covers order as well as
    // content.
    auto entries = [](const IntPairMap& m) { return std::vector<IntPairMap::Entry>(m.begin(), m.end()); };
    using E = std::vector<IntPairMap::Entry>;
    EXPECT_EQ(entries(TableManager::TransferLuaTableToDic(Table("{{0, 5}, {3, 7}}"))), (E{{3, 7}}));
    // {} and {4} lack a value and -2 is not a positive key, so these are dropped. {2, 8, 6} gives
    // 2 to 8 and its third number is ignored.
    EXPECT_EQ(entries(TableManager::TransferLuaTableToDic(Table("{{9, 1}, {}, {-2, 4}, {4}, {2, 8, 6}}"))),
              (E{{9, 1}, {2, 8}}));
    // On a repeated key the first pair wins.
    EXPECT_EQ(entries(TableManager::TransferLuaTableToDic(Table("{{5, 1}, {5, 2}}"))), (E{{5, 1}}));
    EXPECT_EQ(entries(TableManager::TransferLuaTableToDic(LuaTable{})), E{});
    // Unlike the conversion above, this one keeps the key 0. The pair {7} is still dropped for
    // want of a value.
    EXPECT_EQ(entries(TableManager::GetTreasureProbability(Table("{{4001002, 30}, {0, 5}, {7}}"))),
              (E{{4001002, 30}, {0, 5}}));
}

TEST(TableManagerRefreshInfo, ParsesCompactSchedules) {
    struct Case {
        const char* text;
        std::vector<RefreshInfo> infos;
    };
    // A bar separates entries, a semicolon splits the time from the ids and a comma splits the
    // ids. Unreadable numbers become 0, an empty id part gives one id 0, and a second semicolon
    // ends the ids, so "5;1;2" yields only id 1.
    for (const Case& c : std::initializer_list<Case>{
             {"10;1001,1002|30|20;1003", {{10.0f, {1001, 1002}}, {20.0f, {1003}}}},
             {"", {}},
             {"1.5;7", {{1.5f, {7}}}},
             {"x;7,y", {{0.0f, {7, 0}}}},
             {"5;", {{5.0f, {0}}}},
             {"5;1;2", {{5.0f, {1}}}},
         }) {
        EXPECT_EQ(TableManager::GetRefreshInfo(c.text), c.infos) << c.text;
    }
}

}  // namespace
