/*
 * Builds atlas configurations as bytes, reads them into an AtlasContext and checks the records,
 * ids and lookups that result. Data goes from a list of SpriteSpec through t::Configuration to
 * InitCfg, which fills the sprite and atlas maps and settles the ids; Init does the same from an
 * AtlasManager and then writes resolved ids back into that scene. InitCfg has to meet an empty
 * context, so a second read needs Release first. Ids start at 1, and 0 is the answer for a name
 * that is not found. The last test covers HUDTexAtlas by itself, with no context.
 */
#include "hud/AtlasContext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AtlasBytes.h"
#include "engine/core/Debug.h"
#include "hud/HUDCSerialize.h"

using namespace horde::hud;
namespace t = horde::hud::test;
using t::SpriteSpec;

namespace {

// Every table slot i holds the record with id i + 1, and every record is in the table.
void ExpectConsistentIds(const AtlasContext& ctx) {
    // Collects the ids met so far; insert reports false for a repeat, so two sprites sharing one
    // id fail here as well as in the lookup.
    std::set<int32_t> spriteIds;
    for (const auto& [name, sprite] : ctx.sprites()) {
        // An ASSERT in a void helper returns from the helper only, so the calling test goes on
        // after a failure here.
        ASSERT_GE(sprite->m_nNameID, 1) << name;
        // The upper bound is the sprite count plus one, because a stored id one past the count is
        // kept: with 10 sprites, 11 is valid and 12 is not.
        ASSERT_LE(sprite->m_nNameID, static_cast<int32_t>(ctx.sprites().size()) + 1) << name;
        EXPECT_EQ(ctx.GetSpriteByID(sprite->m_nNameID), sprite.get()) << name;
        EXPECT_TRUE(spriteIds.insert(sprite->m_nNameID).second) << name;
    }
    // Atlases need no set of ids: if two shared an id, the lookup could return only one of them
    // and the other would fail this comparison.
    for (const auto& [name, atlas] : ctx.atlases()) {
        EXPECT_EQ(ctx.GetAtlasByID(atlas->m_nAtlasID), atlas.get()) << name;
    }
}

// The map yields sprites in the order of first appearance, so element k of the result belongs to
// entry k of the configuration and can be compared with a list of expected ids.
std::vector<int32_t> IdsInOrder(const AtlasContext& ctx) {
    std::vector<int32_t> ids;
    for (const auto& [name, sprite] : ctx.sprites()) ids.push_back(sprite->m_nNameID);
    return ids;
}

}  // namespace

TEST(AtlasContext, OlderVersionsCarryFewerFields) {
    struct Case {
        int version;
        // The file version as read back: 0 for formats 0 to 2, which do not carry it, and 7 from
        // format 3 on.
        int32_t fileVersion;
        int32_t spriteId;   // as stored (2: in range for one sprite); version 0 has none, so 1
        std::string shader;
        bool lod;
    };
    // Each row adds what its format adds: the sprite id in 1, the shader name in 2, the file
    // version in 3 and the LOD flag in 4. A field that the format lacks must read as its default.
    const std::vector<Case> cases = {
        {0, 0, 1, "", false},
        {1, 0, 2, "", false},
        {2, 0, 2, "HUD/Sprite", false},
        {3, 7, 2, "HUD/Sprite", false},
        {4, 7, 2, "HUD/Sprite", true},
    };
    for (const Case& c : cases) {
        const auto bytes = t::Configuration(c.version, {{.name = "a", .id = 2, .x = 2, .y = 3, .w = 4, .h = 6}},
                                            {{.id = 9}});
        AtlasContext ctx;
        ASSERT_TRUE(ctx.InitCfg(bytes));
        EXPECT_EQ(ctx.m_nFileVersion, c.fileVersion) << c.version;
        const HUDSpriteInfo* sprite = ctx.GetSpriteByID(c.spriteId);
        ASSERT_NE(sprite, nullptr) << c.version;
        EXPECT_EQ(sprite->name, "a");
        EXPECT_EQ(sprite->outer, Rect::FromXYWH(2, 3, 4, 6));
        // The outer edges are 2 and 6 across, 3 and 9 down. The inner values 3, 5, 4 and 8 lie one
        // unit inside each of them.
        EXPECT_EQ(sprite->inner, (Rect{3, 4, 5, 8}));
        EXPECT_EQ(sprite->paddingLeft, 1);
        EXPECT_EQ(sprite->paddingBottom, 4);
        EXPECT_TRUE(sprite->hasPadding());
        // The stored atlas id (9) is out of range for one atlas; the atlas is renumbered to 1 and
        // the sprite follows its atlas by name.
        EXPECT_EQ(sprite->m_nAtlasID, 1) << c.version;
        const HUDTexAtlas* atlas = ctx.GetAtlasByID(1);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->m_szTexName, "Atlas.png");
        EXPECT_EQ(atlas->m_szShaderName, c.shader) << c.version;
        EXPECT_EQ(atlas->IsCanLOD(), c.lod) << c.version;
        EXPECT_EQ(atlas->texWidth(), 100);
        EXPECT_EQ(atlas->texHeight(), 200);
    }
}

