/*
 * Tests the saved battle from its smallest part upwards: the text of one float, the JSON of a
 * whole record, saves that are damaged or edited by hand, and last a battle that saves and
 * resumes. The text tests call the formatter and the parser directly, with KnownArchive and
 * kKnownText as a matched pair that must change together. The battle tests replace script storage
 * with a Lua table, start with Start or Resume, let the hero arrive with HeroArrives, and then
 * compare the stored text with the state of the battle.
 */
#include "battle/BattleArchives.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "BattleManagerFixture.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/UnitManager.h"

using namespace horde;
using namespace horde::battle;
using horde::battle::test::BattleManagerTest;

namespace {

// ---------------------------------------------------------------------------------------------
// Float text

TEST(ArchiveFloatText, WritesTheShortestRoundTripTextWithAPoint) {
    struct Case {
        float value;
        const char* text;
    };
    // The shorter of plain and exponent form wins, before the point is put in: 99999 has five
    // characters and stays plain, while 100000 has six against the five of 1e+05 and becomes
    // 1.0e+05. 16777216 stays plain because its exponent form is longer. NaN and infinity have no
    // JSON spelling and are written as 0.0.
    for (const Case& c : std::initializer_list<Case>{
             {12.0f, "12.0"},
             {0.35f, "0.35"},
             {0.0f, "0.0"},
             {-2.5f, "-2.5"},
             {125.0f, "125.0"},
             {0.1f, "0.1"},
             {1e-7f, "1.0e-07"},
             {1.5e-7f, "1.5e-07"},
             {1e10f, "1.0e+10"},
             {99999.0f, "99999.0"},
             {100000.0f, "1.0e+05"},
             {-0.0f, "-0.0"},
             {16777216.0f, "16777216.0"},
             {std::numeric_limits<float>::max(), "3.4028235e+38"},
             {std::numeric_limits<float>::quiet_NaN(), "0.0"},
             {std::numeric_limits<float>::infinity(), "0.0"},
         }) {
        EXPECT_EQ(ArchiveFloatText(c.value), c.text) << c.text;
    }
}

TEST(ArchiveFloatText, EveryTextReadsBackAsTheSameFloatAndIsAJsonNumber) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> bits;
    for (int n = 0; n < 20000; ++n) {
        // Random bits, not random values, reach every exponent, very small numbers included. The
        // fixed seed repeats the same values in each run.
        uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        // NaN and infinity are written as 0.0, so they cannot read back as themselves.
        if (!std::isfinite(v)) continue;
        // Every second value becomes a whole number below 200000, which covers both sides of
        // 100000, where the text changes to exponent form.
        if (n % 2) v = std::floor(std::fabs(v)) < 2e5f ? std::floor(std::fabs(v)) : static_cast<float>(b % 200000);
        const std::string text = ArchiveFloatText(v);
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
        ASSERT_NE(text.find('.'), std::string::npos) << text;
        // With the last argument false, a bad text gives a discarded value and no exception, so
        // the next check fails with the text in its message.
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        // The library takes digits without a point or an exponent for an integer, so this holds
        // the formatter to writing reals.
        ASSERT_TRUE(j.is_number_float()) << text;
        ASSERT_EQ(static_cast<float>(j.get<double>()), v) << text;
    }
}

// to_chars' shortest text with the point put in: what the fast formatter must match byte for byte.
std::string ReferenceFloatText(float v) {
    char buf[64];
    // to_chars writes no closing zero, so the string is built from the two pointers.
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    std::string text(buf, end);
    const size_t e = text.find('e');
    // Only the part before the exponent is searched for a point. 1e-07 gets its .0 at the e and
    // becomes 1.0e-07; 12 has no e and gets it at the end, as 12.0.
    if (text.substr(0, e).find('.') == std::string::npos) text.insert(e == std::string::npos ? text.size() : e, ".0");
    return text;
}

