#include <gtest/gtest.h>

#include <filesystem>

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
    auto data = std::filesystem::temp_directory_path() / ("horde-app-test-" + tag);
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

TEST(Program, SameSeedAndDeltaGiveTheSameRun) {
    std::vector<std::string> runs[2];
    for (auto& lines : runs) {
        horde::engine::LogCapture log;
        ASSERT_EQ(horde::app::Run(DemoRun(90, "determinism")), 0);
        lines = log.Texts();
    }
    EXPECT_EQ(runs[0], runs[1]);
}
