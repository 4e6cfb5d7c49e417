#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerScript.h"

using namespace horde::engine;

// What a recorder writes must read back to the bit: times are frame clocks (sums of float deltas),
// values any float the stick or a pointer had.
TEST(PointerScriptFormat, EveryKindOfEventReadsBackExactly) {
    using K = PointerScriptEvent::Kind;
    float clock = 0;
    for (int i = 0; i < 1000; ++i) clock += 1.0f / 60.0f;  // an awkward float, far from any short decimal
    std::vector<PointerScriptEvent> events = {
        {.time = 0, .kind = K::Axis, .value = 0.015625f, .axis = "Horizontal"},
        {.time = 1.0 / 3.0, .kind = K::Down, .position = {540.25f, 960}},
        {.time = 1.0 / 3.0, .kind = K::Move, .position = {0.1f, -3.3e-7f}},
        {.time = clock, .kind = K::Up, .position = {1e9f, 7}},
        {.time = clock, .kind = K::Scroll, .position = {1, 2}, .value = -0.1f},
        {.time = 1e6 + 0.1, .kind = K::Axis, .value = -1, .axis = "Vertical"},
    };
    std::string text;
    for (const auto& e : events) text += FormatPointerScriptLine(e);
    PointerScriptParse back = ParsePointerScript(text);
    ASSERT_EQ(back.error, "") << text;
    ASSERT_EQ(back.events.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const auto &a = events[i], &b = back.events[i];
        EXPECT_EQ(a.time, b.time) << i;
        EXPECT_EQ(a.kind, b.kind) << i;
        if (a.kind != K::Axis) {
            EXPECT_EQ(a.position, b.position) << i;
        }
        EXPECT_EQ(a.value, b.value) << i;
        EXPECT_EQ(a.axis, b.axis) << i;
    }
}

// The player tells a recorder of every event it plays, at the time it is due, axis lines included.
TEST(PointerScriptFormat, PlayerReportsEachEventItPlays) {
    PointerScriptParse parsed = ParsePointerScript("0.1 axis Horizontal 1\n0.2 axis Vertical -1\n0.5 axis Horizontal 0\n");
    ASSERT_EQ(parsed.error, "");
    PointerScriptPlayer player(parsed.events);
    std::vector<std::string> seen;
    player.onPlayed = [&](const PointerScriptEvent& e) { seen.push_back(e.axis + "=" + std::to_string(int(e.value))); };
    std::vector<std::string> set;
    player.setAxis = [&](std::string_view name, float v) { set.push_back(std::string(name) + "=" + std::to_string(int(v))); };
    World world;
    EventSystem ui(world);
    player.AdvanceTo(0.25, ui);
    EXPECT_EQ(seen, (std::vector<std::string>{"Horizontal=1", "Vertical=-1"}));
    player.AdvanceTo(1.0, ui);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(set, seen);
    EXPECT_TRUE(player.Done());
}