TEST(ArchiveFloatText, MatchesTheLibraryShortestFormEverywhere) {
    std::mt19937 rng(11);
    std::vector<float> values;
    // Timers as a battle keeps them, the edges of the integer-arithmetic range, powers of two and
    // their neighbours, and random bit patterns of every magnitude.
    std::uniform_real_distribution<float> seconds(0.0f, 120.0f);
    for (int n = 0; n < 50000; ++n) values.push_back(seconds(rng));
    // From each edge the loops walk 200 neighbouring floats down and 200 up, since an error in a
    // range check or in rounding shows first right beside a limit.
    for (float edge : {0.1f, 100000.0f, 1.0f, 0.5f, 16.0f, 65536.0f}) {
        float v = edge;
        for (int n = 0; n < 200; ++n) v = std::nextafter(v, 0.0f), values.push_back(v);
        v = edge;
        for (int n = 0; n < 200; ++n) v = std::nextafter(v, 1e9f), values.push_back(v);
    }
    for (int e = -4; e < 17; ++e) values.push_back(std::ldexp(1.0f, e));
    std::uniform_int_distribution<uint32_t> bits;
    for (int n = 0; n < 50000; ++n) {
        const uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (float v : values) {
        ASSERT_EQ(ArchiveFloatText(v), ReferenceFloatText(v)) << std::hexfloat << v;
        // The negative of each value is tried as well, so the sign cannot change which form is
        // chosen.
        ASSERT_EQ(ArchiveFloatText(-v), ReferenceFloatText(-v)) << std::hexfloat << -v;
    }
}

// ---------------------------------------------------------------------------------------------
// Text form

BattleArchives KnownArchive() {
    // The weapon name and three of the refresh lists are left unset, so the expected text also
    // shows how absent values look: null for the name and [] for a list. Tests that need other
    // values change a copy.
    BattleArchives a;
    a.curGameLevel = 1;
    a.heroId = 1001;
    a.baseHp = 100;
    a.baseAttack = 10;
    a.isHandRight = true;
    a.curTime = 125;
    a.curLevel = 3;
    a.curExp = 7;
    a.curHp = 88;
    a.rebirthCount = 1;
    a.adRebirthCount = 2;
    a.killBossCount = 1;
    a.killMonsterCount = 42;
    a.curReRandomCount = 1;
    a.curFreeRandomCount = 2;
    a.skillIdList = {100101, 100201};
    a.killBossTime = {75.0f, 0.35f};
    a.curBossList = {2001001};
    // The integer keys of both map levels become quoted member names in the text, as JSON has no
    // other kind of key.
    a.rewardDic = {{2, {{1002, 150}}}};
    a.skillDamageDic = {{1001, 500}, {1002, 20}};
    a.curLittleRefreshTime = {{2, 0, 1, 4.5f}};
    a.curLittleRefreshCount = {{2, 0, 1, 3}};
    a.curBossRefreshCount = {{0, 0, 0, 1}};
    return a;
}

// The raw pieces join into one line without spaces. All four numbers of a refresh cell are written
// as reals, counts included: {2, 0, 1, 3} becomes [2.0,0.0,1.0,3.0].
constexpr const char* kKnownText =
    R"({"curGameLevel":1,"heroId":1001,"baseHp":100,"baseAttack":10,"weaponName":null,"isHandRight":true,)"
    R"("curTime":125.0,"curLevel":3,"curExp":7,"curHp":88,"rebirthCount":1,"adRebirthCount":2,"killBossCount":1,)"
    R"("killMonsterCount":42,"curReRandomCount":1,"curFreeRandomCount":2,"skillIdList":[100101,100201],)"
    R"("killBossTime":[75.0,0.35],"curBossList":[2001001],"rewardDic":{"2":{"1002":150}},)"
    R"("skillDamageDic":{"1001":500,"1002":20},"curLittleRefreshTime":[[2.0,0.0,1.0,4.5]],)"
    R"("curLittleRefreshCount":[[2.0,0.0,1.0,3.0]],"curEliteRefreshTime":[],"curEliteRefreshCount":[],)"
    R"("curBossRefreshTime":[],"curBossRefreshCount":[[0.0,0.0,0.0,1.0]]})";

TEST(BattleArchives, WritesTheMembersInOrderAsOneLineOfJson) {
    const std::string text = KnownArchive().ToJson();
    EXPECT_EQ(text, kKnownText);
    // The JSON library reads it and writes it back unchanged: valid, ordered, the same numbers.
    EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(), text);

    BattleArchives armed = KnownArchive();
    // The name holds quote marks, which need escaping, and a three-byte UTF-8 character. It is
    // checked after the library has decoded it, so the test does not fix how the writer escapes.
    armed.weaponName = "Sword \"of\" \xE5\x88\x80";
    const nlohmann::json j = nlohmann::json::parse(armed.ToJson());
    EXPECT_EQ(j["weaponName"], "Sword \"of\" \xE5\x88\x80");
}

TEST(BattleArchives, ReadsBackWhatItWrote) {
    engine::Outcome<BattleArchives> back = BattleArchives::Parse(kKnownText);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), KnownArchive());

    BattleArchives armed = KnownArchive();
    armed.weaponName = "Axe";
    armed.curTime = 0.35f;
    // One value needs a negative exponent and the other is close to the largest float, so both
    // ends of the number text go through the writer and the parser.
    armed.killBossTime = {1e-7f, 3.4e38f};
    back = BattleArchives::Parse(armed.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), armed);
}

TEST(BattleArchives, AcceptsMembersInAnyOrderAndIntegersForReals) {
    // Members that are not known are skipped with everything nested in them. A whole number is
    // accepted for a real, and 12.0 for the integer curHp.
    engine::Outcome<BattleArchives> a = BattleArchives::Parse(
        R"({"curBossRefreshTime":[[1,2,3,4]],"curTime":300,"unknown":{"deep":[1,[2]]},"curGameLevel":2,)"
        R"("killBossTime":[75],"weaponName":"Bow","curHp":12.0})");
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a.value().curTime, 300.0f);
    EXPECT_EQ(a.value().curGameLevel, 2);
    EXPECT_EQ(a.value().curHp, 12);
    EXPECT_EQ(a.value().weaponName, "Bow");
    EXPECT_EQ(a.value().killBossTime, (std::vector<float>{75}));
    EXPECT_EQ(a.value().curBossRefreshTime, (BattleArchives::Sparse{{1, 2, 3, 4}}));
}

