/*
 * Checks how assets are typed and what each structured kind exposes. Catalog kind names must
 * convert to AssetKind and back. A temporary content folder then supplies one file per kind,
 * loaded through AssetSystem and cast to its asset class, where values come either from the file's
 * JSON or from the metadata given beside it in the catalog.
 */
#include "engine/assets/Asset.h"

#include <gtest/gtest.h>

#include "engine/assets/AssetSystem.h"
#include "engine/assets/TempContent.h"
#include "engine/core/World.h"

using namespace horde::engine;

TEST(AssetKinds, CatalogNamesRoundTrip) {
    for (auto kind : {AssetKind::Text, AssetKind::Template, AssetKind::SpriteAtlas, AssetKind::Sprite,
                      AssetKind::Texture, AssetKind::Material, AssetKind::Audio, AssetKind::Video, AssetKind::Font,
                      AssetKind::FontSprite, AssetKind::Shader})
        EXPECT_EQ(ParseAssetKind(AssetKindName(kind)), kind);
    // A second name for Template besides the one AssetKindName returns, so this conversion need
    // not round-trip.
    EXPECT_EQ(ParseAssetKind("prefab"), AssetKind::Template);
    // Names are matched by exact case, and an unknown one gives no value instead of a default
    // kind.
    EXPECT_EQ(ParseAssetKind("Text"), std::nullopt);
}

TEST(AssetKinds, StructuredKindsExposeWhatTheyDescribe) {
    horde::test::TempContent content;
    content
        .Add("Atlas/Hud.spriteatlas", "Atlas/Hud.json", "spriteatlas",
             R"({"texture": "Atlas/Hud.png", "sprites": [
                  {"name": "hp", "rect": [0, 0, 16, 4]}, {"name": "mp", "rect": [0, 4, 16, 4], "pivot": [0, 1]}]})")
        .Add("Sprites/Coin", "Sprites/Coin.json", "sprite", R"({"rect": [1, 2, 3, 4], "pixelsPerUnit": 32})")
        .Add("Materials/Glow", "Materials/Glow.json", "material",
             R"({"shader": "Sprites/Glow", "keywords": ["GLOW_ON"], "properties": {"_Power": 2}})")
        .Add("Audio/Hit", "Audio/Hit.ogg", "audio", "OggS", {}, {{"length", 0.25}, {"frequency", 44100}})
        .Add("Shaders/Flat", "Shaders/Flat.shader", "shader", "void main() {}")
        .Add("Atlas/Broken", "Atlas/Broken.json", "spriteatlas", R"({"sprites": [{"rect": [0, 0, 1, 1]}]})")
        .Write();
    World world;
    AssetSystem assets({.contentFolder = content.folder()});
    // Waits at once, so the checks need no world step. A failed load comes back as a handle as
    // well, which the last case relies on.
    auto load = [&](const char* address) {
        AsyncOperationHandle h = assets.LoadAssetAsync(address);
        h.WaitForCompletion();
        return h;
    };

    auto atlas = load("Atlas/Hud.spriteatlas").ResultAs<SpriteAtlasAsset>();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2);
    ASSERT_TRUE(atlas->GetSprite("mp"));
    EXPECT_EQ(atlas->GetSprite("mp")->rect(), (SpriteRect{0, 4, 16, 4}));
    EXPECT_EQ(atlas->GetSprite("mp")->pivotY(), 1);
    // A sprite cut from an atlas reports the atlas's address, because it has no catalog entry of
    // its own.
    EXPECT_EQ(atlas->GetSprite("mp")->address(), "Atlas/Hud.spriteatlas");
    EXPECT_EQ(atlas->GetSprite("xp"), nullptr);

    auto coin = load("Sprites/Coin").ResultAs<SpriteAsset>();
    ASSERT_TRUE(coin);
    // The JSON has no name, so it comes from the last part of the path.
    EXPECT_EQ(coin->name(), "Coin");
    EXPECT_EQ(coin->pixelsPerUnit(), 32);
    auto glow = load("Materials/Glow").ResultAs<MaterialAsset>();
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->shader(), "Sprites/Glow");
    EXPECT_EQ(glow->keywords(), (std::vector<std::string>{"GLOW_ON"}));
    auto hit = load("Audio/Hit").ResultAs<AudioAsset>();
    ASSERT_TRUE(hit);
    // Length and frequency are catalog metadata; the file's few bytes are not decodable audio.
    EXPECT_FLOAT_EQ(hit->length(), 0.25f);
    EXPECT_EQ(hit->frequency(), 44100);
    // The metadata gives no channel count, so it reads as 0, not as a guessed mono or stereo.
    EXPECT_EQ(hit->channels(), 0);
    EXPECT_EQ(load("Shaders/Flat").ResultAs<ShaderAsset>()->source(), "void main() {}");

    // The catalog entry and file both exist; only the content is wrong. The error therefore joins
    // the address, the kind and the parser's reason.
    AsyncOperationHandle broken = load("Atlas/Broken");
    EXPECT_EQ(broken.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(broken.Error(), "cannot load 'Atlas/Broken': bad sprite atlas: an atlas sprite has no \"name\"");
}
