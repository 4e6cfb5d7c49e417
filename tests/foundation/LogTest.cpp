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
    Log::SetLogSwitcher(true, true, true);
    Log::Warning("w");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (horde::engine::LogLine{LogType::Error, "Event '7' not allow multi handler."}));
    EXPECT_EQ(lines[1], (horde::engine::LogLine{LogType::Log, "debug is always written"}));
    EXPECT_EQ(lines[2], (horde::engine::LogLine{LogType::Warning, "w"}));
}