TEST(BattleArchives, ReadsMemberNamesSpelledWithEscapes) {
    // Names without escapes are read in place; any other spelling of the same name means the same.
    for (const char* json : {R"({"curTime":300.0,"rewardDic":{"2":{"1002":5}}})",
                             R"({"cur\u0054ime":300.0,"rewardDic":{"\u0032":{"10\u00302":5}}})",
                             R"({ "curTime" : 300.0 , "rewardDic" : { "2" : { "1002" : 5 } } })"}) {
        engine::Outcome<BattleArchives> a = BattleArchives::Parse(json);
        ASSERT_TRUE(a) << json;
        EXPECT_EQ(a.value().curTime, 300.0f) << json;
        EXPECT_EQ(a.value().rewardDic, (std::map<int32_t, std::map<int32_t, int32_t>>{{2, {{1002, 5}}}})) << json;
    }
    // A raw control character, a name that is never closed and an escape JSON does not have each
    // fail the whole text, not just the member.
    for (const char* json : {"{\"cur\x01Time\":1}", "{\"curTime:1}", "{\"cur\\qTime\":1}"})
        EXPECT_FALSE(BattleArchives::Parse(json)) << json;
}

TEST(BattleArchives, SparseArraysKeepOnlyCellsAboveZeroAndRestoreThem) {
    const int32_t dim = 50;
    std::vector<float> dense(dim * dim * dim, 0.0f);
    // A cell (i, j, k) lies at (i * dim + j) * dim + k, so (2, 0, 1) is at (2 * 50 + 0) * 50 + 1 =
    // 5001.
    dense[(2 * dim + 0) * dim + 1] = 4.5f;
    dense[(0 * dim + 3) * dim + 0] = -1.0f;  // at or below 0: not saved
    BattleArchives::Sparse sparse;
    BattleArchives::Sparsify(dense, dim, sparse);
    EXPECT_EQ(sparse, (BattleArchives::Sparse{{2, 0, 1, 4.5f}}));

    std::vector<float> back(dim * dim * dim, 0.0f);
    BattleArchives::Densify({{2.7f, 0.2f, 1.9f, 4.5f}}, dim, back);  // indices are floored
    EXPECT_EQ(back[(2 * dim + 0) * dim + 1], 4.5f);
    // 124999 of the 125000 cells are still zero, which proves that nothing but the one cell was
    // written. The given indices 2.7, 0.2 and 1.9 floor to 2, 0 and 1.
    EXPECT_EQ(std::count(back.begin(), back.end(), 0.0f), dim * dim * dim - 1);
}

// A save can be written in two ways: through sparse lists, or straight from the dense arrays
// without building them. Both must give the same bytes, so a change to one rule about what is kept
// has to be made in both.
TEST(BattleArchives, WritesTheSameTextStraightFromTheDenseArrays) {
    // Zeros, negatives, non-finite values and fractions in a wave array and a boss array.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<float> seconds(0.01f, 40.0f);
    // Of ten equally likely picks, five give zero, two a fraction, one a whole number from 1 to
    // 10, one a negative and one NaN. The infinity is set afterwards at a fixed place, so each
    // filled array has one.
    const auto fill = [&](int32_t dim) {
        std::vector<float> v(static_cast<size_t>(dim) * dim * dim, 0.0f);
        for (float& x : v) {
            const int p = pick(rng);
            x = p < 5 ? 0.0f : p < 7 ? seconds(rng) : p < 8 ? static_cast<float>(pick(rng) + 1) : p < 9 ? -seconds(rng)
                                                                                                           : NAN;
        }
        v[1] = INFINITY;
        return v;
    };
    // The last array is all zeros, 20 * 20 * 20 = 8000 of them, to cover a list without cells.
    const std::vector<std::vector<float>> dense = {fill(50), fill(50), fill(20), fill(20), fill(20),
                                                   std::vector<float>(8000, 0.0f)};
    BattleArchives record = KnownArchive();
    // Lists and dense arrays are paired by position alone, so this order must be the one in which
    // the view is read: time before count, for the little, the elite and then the boss refreshes.
    const std::array<BattleArchives::Sparse*, 6> lists = {
        &record.curLittleRefreshTime, &record.curLittleRefreshCount, &record.curEliteRefreshTime,
        &record.curEliteRefreshCount, &record.curBossRefreshTime,    &record.curBossRefreshCount};
    BattleArchives::DenseArrays view{};
    for (size_t n = 0; n < 6; ++n) {
        // The two little arrays have 50 cells a side, the elite and boss arrays 20.
        const int32_t dim = n < 2 ? 50 : 20;
        BattleArchives::Sparsify(dense[n], dim, *lists[n]);
        view[n] = {dense[n], dim};
    }
    // The text already there must survive, as AppendJson adds to it. The five characters are cut
    // off again before parsing.
    std::string text = "kept:";
    KnownArchive().AppendJson(text, view);
    EXPECT_EQ(text, "kept:" + record.ToJson());
    // What it wrote reads back to the same cells.
    engine::Outcome<BattleArchives> back = BattleArchives::Parse(text.substr(5));
    ASSERT_TRUE(back) << back.error();
    // A NaN cell would break this comparison, as NaN never equals itself, so it also shows that
    // none was kept.
    EXPECT_EQ(back.value(), record);
}

