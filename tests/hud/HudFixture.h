/*
 * Gives the HUD tests a scene whose sizes and positions can be worked out by hand. HudScene sets
 * the screen size, fills the atlas and places the cameras, but leaves hud->Init() to the test,
 * which can change the atlas or the animation before it. After that a test shows something and
 * passes Frame() to UpdateFrame. The screen size is shared by the whole process, so the destructor
 * puts it back.
 */
#pragma once
// A small HUD scene for tests: a world with the "HUD" object (atlas, animation settings, display),
// the two cameras, and an atlas whose sprites have known sizes.
#include <memory>
#include <string>
#include <vector>

#include "AtlasBytes.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "hud/HUDBehaviour.h"

namespace horde::hud::test {

// Glyph i of the font "n" is 10 + i pixels wide (the dot, index 14, is 24) and 20 high.
inline const char* kGlyphNames[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n+", "n-", "nK", "nM", "n_dot"};

// Ids run from 1 to 21 in list order. The glyphs lie side by side in the top row, each x being the
// sum of the widths before it: n0 at 0, n1 at 10, n2 at 21. They end at 255, inside the 256 pixel
// atlas, and the other sprites sit in rows below.
inline std::vector<SpriteSpec> HudSprites() {
    std::vector<SpriteSpec> s;
    int32_t id = 1;
    float x = 0;
    for (int i = 0; i < 15; ++i) {
        s.push_back({.name = kGlyphNames[i], .id = id++, .x = x, .y = 0, .w = 10.0f + static_cast<float>(i), .h = 20, .atlas = "HudAtlas"});
        x += 10.0f + static_cast<float>(i);
    }
    s.push_back({.name = "bk", .id = id++, .x = 0, .y = 20, .w = 83, .h = 8, .atlas = "HudAtlas"});
    s.push_back({.name = "red", .id = id++, .x = 0, .y = 28, .w = 81, .h = 6, .atlas = "HudAtlas"});
    s.push_back({.name = "w20", .id = id++, .x = 0, .y = 40, .w = 20, .h = 10, .atlas = "HudAtlas"});
    s.push_back({.name = "w21", .id = id++, .x = 20, .y = 40, .w = 21, .h = 10, .atlas = "HudAtlas"});
    s.push_back({.name = "w30", .id = id++, .x = 0, .y = 50, .w = 30, .h = 10, .atlas = "HudAtlas"});
    s.push_back({.name = "w31", .id = id++, .x = 30, .y = 50, .w = 31, .h = 10, .atlas = "HudAtlas"});
    return s;
}

inline SpriteConfig NumberKind(JumpWorldType type, std::vector<std::string> heads = {}, std::vector<int32_t> headIds = {}) {
    SpriteConfig c;
    c.JPType = type;
    c.JPSpriteType = JumpWorldSpriteType::Number;
    c.SpriteName = "n";
    c.HeadSpriteNames = std::move(heads);
    c.HeadIDs = std::move(headIds);
    return c;
}

inline SpriteConfig WordKind(JumpWorldType type, std::string sprite, std::vector<std::string> heads) {
    SpriteConfig c;
    c.JPType = type;
    c.JPSpriteType = JumpWorldSpriteType::Word;
    c.SpriteName = std::move(sprite);
    c.HeadSpriteNames = std::move(heads);
    return c;
}

struct HudScene {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::GameObject* hudObject = nullptr;
    AtlasManager* atlas = nullptr;
    HUDAnimation* animation = nullptr;
    HUDBehaviour* hud = nullptr;
    engine::Camera* battleCamera = nullptr;
    engine::Camera* uiCamera = nullptr;

    HudScene() {
        engine::Screen::SetSize(1000, 2000);
        hudObject = world->CreateGameObject("HUD");
        atlas = hudObject->AddComponent<AtlasManager>();
        atlas->AtlasConfig = Configuration(4, HudSprites(), {AtlasSpec{.name = "HudAtlas", .width = 256, .height = 256}});
        atlas->BloodBk = {.SpriteName = "bk", .Width = 83, .Height = 8};
        atlas->BloodRed = {.SpriteName = "red", .Width = 81, .Height = 6};
        // Shares the red bar's sprite, so a test can't tell the two bars apart by sprite.
        atlas->BloodBlue = {.SpriteName = "red", .Width = 81, .Height = 6};
        atlas->JumpWord = {NumberKind(JumpWorldType::WHITE), WordKind(JumpWorldType::NONE, "w20", {"w21", "w20"})};
        animation = hudObject->AddComponent<HUDAnimation>();
        animation->AnimationTime = 1.0f;
        hud = hudObject->AddComponent<HUDBehaviour>();

        // Battle view: 8 x 4 world units around (10, 0); UI view: 16 x 8 around (100, 0).
        battleCamera = world->CreateGameObject("BattleCamera")->AddComponent<engine::Camera>();
        // The size is half the view's height, so 4 gives 8 units; the 1000 by 2000 screen makes
        // the width half of that, 4 units.
        battleCamera->SetOrthographicSize(4);
        battleCamera->transform()->SetPosition({10, 0, -10});
        uiCamera = world->CreateGameObject("UICamera")->AddComponent<engine::Camera>();
        uiCamera->SetOrthographicSize(8);
        uiCamera->transform()->SetPosition({100, 0, -10});
    }
    // The display is released while its world still exists, and the world goes before the screen
    // is reset. A test may have called Release() itself or never called Init(), so Release() has
    // to bear both.
    ~HudScene() {
        hud->Release();
        world.reset();
        engine::Screen::Reset();
    }

    // The default width of 1080 is independent of the 1000 set on Screen; it makes the display's
    // width factor 1, so sizes follow from the curves alone.
    HudFrame Frame(float time, float dt = 0.016f, int32_t screenWidth = 1080) const {
        return {.battleCamera = battleCamera, .uiCamera = uiCamera, .time = time, .deltaTime = dt, .screenWidth = screenWidth};
    }
    // Gives 0 while the display has no atlas context, a value that no sprite in this atlas uses as
    // its id.
    int32_t Sprite(const std::string& name) const {
        return hud->atlasContext() ? hud->atlasContext()->SpriteNameToID(name) : 0;
    }
};

}  // namespace horde::hud::test
