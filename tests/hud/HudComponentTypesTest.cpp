/*
 * Builds the HUD components from JSON through the component registry, against the demo content on
 * disk, and checks that good data gives a working display and bad data is refused.
 * RegisterHudComponentTypes comes first, as it gives the registry the types and the content
 * directory. The atlas and the animation go onto the same object before HUDBehaviour, whose Init()
 * is then expected to succeed.
 */
#include "hud/HudComponentTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentTypes.h"
#include "engine/core/World.h"
#include "hud/HUDBehaviour.h"

using namespace horde;
using namespace horde::hud;
using Json = nlohmann::json;

namespace {
std::string DemoDir() {
    // getenv gives null when the variable is unset; the tests then look for demo under the working
    // directory, so they must be started from the source root.
    const char* dir = std::getenv("HORDE_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/demo";
}
}  // namespace

TEST(HudComponentTypes, TheDemoAtlasAndTextureMakeAWorkingDisplay) {
    RegisterHudComponentTypes(DemoDir());
    engine::World world;
    engine::GameObject* go = world.CreateGameObject("HUD");
    const Json atlas = Json::parse(R"({
        "config": "hud/hud_atlas.bytes", "texture": "hud/hud_atlas.png",
        "bloodBk": {"sprite": "hp_bk", "width": 64, "height": 8},
        "bloodRed": {"sprite": "hp_red", "width": 62, "height": 6},
        "words": [{"kind": 1, "spriteType": 1, "sprite": "num_w", "animation": "jump"}]})");
    const Json animation = Json::parse(R"({"time": 0.8, "default": {"alpha": [[0, 1], [1, 0]]},
        "animations": [{"name": "jump", "scale": [[0, 1]]}]})");
    ASSERT_TRUE(engine::ComponentTypes::Create("AtlasManager", *go, atlas)) << "atlas";
    ASSERT_TRUE(engine::ComponentTypes::Create("HUDAnimation", *go, animation));
    auto made = engine::ComponentTypes::Create("HUDBehaviour", *go, Json::object());
    ASSERT_TRUE(made);

    const auto* manager = go->GetComponent<AtlasManager>();
    ASSERT_TRUE(manager->AtlasPng);
    EXPECT_EQ(manager->AtlasPng->width, 256);
    EXPECT_TRUE(manager->AtlasPng->HasPixels());
    EXPECT_EQ(go->GetComponent<HUDAnimation>()->AnimationTime, 0.8f);

    auto* hud = go->GetComponent<HUDBehaviour>();
    ASSERT_TRUE(hud->Init());
    hud->ShowJumpWorld(JumpWorldType::WHITE, nullptr, "-12.5K", 0);
    const HUDTitle* title = hud->JPContext()->GetTitles().Find(hud->JPContext()->TitleId);
    ASSERT_NE(title, nullptr);
    // "-12.5K" has six characters, sign, dot and suffix included, and each one becomes a quad.
    EXPECT_EQ(title->VertexList.size(), 6);
    for (const HUDVertexInfo* v : title->VertexList) EXPECT_EQ(v->Width, 16);
    hud->Release();
}

TEST(HudComponentTypes, RefusesNamesOutsideTheContentAndBadData) {
    RegisterHudComponentTypes(DemoDir());
    engine::World world;
    engine::GameObject* go = world.CreateGameObject("HUD");
    // In order: a path that climbs out of the content, an absolute path, a missing file, a file
    // that isn't an image, a kind too large for a 32-bit integer, and a number where an object
    // belongs. The curve key further down has a time but no value.
    for (const char* props : {R"({"config": "../CMakeLists.txt"})", R"({"config": "/etc/hostname"})",
                              R"({"config": "hud/missing.bytes"})", R"({"texture": "hud/hud_atlas.bytes"})",
                              R"({"words": [{"kind": 1e20}]})", R"({"bloodBk": 3})"}) {
        EXPECT_FALSE(engine::ComponentTypes::Create("AtlasManager", *go, Json::parse(props))) << props;
    }
    EXPECT_FALSE(engine::ComponentTypes::Create("HUDAnimation", *go, Json::parse(R"({"default": {"alpha": [[0]]}})")));
}