TEST(BattleArchives, ReadsNumbersAsTheLibraryDoes) {
    // Texts of every shape a number can take in a cell, read through the archive and compared with
    // from_chars on the same text.
    std::mt19937 rng(3);
    std::uniform_int_distribution<uint32_t> bits;
    // The fixed texts sit where rounding is hard: 16777217 is one more than 2^24 and has no float
    // of its own, 9007199254740993 is one more than 2^53 and has no double, and
    // 1.00000005960464477539 lies beside the midpoint between 1 and the next float.
    std::vector<std::string> texts = {"0.1", "0.30000001", "16777217", "16777217.0", "9007199254740993.0",
                                      "1.00000005960464477539", "0.000000000000000000000001", "3.4028235e38",
                                      "1e-45", "123456789012345678901234", "-0.0", "2.5E+3", "-17.75"};
    for (int n = 0; n < 20000; ++n) {
        // The mask clears the sign bit, so the random values are never negative; the negative
        // cases come from the fixed texts.
        uint32_t b = bits(rng) & 0x7FFFFFFFu;
        if (n % 2) b = 0x3C000000u + b % 0x0C000000u;  // 0.0078 to 2^17: where battles live
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
        char buf[64];
        // A third of the texts are the shortest form, the others fixed with up to 12 decimals. The
        // longest takes 39 digits, a point and 12 decimals, 52 characters, and fits the buffer. A
        // cut-off decimal may no longer mean v, so the expected number is later read from the text
        // and not taken from v.
        const std::to_chars_result r = n % 3 == 0 ? std::to_chars(buf, buf + sizeof buf, v)
                                                  : std::to_chars(buf, buf + sizeof buf, static_cast<double>(v),
                                                                  std::chars_format::fixed, 1 + n % 12);
        texts.emplace_back(buf, r.ptr);
    }
    std::string json = R"({"killBossTime":[)";
    std::string cells = R"({"curLittleRefreshTime":[)";
    // The same numbers go into a plain list and into the fourth place of cells, so both ways of
    // reading a number are compared on equal input.
    for (size_t n = 0; n < texts.size(); ++n) {
        json += (n ? "," : "") + texts[n];
        cells += std::string(n ? "," : "") + "[0.0,0.0,0.0," + texts[n] + "]";
    }
    engine::LogCapture log;
    engine::Outcome<BattleArchives> list = BattleArchives::Parse(json + "]}");
    engine::Outcome<BattleArchives> sparse = BattleArchives::Parse(cells + "]}");
    ASSERT_TRUE(list && sparse);
    // Counts kept entries only: a dropped text has no place in either result, so the index must
    // not move on for it.
    size_t next = 0;
    for (const std::string& text : texts) {
        float expected = 0;
        const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), expected);
        if (r.ec != std::errc() || !std::isfinite(expected)) continue;  // dropped by both, logged
        ASSERT_LT(next, list.value().killBossTime.size());
        EXPECT_EQ(list.value().killBossTime[next], expected) << text;
        // The plain list keeps a negative number, while a cell value is raised to zero: -17.75
        // stays in the first and reads as 0 in the second.
        EXPECT_EQ(sparse.value().curLittleRefreshTime[next][3], std::max(expected, 0.0f)) << text;
        ++next;
    }
    // Without these two checks, extra entries at the end of either result would go unseen.
    EXPECT_EQ(next, list.value().killBossTime.size());
    EXPECT_EQ(next, sparse.value().curLittleRefreshTime.size());
}

TEST(BattleArchives, ReadsEntriesInAnyJsonSpelling) {
    struct Case {
        const char* json;
        BattleArchives::Cell cell;
    };
    // Anything after the fourth number of an entry is ignored, even text or an array. Exponents
    // are allowed in indices as well: 1e1 is 10, 0.3e1 is 3 and 25e-1 is 2.5. A negative zero
    // counts as index 0 and not as a negative one.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"curLittleRefreshTime":[ [ 1 , 2 , 3 , 4.5 ] ]})", {1, 2, 3, 4.5f}},
             {R"({"curLittleRefreshTime":[[1,2,3,4,"more",[5]]]})", {1, 2, 3, 4}},
             {R"({"curLittleRefreshTime":[[1e1,2E0,0.3e1,25e-1]]})", {10, 2, 3, 2.5f}},
             {R"({"curLittleRefreshTime":[[-0.0,0.5,49.99,7]]})", {-0.0f, 0.5f, 49.99f, 7}},
         }) {
        engine::LogCapture log;
        engine::Outcome<BattleArchives> a = BattleArchives::Parse(c.json);
        ASSERT_TRUE(a) << c.json;
        EXPECT_EQ(a.value().curLittleRefreshTime, (BattleArchives::Sparse{c.cell})) << c.json;
        EXPECT_FALSE(log.ContainsSubstring("dropped")) << c.json;
    }
}

