#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One run of the real program in a process of its own, as a player would start it again.
std::string RunDemo(const std::filesystem::path& data, int frames) {
    const std::string content =
        std::string(std::getenv("HORDE_SOURCE_DIR") ? std::getenv("HORDE_SOURCE_DIR") : ".") + "/demo";
    const std::string cmd = std::string(HORDE_BINARY) + " run --frames " + std::to_string(frames) +
                            " --dt 0.016 --content '" + content + "' --data '" + data.string() + "' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
}

}  // namespace

TEST(Program, ASecondRunWithTheSameDataFolderResumesTheSavedBattle) {
    const auto data = std::filesystem::temp_directory_path() / ("horde-app-test-resume-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    // 700 frames of 16 ms: the battle passes its 10 s save interval once.
    const std::string first = RunDemo(data, 700);
    EXPECT_EQ(first.find("BattleManager: resumed at"), std::string::npos) << first;
    const std::string second = RunDemo(data, 60);
    EXPECT_NE(second.find("BattleManager: resumed at 00:10"), std::string::npos) << second;
    std::filesystem::remove_all(data);
}
