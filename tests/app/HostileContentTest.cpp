// The real program over a content pack whose scripts try what content must not: run precompiled
// (and damaged) code, read files, pull a module of the same file name from another folder, rewrite
// an enumeration. The program must refuse each, keep running and quit cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string SourceDir() { return std::getenv("HORDE_SOURCE_DIR") ? std::getenv("HORDE_SOURCE_DIR") : "."; }

}  // namespace

TEST(HostileContent, ScriptsTurnOnlyContentTextIntoCodeAndTheRunGoesOn) {
    const auto data = std::filesystem::temp_directory_path() / ("horde-hostile-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    const std::string cmd = std::string(HORDE_BINARY) + " run --frames 20 --dt 0.016 --content '" + SourceDir() +
                            "/tests/app/hostile' --data '" + data.string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    const int status = pclose(p);
    std::filesystem::remove_all(data);
    ASSERT_TRUE(WIFEXITED(status)) << "the program did not exit on its own:\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    for (const char* line : {
             "hostile:\tload bytecode\tb\ttrue\ttrue",
             "hostile:\tload bytecode\tbt\ttrue\ttrue",
             "hostile:\tload bytecode\tt\ttrue\ttrue",
             "hostile:\tload damaged\tb\ttrue\ttrue",
             "hostile:\tload damaged\tbt\ttrue\ttrue",
             "hostile:\tload damaged\tt\ttrue\ttrue",
             "hostile:\tloadfile\ttrue\tdofile\ttrue",
             "hostile:\tdofile call\ttrue",
             "hostile:\trequire present\tthe real Lib.Util\tAssets/GameAsset/Lua/Lib/Util.lua.txt",
             "hostile:\trequire missing\ttrue\ttrue",
             "hostile:\tenum write\ttrue\t2",
             "hostile:\tStart",
             "hostile:\tframe 5",
             "horde: quit after 20 frames",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
}