// ---------------------------------------------------------------------------------------------
// A saved battle is a file the player can edit

TEST(BattleArchives, DropsBadEntriesWithOneErrorAndKeepsTheRest) {
    struct Case {
        const char* name;
        const char* json;
        size_t cells;  // entries kept in curLittleRefreshTime (or the elite array)
    };
    // Each case pairs one bad entry with a good one, so a parser that gives up at the first fault
    // keeps too few. An index must be at least 0 and below the side of its array: 49.9 passes and
    // 50 does not, and for elites 19 passes and 20 does not. 1e39 is valid JSON but more than a
    // float can hold.
    for (const Case& c : std::initializer_list<Case>{
             {"short entry", R"({"curLittleRefreshTime":[[1,2,3],[1,2,3,4]]})", 1},
             {"text in an entry", R"({"curLittleRefreshTime":[[1,"2",3,4],[1,2,3,4]]})", 1},
             {"entry is no array", R"({"curLittleRefreshTime":[7,[1,2,3,4]]})", 1},
             {"index past 50", R"({"curLittleRefreshTime":[[50,0,0,1],[49.9,0,0,1]]})", 1},
             {"negative index", R"({"curLittleRefreshTime":[[-0.5,0,0,1],[0,0,0,1]]})", 1},
             {"beyond a float", R"({"curLittleRefreshTime":[[0,0,0,1e39],[0,0,0,1]]})", 1},
             {"huge index", R"({"curLittleRefreshTime":[[1e300,0,0,1],[0,0,0,1]]})", 1},
             {"index past 20 for elites", R"({"curEliteRefreshTime":[[0,20,0,1],[0,19,0,1]]})", 1},
         }) {
        engine::LogCapture log;
        engine::Outcome<BattleArchives> a = BattleArchives::Parse(c.json);
        ASSERT_TRUE(a) << c.name;
        // Only the last case fills the elite list, so whichever list has entries is the one to
        // count.
        const BattleArchives::Sparse& kept =
            a.value().curEliteRefreshTime.empty() ? a.value().curLittleRefreshTime : a.value().curEliteRefreshTime;
        EXPECT_EQ(kept.size(), c.cells) << c.name;
        size_t errors = 0;
        for (const engine::LogLine& line : log.Lines()) errors += line.type == engine::LogType::Error;
        EXPECT_EQ(errors, 1u) << c.name;
    }
}

TEST(BattleArchives, ClampsCountsAndSkipsKeysThatAreNoNumbers) {
    engine::LogCapture log;
    engine::Outcome<BattleArchives> a = BattleArchives::Parse(
        R"({"rebirthCount":-3,"adRebirthCount":-1,"killBossCount":-2,"killMonsterCount":-9,"curReRandomCount":-1,)"
        R"("curFreeRandomCount":-4,"curLevel":-1,"curExp":-5,"curHp":-20,"curTime":-7,)"
        R"("curLittleRefreshCount":[[0,0,0,-2]],"rewardDic":{"2":{"1002":150,"coins":5},"x":{"1":1}},)"
        R"("skillDamageDic":{"1001":500,"":3,"12a":4,"99999999999":1}})");
    ASSERT_TRUE(a);
    const BattleArchives& v = a.value();
    for (int32_t count : {v.rebirthCount, v.adRebirthCount, v.killBossCount, v.killMonsterCount, v.curReRandomCount,
                          v.curFreeRandomCount, v.curLevel, v.curExp})
        EXPECT_EQ(count, 0);
    EXPECT_EQ(v.curHp, -20);  // a hero saved dead: the battle takes it as 0 and runs the death flow
    EXPECT_EQ(v.curTime, 0.0f);
    // A negative count is read as a cell holding 0. It is not dropped, unlike a cell at or below
    // zero when a battle is written.
    EXPECT_EQ(v.curLittleRefreshCount, (BattleArchives::Sparse{{0, 0, 0, 0}}));
    // The inner key coins is left out alone, but the outer key x takes its whole object with it.
    EXPECT_EQ(v.rewardDic, (std::map<int32_t, std::map<int32_t, int32_t>>{{2, {{1002, 150}}}}));
    // A key must be a number from end to end and fit 32 bits, so 12a and 99999999999 are both
    // skipped.
    EXPECT_EQ(v.skillDamageDic, (std::map<int32_t, int32_t>{{1001, 500}}));
    EXPECT_TRUE(log.ContainsSubstring("non-numeric keys"));
}

