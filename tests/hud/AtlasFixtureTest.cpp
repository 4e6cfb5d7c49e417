// The demo's HUD atlas configuration, written by demo/tools/make_hud_atlas.py.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hud/AtlasContext.h"
#include "hud/HUDCSerialize.h"

using namespace horde::hud;

namespace {

// Reads the whole file relative to HORDE_SOURCE_DIR, or to the working directory when that is
// unset. EXPECT is used because ASSERT cannot return from a function with a result. A missing file
// yields no bytes, which InitCfg refuses, so the tests stop there.
std::vector<uint8_t> Fixture() {
    const char* root = std::getenv("HORDE_SOURCE_DIR");
    const std::filesystem::path path = std::filesystem::path(root ? root : ".") / "demo/hud/hud_atlas.bytes";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(AtlasFixture, ReadsTheDemoAtlas) {
    const auto bytes = Fixture();
    AtlasContext ctx;
    ASSERT_TRUE(ctx.InitCfg(bytes));
    EXPECT_FALSE(ctx.MakeSpriteAtlasID()) << "the fixture's ids are already dense";
    // 68 sprites. The 4u keeps the sum unsigned, like size().
    EXPECT_EQ(ctx.sprites().size(), 4u * 15 + 3 + 5);
    EXPECT_EQ(ctx.m_nFileVersion, 1);

    const HUDTexAtlas* atlas = ctx.GetAtlasByID(1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->m_szAtlasName, "HudAtlas");
    EXPECT_EQ(atlas->texWidth(), 256);
    EXPECT_EQ(atlas->m_Coordinates, Coordinates::Pixels);

    const HUDSpriteInfo* first = ctx.GetSpriteByID(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "num_w0");
    EXPECT_EQ(first->outer, Rect::FromXYWH(0, 0, 16, 20));
    EXPECT_EQ(first->m_nAtlasID, 1);
    const HUDSpriteInfo* dot = ctx.GetSpriteByID(ctx.SpriteNameToID("num_r_dot"));
    ASSERT_NE(dot, nullptr);
    // The dot is in column 14 of row 3, counted from 0, on a grid of 16 by 20 cells.
    EXPECT_EQ(dot->outer, Rect::FromXYWH(14 * 16, 60, 16, 20));
    EXPECT_NE(ctx.SpriteNameToID("word_\xE6\x9A\xB4\xE5\x87\xBB"), 0);  // a name outside ASCII

    // The first cell ends at 16/256 = 0.0625 across; its lower edge is at 1 - 20/256 = 0.921875.
    const Rect uv = AtlasContext::ConvertToTexCoords(first->outer, atlas->texWidth(), atlas->texHeight());
    EXPECT_FLOAT_EQ(uv.xMax, 16.0f / 256);
    EXPECT_FLOAT_EQ(uv.yMin, 1 - 20.0f / 256);
}

TEST(AtlasFixture, WritingWhatWasReadGivesTheSameBytes) {
    const auto bytes = Fixture();
    AtlasContext ctx;
    ASSERT_TRUE(ctx.InitCfg(bytes));
    HUDCSerialize& w = HUDCSerialize::WriteStream();
    ctx.Serialize(w);
    const auto all = w.GetBuffer();
    // Compared from byte 0, so the shared stream must start out rewound.
    const std::vector<uint8_t> written(all.begin(), all.begin() + w.GetBufferSize());
    EXPECT_EQ(written, bytes);
}