TEST(AtlasContext, StoredIdsStayWhenUniqueAndInRangeOthersTakeTheFreeSlots) {
    struct Case {
        const char* name;
        std::vector<int32_t> stored;
        std::vector<int32_t> assigned;
    };
    // Ids that can stay are reserved before the others are placed. In the row with two 5s the
    // first keeps 5 and the second gets 6, the only number from 1 to 10 that nobody holds. In
    // "negative and huge" only 2 is usable, so the other three take 1, 3 and 4 in order.
    const std::vector<Case> cases = {
        {"unnumbered", {0, 0, 0}, {1, 2, 3}},
        {"kept", {3, 1, 2}, {3, 1, 2}},
        {"duplicate 5 among 10", {5, 1, 2, 3, 5, 4, 7, 8, 9, 10}, {5, 1, 2, 3, 6, 4, 7, 8, 9, 10}},
        {"11 among 10 stays", {11, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"12 among 10 is renumbered", {12, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"negative and huge", {-4, INT32_MAX, INT32_MIN, 2}, {1, 3, 4, 2}},
        {"all id 1", {1, 1, 1, 1}, {1, 2, 3, 4}},
        // Free slots are handed out in order, from after the previous placement.
        {"gaps", {0, 4, 0, 0}, {1, 4, 2, 3}},
        {"no gaps left", {2, 1, 2}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        AtlasContext ctx;
        ASSERT_TRUE(ctx.InitCfg(t::Configuration(4, t::SpritesWithIds(c.stored)))) << c.name;
        EXPECT_EQ(IdsInOrder(ctx), c.assigned) << c.name;
        ExpectConsistentIds(ctx);
        // The table may be one longer than the sprite count: keeping 11 among 10 sprites leaves id
        // 10 unused and needs 11 slots.
        EXPECT_LE(ctx.SpriteTableSize(), static_cast<int32_t>(c.stored.size()) + 1) << c.name;
        // Running the numbering again must find nothing to change. If it did, ids already handed
        // to other records would go stale.
        EXPECT_FALSE(ctx.MakeSpriteAtlasID()) << c.name << ": assigned ids are stable";
    }
}

TEST(AtlasContext, LookupsByNameAndId) {
    AtlasContext ctx;
    ASSERT_TRUE(ctx.InitCfg(t::Configuration(4, t::SpritesWithIds({1, 2, 3}))));
    // Sprite s1 is the second entry and was stored with id 2. Names count from 0 while ids count
    // from 1, so the two differ by one.
    EXPECT_EQ(ctx.SpriteNameToID("s1"), 2);
    EXPECT_EQ(ctx.SpriteNameToID(""), 0);
    EXPECT_EQ(ctx.SpriteNameToID("nope"), 0);
    EXPECT_EQ(ctx.AtlasNameToID("Atlas"), 1);
    EXPECT_EQ(ctx.AtlasNameToID("Other"), 0);
    // 0 and 4 sit just outside the three records. The extreme values catch careless index
    // arithmetic: subtracting 1 from INT32_MIN overflows 32 bits.
    for (int32_t id : {0, -1, 4, INT32_MAX, INT32_MIN}) EXPECT_EQ(ctx.GetSpriteByID(id), nullptr) << id;
    EXPECT_EQ(ctx.GetAtlasByID(2), nullptr);
    EXPECT_NE(ctx.GetSpriteByID(3), nullptr);

    // The configuration is read only into an empty context.
    EXPECT_FALSE(ctx.InitCfg(t::Configuration(4, t::SpritesWithIds({1}))));
    EXPECT_EQ(ctx.sprites().size(), 3u);
    // A fresh context refuses empty input too, so this failure comes from the missing bytes and
    // not from records read earlier.
    EXPECT_FALSE(AtlasContext().InitCfg({}));
}

TEST(AtlasContext, TruncatedAndHostileConfigurationsReadSafely) {
    const auto full = t::Configuration(4, t::SpritesWithIds({1, 2, 3}));
    // Cuts the configuration after every possible byte, including zero bytes. The return value of
    // InitCfg is left unasserted; what counts is that the records kept, at most three, still have
    // ids that agree with the table.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        AtlasContext ctx;
        ctx.InitCfg(prefix);
        ASSERT_LE(ctx.sprites().size(), 3u) << cut;
        ExpectConsistentIds(ctx);
    }
    // Counts of -1 and 1,048,577 read as no entries at all.
    for (int64_t count : {int64_t{-1}, int64_t{1'048'577}}) {
        // The same bad count is put in both count fields, so sprites and atlases are each tested
        // with it.
        auto bytes = t::Bytes().u8(4).i32(0).i32(count).i32(count).data;
        // The filler leaves plenty of bytes after the counts. A reader that trusted the count
        // would find data to turn into records instead of stopping at the end of the input.
        bytes.resize(256, 0x41);
        AtlasContext ctx;
        ctx.InitCfg(bytes);
        EXPECT_TRUE(ctx.sprites().empty()) << count;
        EXPECT_TRUE(ctx.atlases().empty()) << count;
    }
}

TEST(AtlasContext, TwoEntriesWithTheSameKeyReadAsTheLaterOne) {
    AtlasContext ctx;
    // The third entry replaces the values of the first but not its place: the width becomes 8, the
    // map holds two records and "dup" still comes before "x".
    ctx.InitCfg(t::Configuration(4, {{.name = "dup", .id = 1, .w = 2}, {.name = "x", .id = 2}, {.name = "dup", .id = 3, .w = 8}}));
    ASSERT_EQ(ctx.sprites().size(), 2u);
    const HUDSpriteInfo* dup = ctx.GetSpriteByID(ctx.SpriteNameToID("dup"));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->outer.width(), 8);
    EXPECT_EQ(ctx.sprites().begin()->first, "dup");  // in the place of its first appearance
    ExpectConsistentIds(ctx);
}

TEST(AtlasContext, WritingThenReadingKeepsRecordsAndEdges) {
    AtlasContext ctx;
    // 0.1, 0.7, 0.2 and 0.3 have no exact float form. Rebuilding an edge from a position and a
    // size could therefore round differently, which the exact comparisons below would show.
    ASSERT_TRUE(ctx.InitCfg(t::Configuration(4, {{.name = "p", .id = 1, .x = 0.1f, .y = 0.7f, .w = 0.2f, .h = 0.3f}})));
    HUDCSerialize w(SerializeType::write);
    ctx.Serialize(w);
    // The buffer can be longer than the data in it, so the copy is cut to GetBufferSize before it
    // is read back.
    const auto all = w.GetBuffer();
    const std::vector<uint8_t> written(all.begin(), all.begin() + w.GetBufferSize());

    AtlasContext back;
    ASSERT_TRUE(back.InitCfg(written));
    const HUDSpriteInfo* a = ctx.GetSpriteByID(1);
    const HUDSpriteInfo* b = back.GetSpriteByID(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->outer, b->outer);  // the stored edges, bit for bit
    EXPECT_EQ(a->inner, b->inner);
    EXPECT_EQ(back.m_nFileVersion, 7);
    EXPECT_EQ(back.GetAtlasByID(1)->m_szShaderName, "HUD/Sprite");
}

TEST(AtlasContext, ConvertsPixelRectanglesToTextureCoordinates) {
    // x is divided by the width: 10/100 and 40/100. y is also flipped, as texture coordinates
    // count from the bottom: the lower edge at 60 gives 1 - 60/200 = 0.7 and the upper edge at 20
    // gives 1 - 20/200 = 0.9.
    const Rect uv = AtlasContext::ConvertToTexCoords(Rect::FromXYWH(10, 20, 30, 40), 100, 200);
    EXPECT_FLOAT_EQ(uv.xMin, 0.1f);
    EXPECT_FLOAT_EQ(uv.xMax, 0.4f);
    EXPECT_FLOAT_EQ(uv.yMin, 0.7f);
    EXPECT_FLOAT_EQ(uv.yMax, 0.9f);
    const Rect r = Rect::FromXYWH(10, 20, 30, 40);
    // With a zero or negative texture size the rectangle comes back unchanged, so no division by
    // zero takes place.
    EXPECT_EQ(AtlasContext::ConvertToTexCoords(r, 0, 200), r);
    EXPECT_EQ(AtlasContext::ConvertToTexCoords(r, 100, -1), r);
}

namespace {

// Makes one sprite per glyph, named prefix plus glyph, which is how the context looks a font up.
// The dot is the exception with its suffix "_dot", and it can be left out to test a font without
// one.
std::vector<SpriteSpec> NumberFont(const std::string& prefix, bool withDot) {
    std::vector<SpriteSpec> out;
    for (const char* glyph : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+", "-", "K", "M"}) {
        out.push_back({.name = prefix + glyph});
    }
    if (withDot) out.push_back({.name = prefix + "_dot"});
    return out;
}

// Holds both objects that Init takes by pointer. The context writes into them and clears parts of
// them again in Release, so a Scene has to outlive the context's use of it; the tests declare it
// first.
struct Scene {
    AtlasManager manager;
    HUDAnimation animation;
};

// Takes the sprites by value because it appends its own four. Format 0 stores no ids, so sprites
// are numbered by position: after a font of 14 glyphs, "bk" gets 15 and "head" gets 18.
void FillScene(Scene& scene, std::vector<SpriteSpec> sprites) {
    sprites.push_back({.name = "bk"});
    sprites.push_back({.name = "red"});
    sprites.push_back({.name = "miss"});
    sprites.push_back({.name = "head"});
    scene.manager.AtlasConfig = t::Configuration(0, sprites);
    scene.manager.BloodBk.SpriteName = "bk";
    scene.manager.BloodRed.SpriteName = "red";
    scene.manager.BloodBlue.SpriteName = "blue";  // not in the atlas
    // The three entries have different kinds, since a repeated kind makes Init fail. They cover a
    // number font, a word whose second head name is unknown, and a word that brings a ready head
    // id but no head names.
    scene.manager.JumpWord = {
        {.SpriteName = "num", .JPType = JumpWorldType::WHITE, .JPSpriteType = JumpWorldSpriteType::Number},
        {.HeadSpriteNames = {"head", "nope"}, .SpriteName = "miss", .JPType = JumpWorldType::NONE,
         .JPSpriteType = JumpWorldSpriteType::Word},
        {.SpriteName = "miss", .HeadIDs = {42}, .JPType = static_cast<JumpWorldType>(7),
         .JPSpriteType = JumpWorldSpriteType::Word},
    };
    scene.animation.AnimationAttributes = {{.name = "jump"}, {.name = "fade"}};
    scene.animation.DefaultAnimation.name = "default";
}

}  // namespace

TEST(AtlasContext, ResolvesBarsNumberFontsAndWords) {
    Scene scene;
    FillScene(scene, NumberFont("num", /*withDot=*/false));
    AtlasContext ctx;
    ASSERT_TRUE(ctx.Init(&scene.manager, &scene.animation));

    EXPECT_EQ(scene.manager.BloodBk.SpriteId, ctx.SpriteNameToID("bk"));
    // Without this check the comparison above would also pass if both sides were 0, that is, if
    // the sprite was not found at all.
    EXPECT_NE(scene.manager.BloodBk.SpriteId, 0);
    // An unknown sprite name resolves to 0 and does not make Init fail.
    EXPECT_EQ(scene.manager.BloodBlue.SpriteId, 0);

    bool exists = false;
    const SpriteConfig& number = ctx.GetSpriteConfig(JumpWorldType::WHITE, exists);
    ASSERT_TRUE(exists);
    for (int digit = 0; digit <= 9; ++digit) {
        EXPECT_EQ(number.NumberSpriteId[digit], ctx.SpriteNameToID("num" + std::to_string(digit))) << digit;
        EXPECT_NE(number.NumberSpriteId[digit], 0);
    }
    EXPECT_EQ(number.NumberSpriteId[kGlyphPlus], ctx.SpriteNameToID("num+"));
    EXPECT_EQ(number.NumberSpriteId[kGlyphMinus], ctx.SpriteNameToID("num-"));
    EXPECT_EQ(number.NumberSpriteId[kGlyphK], ctx.SpriteNameToID("numK"));
    EXPECT_EQ(number.NumberSpriteId[kGlyphM], ctx.SpriteNameToID("numM"));
    EXPECT_EQ(number.NumberSpriteId[kGlyphDot], 0);  // the font has no "num_dot"

    const SpriteConfig& word = ctx.GetSpriteConfig(JumpWorldType::NONE, exists);
    ASSERT_TRUE(exists);
    EXPECT_EQ(word.SpriteId, ctx.SpriteNameToID("miss"));
    // The unknown head name keeps its place as a 0, so the ids stay aligned with HeadSpriteNames.
    EXPECT_EQ(word.HeadIDs, (std::vector<int32_t>{ctx.SpriteNameToID("head"), 0}));
    const SpriteConfig& noHeads = ctx.GetSpriteConfig(static_cast<JumpWorldType>(7), exists);
    ASSERT_TRUE(exists);
    EXPECT_EQ(noHeads.HeadIDs, (std::vector<int32_t>{42}));  // no head names: the scene's ids stay

    // An unknown kind still yields a usable reference, to a config whose ids are 0. Only the
    // exists flag tells it from a real entry.
    const SpriteConfig& missing = ctx.GetSpriteConfig(JumpWorldType::RED, exists);
    EXPECT_FALSE(exists);
    EXPECT_EQ(missing.SpriteId, 0);
    EXPECT_EQ(missing.NumberSpriteId[0], 0);

    EXPECT_EQ(ctx.GetAnimation("fade").name, "fade");
    EXPECT_EQ(ctx.GetAnimation("unknown").name, "default");

    // Init has already entered each kind in DicJumpWord. A second pass must not take those entries
    // for duplicates in the scene.
    EXPECT_TRUE(ctx.InitSpriteId());  // resolving again is not a repeated kind

    // Release empties the context and also the lookup tables that Init built inside the scene.
    // That is what lets the same scene be initialised again below.
    ctx.Release();
    EXPECT_TRUE(ctx.sprites().empty());
    EXPECT_TRUE(scene.manager.DicJumpWord.empty());
    EXPECT_TRUE(scene.animation.AnimationConfig.empty());
    EXPECT_EQ(ctx.GetSpriteByID(1), nullptr);
    ASSERT_TRUE(ctx.Init(&scene.manager, &scene.animation));  // released: reads again
    EXPECT_FALSE(ctx.sprites().empty());
}

TEST(AtlasContext, SceneErrorsStopInitialisation) {
    {
        Scene scene;
        FillScene(scene, {});
        // push_back may be given a reference to an element of the same vector, even when it has to
        // reallocate. The scene has no number font either, but that does not stop Init: the third
        // block lacks it too and succeeds.
        scene.manager.JumpWord.push_back(scene.manager.JumpWord.front());  // a kind twice
        AtlasContext ctx;
        EXPECT_FALSE(ctx.Init(&scene.manager, &scene.animation));
    }
    {
        Scene scene;
        FillScene(scene, {});
        scene.animation.AnimationAttributes.push_back({.name = "jump"});
        AtlasContext ctx;
        EXPECT_FALSE(ctx.Init(&scene.manager, &scene.animation));
    }
    {
        Scene scene;
        FillScene(scene, {});
        // JPSpriteType is left at its default, which the context reports as None. The entry is
        // still registered under its kind, so it can be looked up afterwards.
        scene.manager.JumpWord.push_back({.SpriteName = "odd", .JPType = JumpWorldType::RED});
        // The capture has to exist before Init runs, or the message would be missed.
        horde::engine::LogCapture capture;
        AtlasContext ctx;
        EXPECT_TRUE(ctx.Init(&scene.manager, &scene.animation));  // logged, kept unresolved
        EXPECT_TRUE(capture.Contains("odd  JumpWorldSpriteType is None"));
        bool exists = false;
        ctx.GetSpriteConfig(JumpWorldType::RED, exists);
        EXPECT_TRUE(exists);
    }
    AtlasContext ctx;
    HUDAnimation animation;
    EXPECT_FALSE(ctx.Init(nullptr, &animation));
}

TEST(AtlasContext, NumberSettingRecordResolvesItsFont) {
    AtlasContext ctx;
    auto sprites = NumberFont("n", true);
    sprites.push_back({.name = "hd"});
    ctx.InitCfg(t::Configuration(0, sprites));
    HUDSprtieSetting setting;
    // Takes the head's sprite name and the font prefix, and resolves both through the context's
    // name lookup, without a scene.
    setting.InitNumber(ctx, "hd", "n");
    EXPECT_EQ(setting.m_nHeadID, ctx.SpriteNameToID("hd"));
    EXPECT_EQ(setting.m_nAddID, ctx.SpriteNameToID("n+"));
    EXPECT_EQ(setting.m_nSubID, ctx.SpriteNameToID("n-"));
    EXPECT_EQ(setting.m_NumberID[7], ctx.SpriteNameToID("n7"));
    EXPECT_NE(setting.m_NumberID[7], 0);
}

TEST(HUDTexAtlas, PremultipliedAlphaIsDecidedOnceFromTheShaderName) {
    auto premultiplied = std::make_shared<Shader>(Shader{"HUD/Premultiplied Sprite"});
    auto texture = std::make_shared<Texture>(Texture{"t", 64, 32});
    HUDTexAtlas atlas;
    atlas.m_material = std::make_shared<Material>(Material{premultiplied, texture});
    EXPECT_TRUE(atlas.premultipliedAlpha());
    // The local shared pointers keep the shader and texture alive after the atlas drops its
    // material, so both can be used again below.
    atlas.m_material = nullptr;
    EXPECT_TRUE(atlas.premultipliedAlpha());  // remembered

    HUDTexAtlas plain;
    EXPECT_FALSE(plain.premultipliedAlpha());
    const Material material{premultiplied, texture};
    // Takes the size from the material's texture and the name from its shader, so a single call
    // sets all three values.
    plain.SetTextureSizeByMaterial(&material);
    EXPECT_EQ(plain.texWidth(), 64);
    EXPECT_EQ(plain.texHeight(), 32);
    EXPECT_EQ(plain.m_szShaderName, "HUD/Premultiplied Sprite");
    // A null texture makes the width 1, not 0, so dividing by it stays possible.
    plain.SetTextureSizeByTexture(nullptr);
    EXPECT_EQ(plain.texWidth(), 1);

    HUDTexAtlas copy;
    copy.AdjustAtlas(plain);
    EXPECT_EQ(copy.m_szShaderName, plain.m_szShaderName);
    EXPECT_EQ(copy.m_PMA, 0);
    EXPECT_EQ(copy.m_szAtlasName, "Input name");
}
