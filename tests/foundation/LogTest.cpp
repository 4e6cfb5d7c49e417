/*
 * Captures what the logger writes and compares level and text line by line. The capture object
 * must exist before the first call whose output is wanted. The length tests build their inputs
 * from the cap constant itself, so they hold if the cap changes. The last test calls the
 * shortening function directly, with limits small enough to count by hand.
 */
#include "foundation/Log.h"

#include <gtest/gtest.h>

using horde::GameFramework::Log;
using horde::engine::LogCapture;
using horde::engine::LogType;

TEST(Log, FormatsPositionalArgumentsAndHonoursSwitches) {
    LogCapture capture;
    Log::Error("Event '{0}' not allow multi handler.", 7);
    Log::SetLogSwitcher(false, false, false);
    Log::Info("hidden");
    Log::Error("hidden {0}", 1);
    Log::Warning("hidden");
    Log::Debug("debug is always written");
    // The switches are static and outlive the test, so they go back on here, both for the next
    // warning and for later tests in the same process.
    Log::SetLogSwitcher(true, true, true);
    Log::Warning("w");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (horde::engine::LogLine{LogType::Error, "Event '7' not allow multi handler."}));
    EXPECT_EQ(lines[1], (horde::engine::LogLine{LogType::Log, "debug is always written"}));
    EXPECT_EQ(lines[2], (horde::engine::LogLine{LogType::Warning, "w"}));
}

TEST(Log, NoLineIsLongerThanTheCap) {
    LogCapture capture;
    const std::string huge = std::string(Log::kMaxLineBytes, 'x') + std::string(5000, 'y');
    Log::Error(huge);
    // The format string is short and only its result is too long, so the cap must apply after
    // formatting.
    Log::Info("{0}", huge);
    Log::Warning(std::string(Log::kMaxLineBytes, 'z'));  // exactly at the cap: as it is
    auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 3u);
    for (const std::string& t : texts) EXPECT_LE(t.size(), Log::kMaxLineBytes);
    EXPECT_TRUE(texts[0].starts_with("xxx"));
    // The marker starts where the kept text ends, so its offset is the number of bytes kept and
    // the rest must equal the reported cut.
    const size_t kept = texts[0].find("...");
    ASSERT_NE(kept, std::string::npos);
    EXPECT_TRUE(texts[0].ends_with(fmt::format("... [{0} bytes cut]", huge.size() - kept)));
    EXPECT_EQ(texts[2], std::string(Log::kMaxLineBytes, 'z'));
}

TEST(Log, BoundedTextsNeverSplitACharacter) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "\xe5\x8b\x87";  // 20 three-byte characters
    // 44 bytes: the marker's 40 leave 4 for the text, which hold one whole character.
    EXPECT_EQ(Log::Bounded(text, 44), "\xe5\x8b\x87... [57 bytes cut]");
    // The text is exactly 60 bytes, and a limit equal to the length cuts nothing.
    EXPECT_EQ(Log::Bounded(text, 60), text);
}
