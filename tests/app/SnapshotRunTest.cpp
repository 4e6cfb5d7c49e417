#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Options.h"
#include "app/Program.h"
#include "engine/render/Image.h"

using namespace horde::app;

TEST(Options, ParsesSnapshotsAndRefusesAZeroInterval) {
    ParseResult r = ParseOptions({"run", "--snapshot", "shots", "--snapshot-every", "5"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.snapshotDir, "shots");
    EXPECT_EQ(r.options.snapshotEvery, 5);
    EXPECT_TRUE(ParseOptions({"run"}).options.snapshotDir.empty());
    for (const char* bad : {"0", "-2", "x"}) EXPECT_NE(ParseOptions({"run", "--snapshot-every", bad}).error, "") << bad;
}

TEST(Program, WritesAFrameImageEveryNthFrame) {
    const auto root = std::filesystem::temp_directory_path() / ("horde-app-snapshots-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    Options o;
    o.command = "run";
    o.frames = 30;
    o.dt = 0.016f;
    o.dataDir = (root / "data").string();
    o.contentDir = std::string(std::getenv("HORDE_SOURCE_DIR") ? std::getenv("HORDE_SOURCE_DIR") : ".") + "/demo";
    o.snapshotDir = (root / "shots").string();
    o.snapshotEvery = 10;
    ASSERT_EQ(horde::app::Run(o), 0);
    for (const char* name : {"frame_000010.png", "frame_000020.png", "frame_000030.png"}) {
        horde::engine::FrameImage image;
        std::string error;
        EXPECT_TRUE(horde::engine::ReadPng((root / "shots" / name).string(), image, error)) << name << error;
        EXPECT_EQ(image.width, 1080);
        EXPECT_EQ(image.height, 1920);
    }
    EXPECT_FALSE(std::filesystem::exists(root / "shots" / "frame_000015.png"));
    std::filesystem::remove_all(root);
}

// The demo's UI scene in a snapshot, in a process of its own (it opens over the battle, which
// enters once a process): the first results row, the pager's page and the Claim button show in
// their own colours, opaque over the battle.
TEST(Program, SnapshotShowsTheDemoUiScene) {
    const auto root = std::filesystem::temp_directory_path() / ("horde-app-ui-snapshot-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    const std::string content = std::string(std::getenv("HORDE_SOURCE_DIR") ? std::getenv("HORDE_SOURCE_DIR") : ".") + "/demo";
    const std::string cmd = std::string(HORDE_BINARY) + " run --frames 30 --content '" + content + "' --data '" +
                            (root / "data").string() + "' --snapshot '" + (root / "shots").string() +
                            "' --snapshot-every 30 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    horde::engine::FrameImage image;
    std::string error;
    ASSERT_TRUE(horde::engine::ReadPng((root / "shots" / "frame_000030.png").string(), image, error)) << error;
    using horde::engine::Color32;
    // Image rows count from the top: screen y 1600 is row 320.
    EXPECT_EQ(image.At(200, 1920 - 1600), (Color32{64, 77, 128, 255}));   // results row 1
    EXPECT_EQ(image.At(200, 1920 - 660), (Color32{128, 77, 51, 255}));    // pager page 1
    EXPECT_EQ(image.At(400, 1920 - 130), (Color32{230, 153, 26, 255}));   // the Claim button
    std::filesystem::remove_all(root);
}

// The demo battle in a snapshot, once the UI scene left untouched has stepped aside: the hero's
// armour near the screen centre (the camera follows the hero) over the level's grass.
TEST(Program, SnapshotShowsTheDemoBattle) {
    const auto root = std::filesystem::temp_directory_path() / ("horde-app-battle-snapshot-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    const std::string content = std::string(std::getenv("HORDE_SOURCE_DIR") ? std::getenv("HORDE_SOURCE_DIR") : ".") + "/demo";
    const std::string cmd = std::string(HORDE_BINARY) + " run --frames 240 --content '" + content + "' --data '" +
                            (root / "data").string() + "' --snapshot '" + (root / "shots").string() +
                            "' --snapshot-every 240 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    horde::engine::FrameImage image;
    std::string error;
    ASSERT_TRUE(horde::engine::ReadPng((root / "shots" / "frame_000240.png").string(), image, error)) << error;
    using horde::engine::Color32;
    const Color32 armour{140, 153, 179, 255};  // the hero's body slot, (0.55, 0.6, 0.7)
    int hero = 0, grass = 0;
    for (int32_t y = 660; y < 1260; ++y) {
        for (int32_t x = 340; x < 740; ++x) {
            const Color32 c = image.At(x, y);
            if (c == armour) ++hero;
            if (c.g > c.r + 15 && c.g > c.b + 25) ++grass;
        }
    }
    EXPECT_GT(hero, 500);
    EXPECT_GT(grass, 50000);
    std::filesystem::remove_all(root);
}
