/*
 * Tests damage and healing numbers in three stages: turning a change of hit points into text,
 * choosing its colour from the hero's attack, and sending both to a display. The first two are
 * checked through static functions and tables of cases. The last uses a recording display, then a
 * battle with no HUD, with one that cannot start, and with a working one. Hit point changes are
 * signed throughout: negative for damage, positive for healing.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/BattleManager.h"
#include "battle/JumpNumberManager.h"
#include "engine/core/World.h"
#include "hud/HUDBehaviour.h"
#include "hud/HudFixture.h"

namespace horde::battle {
namespace {

using TC = JumpNumberManager::TextColor;
// The smallest value cannot be negated in 64 bits, so code that takes its magnitude needs care; it
// appears in the text and colour cases for that reason.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct TextCase {
    int64_t change;
    const char* text;
};

TEST(JumpNumberTextTest, FormatsByMagnitudeWithOneDecimalRoundedHalfAwayFromZero) {
    // The value is first rounded to one decimal and a zero decimal is dropped: 1949 gives 1.9K,
    // 1950 gives 2K. Larger gains then lose the decimal while losses keep it, so 12345 is 12K but
    // -12345 is -12.3K. The unit is chosen before rounding, which is why 999950 reads 1000K and
    // not 1M, and why 999949 reads 999K.
    const TextCase cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {-999, "-999"},
        {1000, "1K"}, {1500, "1.5K"}, {1949, "1.9K"}, {1950, "2K"}, {1050, "1.1K"}, {1049, "1K"},
        {9999, "10K"}, {12345, "12K"}, {-12345, "-12.3K"}, {-1500, "-1.5K"}, {-1250, "-1.3K"},
        {-2000, "-2K"}, {-10000, "-10K"}, {-10050, "-10.1K"}, {999949, "999K"}, {-999949, "-999.9K"}, {999950, "1000K"},
        {1000000, "1M"}, {2500000, "2.5M"}, {12000000, "12M"}, {-2450000, "-2.5M"}, {-12340000, "-12.3M"},
        {int64_t{2147483647}, "2147M"}, {int64_t{-2147483647} - 1, "-2147.5M"},
        {kMax, "9223372036854M"}, {kMin, "-9223372036854.8M"},
    };
    for (const TextCase& c : cases) {
        JumpNumberManager::NumberText t;
        // The overload that writes into a caller's buffer and the one without it must agree on
        // every case.
        EXPECT_EQ(JumpNumberManager::GetFormatStr(c.change, t), c.text) << c.change;
        EXPECT_EQ(JumpNumberManager::GetFormatStr(c.change), c.text) << c.change;
    }
}

TEST(JumpNumberTextTest, HealingGetsAPlusDamageKeepsItsMinus) {
    JumpNumberManager::NumberText t;
    EXPECT_EQ(JumpNumberManager::ShownText(20, t), "+20");
    EXPECT_EQ(JumpNumberManager::ShownText(1500, t), "+1.5K");
    EXPECT_EQ(JumpNumberManager::ShownText(kMax, t), "+9223372036854M");
    EXPECT_EQ(JumpNumberManager::ShownText(-20, t), "-20");
    // Zero is not healing, so it gets no plus.
    EXPECT_EQ(JumpNumberManager::ShownText(0, t), "0");
}

struct ColorCase {
    int64_t change;
    int64_t attack;
    TC color;
};

// The ratio is cut to a whole number before it is compared: -49 against 10 is 4 times and stays
// orange, -50 is 5 times and turns red. Healing is green whatever the attack.
TEST(JumpNumberColorTest, DamageIsClassedByWholeTimesTheHeroAttack) {
    // Orange from 2 times the attack, red from 5 times.
    const ColorCase cases[] = {
        {-19, 10, TC::White},   {-20, 10, TC::Orange}, {-49, 10, TC::Orange}, {-50, 10, TC::Red},
        {-1000, 10, TC::Red},   {0, 10, TC::White},    {-1000, 0, TC::White},  // no attack: 0 times
        {20, 10, TC::Green},    {kMax, 1, TC::Green},  {kMin, 1, TC::Red},    {kMin, kMin, TC::White},
        {-50, -10, TC::White},  // a negative attack gives negative times
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(JumpNumberManager::ColorOf(c.change, c.attack, 2, 5), c.color) << c.change << " / " << c.attack;
}

struct Shown {
    TC color;
    engine::Transform* target;
    std::string text;
    // The defaulted comparison lets whole lists be compared; targets are equal only if they are
    // the same transform.
    bool operator==(const Shown&) const = default;
};

class RecordingDisplay final : public JumpNumberManager::Display {
public:
    std::vector<Shown> shown;
    void Show(TC color, engine::Transform* target, std::string_view text) override {
        // The text arrives as a view that owns no characters, so the record keeps its own copy.
        shown.push_back({color, target, std::string(text)});
    }
};

TEST(JumpNumberManagerTest, CreateInstanceShowsTheClassedTextAtTheTarget) {
    engine::World world;
    engine::Transform* target = world.CreateGameObject("enemy")->transform();
    RecordingDisplay display;
    int64_t attack = 100;
    // The attack is passed as a function and not as a number, so that the manager sees later
    // changes.
    JumpNumberManager mgr([&] { return attack; }, 2, 5, display);
    mgr.CreateInstance(target, -500);   // exactly 5 times: red
    mgr.CreateInstance(target, -199);   // just below 2 times: white
    mgr.CreateInstance(target, 20);
    // At an attack of 100 the next hit would be 123 times and red. It is expected white, which
    // shows that the attack is asked for at the time of the call.
    attack = 0;
    mgr.CreateInstance(target, -12345);
    const std::vector<Shown> want = {
        {TC::Red, target, "-500"}, {TC::White, target, "-199"}, {TC::Green, target, "+20"}, {TC::White, target, "-12.3K"}};
    EXPECT_EQ(display.shown, want);
}

TEST(JumpNumberManagerTest, ABattleWithoutAWorkingHudDropsTheNumbers) {
    engine::World world;
    BattleManager* battle = world.CreateGameObject("BattleScene")->AddComponent<BattleManager>();
    engine::Transform* target = world.CreateGameObject("enemy")->transform();
    {
        // This manager starts while the world has no HUD, and it must take calls with a target and
        // without one.
        JumpNumberManager mgr(*battle);
        mgr.Init();
        EXPECT_EQ(mgr.hud(), nullptr);
        mgr.CreateInstance(target, -100);
        mgr.CreateInstance(nullptr, 100);
        mgr.UnInit();
    }
    // A HUD object whose display cannot start (no atlas beside it) takes the calls and shows nothing.
    engine::GameObject* hudObject = world.CreateGameObject("HUD");
    hud::HUDBehaviour* display = hudObject->AddComponent<hud::HUDBehaviour>();
    JumpNumberManager mgr(*battle);
    mgr.Init();
    EXPECT_EQ(mgr.hud(), display);
    // The manager still finds and returns this HUD although it did not start, so a non-null hud()
    // does not mean that numbers can be shown.
    EXPECT_FALSE(display->IsInit());
    mgr.CreateInstance(target, -100);
    // The HUD is destroyed while the manager still refers to it; the next call must notice that
    // and not use the old object.
    world.DestroyImmediate(hudObject);
    mgr.CreateInstance(target, -100);  // destroyed since: reads as none
    EXPECT_EQ(mgr.hud(), nullptr);
    mgr.UnInit();
}

TEST(JumpNumberManagerHudTest, TheBattleStartsTheSceneHudShowsItsNumbersAndReleasesIt) {
    hud::test::HudScene scene;
    BattleManager* battle = scene.world->CreateGameObject("BattleScene")->AddComponent<BattleManager>();
    engine::Transform* target = scene.world->CreateGameObject("enemy")->transform();
    // Only the red kind is added to the atlas, since red is the one colour this test produces.
    scene.atlas->JumpWord.push_back(hud::test::NumberKind(hud::JumpWorldType::RED));
    JumpNumberManager mgr(*battle);
    mgr.Init();
    ASSERT_EQ(mgr.hud(), scene.hud);
    ASSERT_TRUE(scene.hud->IsInit());
    // The title counter is read before the call, so the test depends on the step of one and not on
    // the starting value.
    const int32_t before = scene.hud->JPContext()->TitleId;
    mgr.CreateInstance(target, -1205);  // no tables: both thresholds 0, so red
    EXPECT_EQ(scene.hud->JPContext()->TitleId, before + 1);
    mgr.UnInit();
    // UnInit also shuts down the display that Init started.
    EXPECT_FALSE(scene.hud->IsInit());
}

}  // namespace
}  // namespace horde::battle
