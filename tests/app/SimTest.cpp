/*
 * Tests the batch simulator both from inside and from outside. Option parsing, damage shares, the
 * JSON line and the summary table are called directly with hand-made input, so their expected
 * results can be worked out on paper. Whole batches go through the built program in a shell, and
 * are judged by exit code, printed text and the JSON file they leave. The batch test ties the two
 * together: it checks the seeds in the file against the same RunSeed function that is tested on
 * its own.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Sim.h"
#include "app/SimFigures.h"

using namespace horde::app;
namespace fs = std::filesystem;

namespace {

std::string DemoDir() {
    return std::string(std::getenv("HORDE_SOURCE_DIR") ? std::getenv("HORDE_SOURCE_DIR") : ".") + "/demo";
}

// The code stays -1 when the program could not be started or was ended by a signal, so neither
// case can pass for a real exit code.
struct Output {
    int code = -1;
    std::string out;  // standard output and error together
};

// The arguments are pasted into a shell command as they are, so a caller puts its own quotes round
// paths. popen hands over standard output alone, hence the redirect at the end of the command.
Output Program(const std::string& args) {
    Output o;
    FILE* p = popen((std::string(HORDE_BINARY) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return o;
    char buf[4096];
    // The pipe is read until fread returns 0, before pclose: a child still writing would otherwise
    // meet a closed pipe.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
    // pclose gives a wait status, not the exit code. WEXITSTATUS has a meaning only after
    // WIFEXITED says that the program ended by itself.
    int status = pclose(p);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps every byte, as the files are compared whole. A file that cannot be opened
    // reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(SimOptions, ParsesTheSimCommand) {
    ParseResult r = ParseOptions({"sim", "--runs", "20", "--jobs", "4", "--seed", "9", "--level", "2", "--json", "out.json",
                                  "--frames", "600", "--no-timing", "--content", "c"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.command, "sim");
    EXPECT_EQ(r.options.runs, 20);
    EXPECT_EQ(r.options.jobs, 4);
    EXPECT_EQ(r.options.seed, 9u);
    EXPECT_EQ(r.options.level, 2);
    EXPECT_EQ(r.options.jsonFile, "out.json");
    // A given --frames is the cap as it stands. The cap worked out without it is 360 s divided by
    // the delta: 360 / 0.02 = 18000.
    EXPECT_EQ(SimFrameCap(r.options), 600);
    EXPECT_TRUE(r.options.noTiming);
    // Without --frames, a battle gets six minutes of frames at its delta.
    EXPECT_EQ(SimFrameCap(ParseOptions({"sim", "--runs", "1", "--dt", "0.02"}).options), 18000);
}

TEST(SimOptions, RefusesBadValuesWithAClearError) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Cases about another sim option carry a valid --runs, so the complaint about a missing count
    // cannot take the place of the error under test. Each expected text is searched for inside the
    // message, which lets a case name only the part that matters.
    for (const auto& [args, error] : std::initializer_list<Case>{
             {{"sim"}, "sim needs --runs N"},
             {{"sim", "--runs", "0"}, "--runs needs a whole number in [1, 1000000], not '0'"},
             {{"sim", "--runs", "-3"}, "--runs needs"},
             {{"sim", "--runs", "2x"}, "--runs needs"},
             {{"sim", "--runs", "2", "--jobs", "0"}, "--jobs needs a whole number in [1, 256], not '0'"},
             {{"sim", "--runs", "2", "--jobs"}, "--jobs needs a value"},
             {{"sim", "--runs", "2", "--level", "0"}, "--level needs a level id >= 1"},
             {{"sim", "--runs", "2", "--seed", "-1"}, "--seed needs a whole number"},
             {{"sim", "--runs", "2", "--json", ""}, "--json needs a file name"},
             {{"sim", "--runs", "2", "--snapshot", "d"}, "sim plays headless"},
             {{"run", "--runs", "2"}, "belong to sim"},
             {{"run", "--no-timing"}, "belong to sim"},
         }) {
        std::string got = ParseOptions(args).error;
        EXPECT_NE(got.find(error), std::string::npos) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << got;
    }
}

TEST(SimProgram, ExitsWithTwoAndSaysWhyOnBadArgumentsOrContent) {
    Output bad = Program("sim --runs nope");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find("horde: --runs needs a whole number"), std::string::npos) << bad.out;
    // These arguments parse, so this exit code 2 comes from the look at the content folder and not
    // from the option parser.
    Output missing = Program("sim --runs 1 --content /nonexistent-horde-content");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find("no content folder '/nonexistent-horde-content'"), std::string::npos) << missing.out;
}

TEST(SimFigures, DamageSharesGiveEachGroupAtLeastOnePercentAndTheLastTheRest) {
    struct Case {
        std::vector<std::pair<int32_t, int64_t>> damage;
        std::vector<std::pair<int32_t, int32_t>> shares;
    };
    // Each group but the last gets its whole percent, at least 1, and the last gets 100 minus the
    // others. Three equal groups give 33, 33 and 100 - 66 = 34; 1 of 100001 is lifted to 1 and
    // leaves 99. A total of zero gives no shares at all.
    for (const auto& [damage, shares] : std::initializer_list<Case>{
             {{}, {}},
             {{{101, 0}}, {}},
             {{{101, 50}}, {{101, 100}}},
             {{{102, 1}, {101, 2}}, {{102, 33}, {101, 67}}},       // the battle's order, not sorted
             {{{101, 1}, {102, 100000}}, {{101, 1}, {102, 99}}},  // a tiny share still shows as 1
             {{{1, 1}, {2, 1}, {3, 1}}, {{1, 33}, {2, 33}, {3, 34}}},
         }) {
        EXPECT_EQ(DamageShares(damage), shares);
    }
}

TEST(SimFigures, AFiguresLineReadsBackAsWritten) {
    RunFigures f;
    f.run = 3;
    f.seed = 77;
    f.started = f.over = f.won = true;
    f.battleTime = 123.25f;
    f.kills = 412;
    f.heroLevel = 9;
    f.coins = 250;
    // Group 205 stands before 101 on purpose: an object sorted by key would turn them round, so
    // the order has to survive the trip by other means.
    f.damageShares = {{205, 60}, {101, 40}};
    f.frames = 9000;
    f.fps = 4321.5;
    std::optional<RunFigures> back = FiguresFromJson(ToJson(f, true).dump());
    ASSERT_TRUE(back);
    EXPECT_EQ(ToJson(*back, true), ToJson(f, true));
    EXPECT_EQ(back->damageShares, f.damageShares);  // order kept through the object
    EXPECT_FALSE(ToJson(f, false).contains("fps"));
    // The third text is valid JSON but lacks the other figures, and is refused like a log line or
    // broken text.
    for (const char* junk : {"", "[lua] a log line", "{\"run\": 1}", "{not json"}) EXPECT_FALSE(FiguresFromJson(junk)) << junk;
}

TEST(SimFigures, TheTableCountsResultsAndAveragesOverPlayedRuns) {
    auto run = [](int64_t i, bool over, bool won, float t, int32_t kills) {
        RunFigures f;
        f.run = i;
        f.started = true;
        f.over = over;
        f.won = won;
        f.battleTime = t;
        f.kills = kills;
        f.frames = 100;
        return f;
    };
    // A failed run counts in the win rate but not in the averages: 1 win of 4 runs is 25.0%, while
    // the mean time is (200 + 100 + 300) / 3 = 200 s, shown as 03:20. Kills average (30 + 10 + 20)
    // / 3 = 20.0.
    RunFigures failed;
    failed.run = 0;
    failed.error = "exit code 1: boom";
    std::vector<RunFigures> runs = {run(2, true, true, 200, 30), failed, run(1, true, false, 100, 10), run(3, false, false, 300, 20)};
    std::string table = FormatTable({.seed = 5, .level = 0, .frameCap = 100, .dt = 0.05f}, runs);
    EXPECT_NE(table.find("results         won 1  lost 1  at cap 1  no battle 0  failed 1"), std::string::npos) << table;
    EXPECT_NE(table.find("win rate        25.0%"), std::string::npos) << table;
    EXPECT_NE(table.find("battle time        03:20     01:40     05:00"), std::string::npos) << table;
    EXPECT_NE(table.find("kills               20.0        10        30"), std::string::npos) << table;
    // None of these runs sets its coins, and the table says so instead of averaging a default.
    EXPECT_NE(table.find("coins          untallied"), std::string::npos) << table;
    EXPECT_NE(table.find("run 0 failed: exit code 1: boom"), std::string::npos) << table;
    std::reverse(runs.begin(), runs.end());
    EXPECT_EQ(FormatTable({.seed = 5, .level = 0, .frameCap = 100, .dt = 0.05f}, runs), table);  // sorted by run
}

TEST(SimFigures, RunSeedsDependOnTheBaseAndTheIndexOnly) {
    EXPECT_EQ(RunSeed(1, 0), RunSeed(1, 0));
    EXPECT_NE(RunSeed(1, 0), RunSeed(1, 1));
    EXPECT_NE(RunSeed(1, 0), RunSeed(2, 0));
}

// Two small batches of one seed, each run in its own process, print the same table and write the
// same file; the file holds one record per run, in run order, with every figure.
TEST(SimProgram, TheSameSeedGivesTheSameTableAndFile) {
    const fs::path dir = fs::temp_directory_path() / ("horde-sim-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string tables[2], files[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path json = dir / ("runs" + std::to_string(i) + ".json");
        // Timing is left out because wall-clock figures differ from run to run. The two JSON paths
        // differ too, so comparing the whole output also demands that it does not name the file.
        Output o = Program("sim --runs 2 --jobs 2 --seed 11 --frames 400 --dt 0.05 --no-timing --content '" + DemoDir() +
                           "' --json '" + json.string() + "'");
        ASSERT_EQ(o.code, 0) << o.out;
        tables[i] = o.out;
        files[i] = ReadFile(json);
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(files[0], files[1]);
    EXPECT_NE(tables[0].find("horde sim: 2 runs, seed 11"), std::string::npos) << tables[0];
    EXPECT_EQ(tables[0].find("timing:"), std::string::npos);

    nlohmann::json batch = nlohmann::json::parse(files[0]);
    EXPECT_EQ(batch["seed"], 11);
    EXPECT_EQ(batch["frameCap"], 400);
    ASSERT_EQ(batch["runs"].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const nlohmann::json& r = batch["runs"][i];
        EXPECT_EQ(r["run"], i);
        // Each record holds the seed derived for its own run, not the batch seed 11.
        EXPECT_EQ(r["seed"], RunSeed(11, i));
        for (const char* key : {"result", "started", "over", "won", "battleTime", "kills", "heroLevel", "coins",
                                "damageShares", "damageGroups", "frames"})
            EXPECT_TRUE(r.contains(key)) << key;
        EXPECT_FALSE(r.contains("fps"));
        EXPECT_FALSE(r.contains("error")) << r.dump();
        EXPECT_TRUE(r["started"].get<bool>()) << r.dump();  // the demo's battle begins within the cap
        EXPECT_GT(r["battleTime"].get<double>(), 0.0);
        // A battle may end before the cap, so the frame count is bounded and not fixed.
        EXPECT_LE(r["frames"].get<int64_t>(), 400);
    }
    fs::remove_all(dir);
}