TEST(BattleArchives, ATextThatIsNoJsonObjectFails) {
    // One hundred nested arrays are valid JSON under an unknown name, which would otherwise be
    // skipped. They are refused for their depth, which keeps a file from driving the parser ever
    // deeper.
    const std::string deep = "{\"x\":" + std::string(100, '[') + std::string(100, ']') + "}";
    // Near misses of the JSON grammar fail the whole text: a leading zero, a trailing comma, a
    // point without digits, a minus alone, single quotes, text after the object, and the second
    // half of a surrogate pair on its own.
    for (const std::string& text : std::vector<std::string>{
             "", "not json", "[1,2]", "42", "null", "{\"curTime\":", "{} x", "{\"curTime\":01}",
             "{\"curTime\":1,}", "{\"curTime\":1.}", "{\"curTime\":-}", "{'curTime':1}", "{\"isHandRight\":tru}",
             "{\"weaponName\":\"\\x\"}", "{\"weaponName\":\"a\x01\"}", "{\"weaponName\":\"\\udc00\"}",
             "{\"curLittleRefreshTime\":[[1,2,3,4]}", deep}) {
        EXPECT_FALSE(BattleArchives::Parse(text)) << text;
    }
    // Escapes decode to UTF-8; unknown members of any shape are skipped.
    engine::Outcome<BattleArchives> a = BattleArchives::Parse(
        R"({"weaponName":"\u00e9\ud83d\ude00\n\"","later":{"a":[true,false,null,"s",-1.5e3,{}]}})");
    ASSERT_TRUE(a) << a.error();
    // The escape e9 becomes two UTF-8 bytes, and the surrogate pair is joined into one character
    // of four bytes.
    EXPECT_EQ(a.value().weaponName, "\xC3\xA9\xF0\x9F\x98\x80\n\"");
}

// ---------------------------------------------------------------------------------------------
// Saving and resuming a battle

class BattleArchivesTest : public BattleManagerTest {
protected:
    void SetUp() override {
        BattleManagerTest::SetUp();
        // Storage reads come from a plain table, and each recorded save is added to a list, so the
        // length of Recorded tells how often the battle has saved. The base fixture is set up
        // first, because these functions replace members of objects that must already exist.
        Run(R"(
function StorageUtils:getString(key) return self.data[key] or "" end
Recorded = {}
function GameLevelUtils:recordArchivesData(text) Recorded[#Recorded + 1] = text end
)");
        Run("StorageUtils.data.BattleArchives = ''");
    }
    std::string Stored() { return env.LoadString("return StorageUtils.data.BattleArchives").Call<std::string>(); }
    int RecordedCount() { return env.LoadString("return #Recorded").Call<int>(); }
    void Store(const std::string& text) {
        // The text goes in as an argument of the chunk and is not pasted into the Lua source, so
        // quotes and backslashes in the JSON need no escaping.
        env.LoadString("StorageUtils.data.BattleArchives = ...").Call<void>(text);
    }
    static std::string At(float seconds, int32_t level = 1, int32_t hero = 1001) {
        BattleArchives a = KnownArchive();
        a.curTime = seconds;
        a.curGameLevel = level;
        a.heroId = hero;
        // The boss is taken out, so that a test about time, level or hero does not also depend on
        // a boss row being there.
        a.curBossList.clear();
        return a.ToJson();
    }
    // An empty argument leaves archivesData out of the table altogether. After Init the newest
    // load request is noted as the hero's, which HeroArrives goes on to answer, so Resume has to
    // come before it.
    void Resume(const std::string& argCopy) {
        lua::LuaTable args = Args("{hasArchives = true}");
        if (!argCopy.empty()) args.Set("archivesData", argCopy);
        battle->Init(args, tables);
        heroRequest = requests->size() - 1;
    }
};

TEST_F(BattleArchivesTest, AFreshBattleIsSavedWhenTheHeroIsReady) {
    Start("{gameLevelId = 1, heroId = 1001, baseHp = 100, baseAttack = 10, handEquip = 'Axe', skillIds = {}}");
    // Init alone saves nothing: the first save waits for the hero.
    EXPECT_EQ(Stored(), "");
    HeroArrives();
    ASSERT_EQ(RecordedCount(), 1);
    engine::Outcome<BattleArchives> saved = BattleArchives::Parse(Stored());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value().curGameLevel, 1);
    EXPECT_EQ(saved.value().heroId, 1001);
    EXPECT_EQ(saved.value().weaponName, "Axe");
    EXPECT_EQ(saved.value().curHp, 100);
    EXPECT_EQ(saved.value().rebirthCount, 1);
    EXPECT_EQ(saved.value().adRebirthCount, 2);
    // Storage and the recorder receive the same text.
    EXPECT_EQ(env.LoadString("return Recorded[1]").Call<std::string>(), Stored());
}

