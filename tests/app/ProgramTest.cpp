#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/Options.h"
#include "app/Program.h"
#include "engine/core/Debug.h"
#include "engine/input/Input.h"

using namespace horde::app;

TEST(Options, ParsesTheRunCommandAndRefusesBadValues) {
    ParseResult r = ParseOptions({"run", "--frames", "10", "--dt", "0.016", "--seed", "7", "--content", "c", "--data", "d"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.frames, 10);
    EXPECT_FLOAT_EQ(r.options.dt, 0.016f);
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.contentDir, "c");
    EXPECT_EQ(r.options.dataDir, "d");
    for (auto bad : std::vector<std::vector<std::string>>{
             {}, {"fly"}, {"run", "--frames"}, {"run", "--frames", "-1"}, {"run", "--dt", "0"},
             {"run", "--dt", "nan"}, {"run", "--seed", "x"}, {"run", "--what"}}) {
        EXPECT_NE(ParseOptions(bad).error, "") << (bad.empty() ? "" : bad[0]);
    }
    EXPECT_TRUE(ParseOptions({"--help"}).options.help);
}

namespace {
Options DemoRun(int64_t frames, const std::string& tag) {
    auto data = std::filesystem::temp_directory_path() / ("horde-app-test-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    Options o;
    o.command = "run";
    o.frames = frames;
    o.dt = 0.016f;
    o.dataDir = data.string();
    o.contentDir = std::string(std::getenv("HORDE_SOURCE_DIR") ? std::getenv("HORDE_SOURCE_DIR") : ".") + "/demo";
    return o;
}
}  // namespace

TEST(Program, WalksTheLaunchChainOnTheDemoAndQuits) {
    horde::engine::LogCapture log;
    EXPECT_EQ(horde::app::Run(DemoRun(60, "chain")), 0);
    for (const char* line : {"[lua] Main.Start", "EnterLoginState", "[lua] gameStateMachineChange startGame",
                             "ExitLoginState", "[lua] gameStateMachineChange prepareGame", "horde: quit after 60 frames"})
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_TRUE(log.ContainsSubstring("battle scene BattleScene entered"));
}

// Each run in a process of its own: the process-wide services start fresh, as they do for a player.
TEST(Program, SameSeedAndDeltaGiveTheSameRun) {
    std::string outputs[2];
    for (auto& out : outputs) {
        Options o = DemoRun(150, "determinism");
        std::string cmd = std::string(HORDE_BINARY) + " run --frames 150 --dt 0.016 --seed 7 --content '" +
                          o.contentDir + "' --data '" + o.dataDir + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ASSERT_EQ(pclose(p), 0) << out;
    }
    EXPECT_NE(outputs[0].find("[lua] ad result demo_reward Complete"), std::string::npos) << outputs[0];
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(Program, RefusesAnUnreadableOrMalformedInputFile) {
    Options o = DemoRun(5, "input");
    o.inputFile = (std::filesystem::temp_directory_path() / ("horde-input-missing-" + std::to_string(getpid()))).string();
    EXPECT_EQ(horde::app::Run(o), 2);
    auto bad = std::filesystem::temp_directory_path() / ("horde-input-bad-" + std::to_string(getpid()));
    { std::ofstream(bad) << "0.1 down 1\n"; }
    o.inputFile = bad.string();
    EXPECT_EQ(horde::app::Run(o), 2);
    { std::ofstream(bad) << "0.01 down 540 960\n0.03 up 540 960\n"; }
    EXPECT_EQ(horde::app::Run(o), 0);
    std::filesystem::remove(bad);
    EXPECT_EQ(ParseOptions({"run", "--input", "f.txt"}).options.inputFile, "f.txt");
}

// Axis lines set the engine's axes at their time: one due inside the run holds its (clamped) value,
// one due after the last frame never applies, and an unknown axis is ignored.
TEST(Program, InputFileAxisLinesSetTheAxesAtTheirTime) {
    Options o = DemoRun(10, "axis");
    auto file = std::filesystem::temp_directory_path() / ("horde-input-axis-" + std::to_string(getpid()));
    { std::ofstream(file) << "0.02 axis Horizontal 0.5\n0.03 axis Vertical -3\n0.04 axis Throttle 1\n"
                             "0.06 axis Horizontal 0.25\n5.0 axis Vertical 1\n"; }
    o.inputFile = file.string();
    horde::engine::Input::SetAxis("Vertical", 1);  // a run starts from axes at rest
    ASSERT_EQ(horde::app::Run(o), 0);
    EXPECT_FLOAT_EQ(horde::engine::Input::GetAxis("Horizontal"), 0.25f);
    EXPECT_FLOAT_EQ(horde::engine::Input::GetAxis("Vertical"), -1.0f);
    EXPECT_FLOAT_EQ(horde::engine::Input::GetAxis("Throttle"), 0.0f);
    horde::engine::Input::ResetAxes();
    std::filesystem::remove(file);
    EXPECT_NE(HelpText().find("axis <name> <value>"), std::string::npos);
}

// The committed UI tour, in a process of its own (the battle it opens over enters once a process):
// the scene opens, and the recorded drags, wheel, flick and clicks reach the list, the pager, the
// toggles and the guide's button, each logged by the scripts.
TEST(Program, UiTourDrivesTheDemoUiScene) {
    Options o = DemoRun(300, "uitour");
    std::string cmd = std::string(HORDE_BINARY) + " run --frames 300 --content '" + o.contentDir + "' --data '" + o.dataDir +
                      "' --input '" + o.contentDir + "/input/ui_tour.txt' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << out;
    size_t at = out.find("[lua] [UIDemo] opened at frame");
    ASSERT_NE(at, std::string::npos) << out;
    // In this order, each once.
    for (const char* line : {"[lua] [UIDemo] list scrolled to index 0\n", "[lua] [UIDemo] list scrolled to index 3\n",
                             "[lua] [UIDemo] list scrolled to index 13\n", "[lua] [UIDemo] page changed to 4\n",
                             "[lua] [UIDemo] toggle changed: Tab2 checked\n", "[lua] [UIDemo] toggle changed: Tab3 checked\n",
                             "[lua] [UIDemo] guide opened on ClaimButton\n", "[lua] [UIDemo] clicked ClaimButton\n"}) {
        size_t next = out.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << out;
        EXPECT_EQ(out.find(line, next + 1), std::string::npos) << line;
        at = next;
    }
    EXPECT_EQ(out.find("toggle changed: Tab1"), std::string::npos);  // never touched
}
