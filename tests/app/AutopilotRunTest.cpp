// The auto-pilot, the recorder and the state hash through the real program, each run in a process
// of its own (the battle enters once a process).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Options.h"

using namespace horde::app;

namespace {

std::filesystem::path Temp(const std::string& tag) {
    return std::filesystem::temp_directory_path() / ("horde-autopilot-" + tag + "-" + std::to_string(getpid()));
}

std::string Demo() {
    const char* root = std::getenv("HORDE_SOURCE_DIR");
    return std::string(root ? root : ".") + "/demo";
}

// Runs the program; its whole output.
std::string RunProgram(const std::string& args, const std::string& tag) {
    auto data = Temp("data-" + tag);
    std::filesystem::remove_all(data);
    std::string cmd = std::string(HORDE_BINARY) + " run --content '" + Demo() + "' --data '" + data.string() + "' " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    std::filesystem::remove_all(data);
    return out;
}

std::vector<std::string> Hashes(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (auto at = line.find("state hash "); at != std::string::npos) lines.push_back(line.substr(at));
    return lines;
}

}  // namespace

TEST(Options, ParsesTheAutopilotRecordHashAndSettingFlags) {
    ParseResult r = ParseOptions({"run", "--autopilot", "--record", "r.txt", "--hash-every", "600", "--setting",
                                  "demo_level=2", "--setting", "empty="});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.autopilot);
    EXPECT_EQ(r.options.recordFile, "r.txt");
    EXPECT_EQ(r.options.hashEvery, 600);
    ASSERT_EQ(r.options.settings.size(), 2u);
    EXPECT_EQ(r.options.settings[0], (std::pair<std::string, std::string>{"demo_level", "2"}));
    EXPECT_EQ(r.options.settings[1].second, "");
    for (auto bad : std::vector<std::vector<std::string>>{{"run", "--hash-every", "0"}, {"run", "--hash-every", "x"},
                                                          {"run", "--record"}, {"run", "--setting", "=1"},
                                                          {"run", "--setting", "novalue"}}) {
        EXPECT_NE(ParseOptions(bad).error, "") << bad[1] << " " << (bad.size() > 2 ? bad[2] : "");
    }
    EXPECT_NE(HelpText().find("--autopilot"), std::string::npos);
}

// A run under the auto-pilot, recorded, then replayed from its recording without the auto-pilot:
// the replay prints the recorded run's hashes, the final one included. The auto-pilot did steer:
// the same frames with the stick left alone end elsewhere.
TEST(Program, ReplayOfARecordingReproducesTheRunsStateHashes) {
    auto record = Temp("record.txt");
    const std::string common = "--frames 900 --seed 3 --hash-every 150";
    std::string recorded = RunProgram(common + " --autopilot --record '" + record.string() + "'", "rec");
    std::vector<std::string> want = Hashes(recorded);
    ASSERT_EQ(want.size(), 7u) << recorded.substr(recorded.size() > 4000 ? recorded.size() - 4000 : 0);
    EXPECT_TRUE(std::regex_match(want.back(), std::regex("state hash final frame 900: [0-9a-f]{16}"))) << want.back();

    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(" axis Horizontal "), std::string::npos);
    EXPECT_NE(text.str().find(" axis Vertical "), std::string::npos);

    std::string replayed = RunProgram(common + " --input '" + record.string() + "'", "replay");
    EXPECT_EQ(Hashes(replayed), want);
    std::string still = RunProgram(common, "still");
    ASSERT_EQ(Hashes(still).size(), want.size());
    EXPECT_NE(Hashes(still).back(), want.back());
    std::filesystem::remove(record);
}

// Pointer events are recorded too, stamped with the frame they reached the UI in: the UI tour
// replayed from its recording drives the demo's UI scene exactly as the tour did.
TEST(Program, RecordingKeepsPointerEventsInTheirFrames) {
    auto record = Temp("ui-record.txt");
    auto uiLines = [](const std::string& out) {
        std::string lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.find("[UIDemo]") != std::string::npos || line.find("state hash") != std::string::npos) lines += line + "\n";
        return lines;
    };
    std::string toured = RunProgram("--frames 300 --hash-every 100 --input '" + Demo() + "/input/ui_tour.txt' --record '" +
                                    record.string() + "'", "tour");
    std::string replayed = RunProgram("--frames 300 --hash-every 100 --input '" + record.string() + "'", "tour-replay");
    EXPECT_NE(uiLines(toured).find("[UIDemo] clicked ClaimButton"), std::string::npos) << toured;
    EXPECT_EQ(uiLines(replayed), uiLines(toured));
    std::filesystem::remove(record);
}

// The demo's game loop enters the level the setting names, for that run only.
TEST(Program, DemoLevelSettingHoldsForOneRun) {
    auto data = Temp("data-setting");
    std::filesystem::remove_all(data);
    auto run = [&](const std::string& extra) {
        std::string cmd = std::string(HORDE_BINARY) + " run --content '" + Demo() + "' --data '" + data.string() +
                          "' --frames 5 " + extra + " 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        if (p) {
            EXPECT_EQ(pclose(p), 0) << out;
        }
        return out;
    };
    EXPECT_NE(run("--setting demo_level=2").find("[GameLoop] entering level 2: hero 1001, hp 20"), std::string::npos);
    EXPECT_NE(run("").find("[GameLoop] entering level 1: hero 1001, hp 100"), std::string::npos);
    std::filesystem::remove_all(data);
}