TEST_F(BattleArchivesTest, TheClockIsSavedInWholeSecondsAndTheBattleResumesFromIt) {
    Start();
    HeroArrives();
    // The fraction is meant to be lost: 125.8 is saved as 125.0, and the battle goes on from
    // there.
    battle->LevelMgr()->curTime = 125.8f;
    battle->LevelMgr()->killBossCount = 1;
    battle->LevelMgr()->killBossTime = {75};
    *battle->LevelMgr()->littleRefresh.Time(2, 0, 1) = 4.5f;
    *battle->LevelMgr()->littleRefresh.Count(2, 0, 1) = 3;
    battle->rewardDic[2][1002] = 150;
    battle->damageDic[1001] = 500;
    battle->curLevel = 4;
    battle->curExp = 9;
    battle->killMonsterCount = 17;
    battle->RebirthCount = 0;
    battle->UnitMgr()->PlayerUnitInstance()->curHp = 61;
    battle->UnitMgr()->Player()->curReRandomCount = 2;
    battle->ArchivesProgress();
    const std::string saved = Stored();
    // Written from the level manager's dense arrays, it is the text of the full record.
    EXPECT_EQ(saved, BattleArchives::FromBattle(*battle).ToJson());
    EXPECT_NE(saved.find("\"curTime\":125.0,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"curLittleRefreshTime\":[[2.0,0.0,1.0,4.5]]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"rewardDic\":{\"2\":{\"1002\":150}}"), std::string::npos) << saved;
    // The same battle object is used again, so it is taken down first; what it holds after Resume
    // must then come from the saved text.
    battle->UnInit();

    int ready = 0;
    Module().onEnterBattleEnd = [&ready] { ++ready; };
    log.Clear();
    Resume(saved);
    // 125 s is 02:05. The stored copy has the same time as the argument, and a tie goes to the
    // argument, which is why the log names that one.
    EXPECT_TRUE(log.Contains("BattleManager: resumed at 02:05 (argument copy)"));
    ASSERT_TRUE(battle->HasArchives());
    EXPECT_EQ(battle->LevelMgr()->curTime, 125.0f);
    EXPECT_EQ(battle->LevelMgr()->killBossCount, 1);
    EXPECT_EQ(*battle->LevelMgr()->littleRefresh.Time(2, 0, 1), 4.5f);
    EXPECT_EQ(*battle->LevelMgr()->littleRefresh.Count(2, 0, 1), 3.0f);
    EXPECT_EQ(battle->rewardDic[2][1002], 150);
    EXPECT_EQ(battle->damageDic[1001], 500);
    EXPECT_EQ(battle->GetCurLevel(), 4);
    EXPECT_EQ(battle->curExp, 9);
    EXPECT_EQ(battle->GetKillMonsterCount(), 17);
    EXPECT_EQ(battle->GetRebirthCount(), 0);  // from the save, not the level row (1)
    EXPECT_EQ(battle->GetAdRebirthCount(), 2);
    const int recordedBefore = RecordedCount();
    HeroArrives();
    // The hero's health and the re-random count belong to the player unit, so they can be checked
    // only once the hero has arrived.
    EXPECT_EQ(battle->UnitMgr()->PlayerUnitInstance()->curHp, 61);
    EXPECT_EQ(battle->UnitMgr()->Player()->curReRandomCount, 2);
    EXPECT_EQ(battle->CurrentState(), S::Doing);
    EXPECT_EQ(RecordedCount(), recordedBefore);  // a resumed battle is not saved again at once
    EXPECT_EQ(ready, 1);
}

TEST_F(BattleArchivesTest, ABattleSavedAtTheMomentOfDeathResumesIntoTheDeath) {
    BattleArchives dead = BattleArchives::Parse(At(90)).value();
    dead.curHp = -4;
    // With no revival of either kind left, the death ends the battle as lost. With one left, the
    // battle would pause for the offer.
    dead.rebirthCount = dead.adRebirthCount = 0;
    Resume(dead.ToJson());
    HeroArrives();
    EXPECT_EQ(battle->CurrentState(), S::Over);
    EXPECT_FALSE(battle->IsPass);
}

TEST_F(BattleArchivesTest, TheNewerOfTwoReadableCopiesWinsAndAnUnreadableOneNeverBlocks) {
    struct Case {
        const char* name;
        std::string stored;
        std::string argument;
        bool starts;
        float curTime;
        int32_t level = 1;
    };
    // The copy with the larger curTime wins. In the tie both have 300 s and differ only in the
    // level, so the level tells which was taken. Levels and heroes without a table row stop the
    // start, although the text itself is readable.
    for (const Case& c : std::vector<Case>{
             {"stored newer", At(300), At(280), true, 300},
             {"argument newer", At(280), At(300), true, 300},
             {"a tie keeps the argument", At(300, 1), At(300, 2), true, 300, 2},
             {"nothing stored", "", At(280), true, 280},
             {"stored unreadable", "{broken", At(280), true, 280},
             {"stored no object", "[1]", At(280), true, 280},
             {"argument unreadable", At(300), "garbage", true, 300},
             {"argument missing", At(300), "", true, 300},
             {"neither readable", "{broken", "garbage", false, 0},
             {"nothing at all", "", "", false, 0},
             {"unknown level", "", At(280, 77), false, 0},
             {"unknown hero", "", At(280, 1, 4242), false, 0},
         }) {
        int ready = 0;
        Module().onEnterBattleEnd = [&ready] { ++ready; };
        Store(c.stored);
        Resume(c.argument);
        EXPECT_EQ(battle->IsInitialised(), c.starts) << c.name;
        if (c.starts) {
            ASSERT_TRUE(battle->LevelMgr()) << c.name;
            EXPECT_EQ(battle->LevelMgr()->curTime, c.curTime) << c.name;
            EXPECT_EQ(battle->GetCurGameLevel(), c.level) << c.name;
        } else {
            // Nothing half-built ticks and nobody hears that the battle is ready.
            EXPECT_FALSE(battle->LevelMgr()) << c.name;
            EXPECT_FALSE(battle->UnitMgr()) << c.name;
            // Both calls are made on a battle that has refused to start: they must do nothing, and
            // must not report it as ready.
            battle->Update();
            battle->InitFinish();
            EXPECT_EQ(ready, 0) << c.name;
            EXPECT_TRUE(log.ContainsSubstring("the battle does not start")) << c.name;
        }
        // Every case uses the same battle object, so it is taken down each time, also after a
        // refused start.
        battle->UnInit();
        log.Clear();
    }
}

