/*
 * Writes a handful of sample assets to a temporary folder, then starts an asset system over that
 * folder beside a world. The content has to be on disk before the asset system is created from it,
 * and the static managers are cleared at both ends so that no request or pool passes from one test
 * to the next. Tests derive from the rig and call Step to let pending loads finish.
 */
#pragma once
// A world with an asset system over a small content folder, for the asset manager, the pools and
// the resource module. Every static manager starts and ends the test empty.
#include <memory>
#include <string>

#include "content/PoolHelper.h"
#include "content/UResourceManager.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/TempContent.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace horde::test {

inline const char* kTextA = "Assets/Text/A.txt";
inline const char* kTextB = "Assets/Text/B.txt";
inline const char* kIcon = "Assets/Textures/Icon.png";
inline const char* kCube = "Assets/Prefabs/Cube.prefab";
inline const char* kBroken = "Assets/Prefabs/Broken.prefab";
inline const char* kAtlasUi = "Assets/GameAsset/Atlas/ui.spriteatlas";
inline const char* kSprite = "Assets/Sprites/One.sprite";
inline const char* kClip = "Assets/Audio/Hit.wav";
inline const char* kVideo = "Assets/Video/Intro.mp4";
inline const char* kFont = "Assets/Fonts/Main.font";
inline const char* kFontSprite = "Assets/Fonts/Emoji.fontsprite";
inline const char* kMissing = "Assets/Text/Missing.txt";  // catalogued, file absent
inline const char* kUnknown = "Assets/Nowhere.txt";       // not catalogued

class UResourceManagerRig {
public:
    UResourceManagerRig() {
        // Two texts and one texture carry the label grp, so a label load limited to texts must
        // yield two. The lone brace of kBroken is invalid JSON: the file exists but cannot be
        // parsed.
        content.Add(kTextA, "Text/A.txt", "text", "alpha", {"grp"})
            .Add(kTextB, "Text/B.txt", "text", "beta", {"grp"})
            .Add(kIcon, "Textures/Icon.png", "texture", "PNG", {"grp"}, {{"width", 4}, {"height", 4}})
            .Add(kCube, "Prefabs/Cube.json", "template", R"({"name": "Cube", "children": [{"name": "Face"}]})")
            .Add(kBroken, "Prefabs/Broken.json", "template", "{")
            .Add(kAtlasUi, "Atlas/ui.json", "spriteatlas",
                 R"({"texture": "ui.png", "sprites": [{"name": "star"}, {"name": "moon"}]})")
            .Add(kSprite, "Sprites/One.json", "sprite", R"({"texture": "one.png"})")
            .Add(kClip, "Audio/Hit.wav", "audio", "RIFF", {}, {{"length", 0.5}})
            .Add(kVideo, "Video/Intro.mp4", "video", "MP4")
            .Add(kFont, "Fonts/Main.font", "font", "FONT")
            .Add(kFontSprite, "Fonts/Emoji.fontsprite", "fontsprite", "EMOJI")
            .Add(kMissing, "Text/Missing.txt", "text", nullptr)
            .Write();
        content::UResourceManager::ResetForTests();
        content::PoolHelper::ResetForTests();
        assets = std::make_unique<engine::AssetSystem>(engine::AssetSystemDef{.contentFolder = content.folder()});
    }
    // The body runs before the members are destroyed, so both managers are reset while the asset
    // system and the world still exist.
    ~UResourceManagerRig() {
        content::PoolHelper::ResetForTests();
        content::UResourceManager::ResetForTests();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.016f);
    }

    engine::World world;
    TempContent content;
    // Declared last, so it is destroyed first, before the folder it was opened on.
    std::unique_ptr<engine::AssetSystem> assets;
};

}  // namespace horde::test
