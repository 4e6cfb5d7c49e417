#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/Options.h"
#include "app/Program.h"
#include "engine/core/Debug.h"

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