TEST_F(BattleArchivesTest, ThePeriodicSaveFallsOnTheFirstFramePastEachInterval) {
    tables->archivesInterval = 3;
    Start();
    HeroArrives();
    Force(S::Doing);
    // The hero's arrival has already saved once, so saves are counted from here.
    const int base = RecordedCount();
    std::vector<int> savedAt;
    for (int frame = 1; frame <= 12; ++frame) {
        const int before = RecordedCount();
        battle->TickSaveTimer(1.0f);
        if (RecordedCount() > before) savedAt.push_back(frame);
    }
    // The timer must go past 3, not just reach it, so the first save comes at 4. It then starts
    // again from zero: carrying the extra second over would give 4, 7 and 10 instead.
    EXPECT_EQ(savedAt, (std::vector<int>{4, 8, 12}));
    EXPECT_EQ(RecordedCount() - base, 3);
    battle->UnInit();
    EXPECT_EQ(battle->curArchivesTime, 0.0f);
}

TEST_F(BattleArchivesTest, DeathWithARevivalLeftAndEachRevivalSave) {
    Start();
    HeroArrives();
    Force(S::Doing);
    const int base = RecordedCount();
    battle->UnitMgr()->PlayerUnitInstance()->curHp = 0;
    ASSERT_TRUE(battle->CheckPlayerDeath());
    EXPECT_EQ(RecordedCount(), base + 1);  // revivals left: saved before the offer
    EXPECT_EQ(battle->CurrentState(), S::Pause);
    battle->HeroRebirth(false);
    EXPECT_EQ(RecordedCount(), base + 2);
    // The plain revival has used up the one in rebirthCount, and the save made after it already
    // shows 0.
    EXPECT_EQ(BattleArchives::Parse(Stored()).value().rebirthCount, 0);
}

TEST_F(BattleArchivesTest, AHeroDeathDuringTheVictoryWaitSavesNothing) {
    Start();
    HeroArrives();
    battle->ChangeToOverState(true);
    const std::string before = Stored();
    // The count is taken after the victory is declared, so a save made by that step would not be
    // blamed on the death that follows.
    const int recorded = RecordedCount();
    battle->UnitMgr()->PlayerUnitInstance()->curHp = 0;
    battle->CheckPlayerDeath();
    // A direct request to save is refused as well once the battle is over, so a won battle cannot
    // be stored with a dead hero.
    battle->ArchivesProgress();
    EXPECT_EQ(RecordedCount(), recorded);
    EXPECT_EQ(Stored(), before);
    EXPECT_TRUE(battle->IsPass);
}

TEST_F(BattleArchivesTest, ASkillEditorBattleNeitherSavesNorResumes) {
    Module().isSkillEditor = true;
    // Both copies are readable and name a known level and hero, so only the editor flag can be
    // what stops the resume.
    Store(At(300));
    Resume(At(300));
    EXPECT_FALSE(battle->HasArchives());
    EXPECT_FALSE(battle->GetBattleArchives());
    HeroArrives();
    battle->ArchivesProgress();
    EXPECT_EQ(RecordedCount(), 0);
    Module().isSkillEditor = false;
}

}  // namespace

namespace {

// A boss the save names but no monster row knows could never be created: the resumed fight would
// wait for ever for its death.
TEST_F(BattleArchivesTest, ASavedBossOfNoKnownMonsterIsLeftOut) {
    Run(R"(
Tables.EntityBase[2] = {id = 2, resPath = "Boss"}
Tables.Entity[2001001] = {id = 2001001, type = 1, entityBase = 2}
)");
    // The table manager is built anew after the rows are added, so that Init reads them; Resume
    // passes this one to the battle.
    tables = std::make_shared<TableManager>();
    ASSERT_TRUE(tables->Init());
    BattleArchives a = BattleArchives::Parse(At(90)).value();
    // A table row is not enough: the hero has one but is no monster, so two of the three ids are
    // left out and the log counts 2.
    a.curBossList = {424242, 2001001, 3001001};  // no row; a monster; the hero's row
    log.Clear();
    Resume(a.ToJson());
    ASSERT_TRUE(battle->HasArchives());
    EXPECT_EQ(battle->LevelMgr()->curBossList, std::vector<int32_t>{2001001});
    EXPECT_TRUE(log.Contains("LevelManager: the saved battle names 2 boss(es) of no known monster; they are left out"));

    a.curBossList = {424242};
    battle->UnInit();
    Resume(a.ToJson());
    EXPECT_TRUE(battle->LevelMgr()->curBossList.empty());
    HeroArrives();
    EXPECT_EQ(battle->CurrentState(), S::Doing);  // not a boss fight without a boss
}

}  // namespace
