#pragma once
// AtlasManager: the scene component carrying the HUD atlas as set in the scene (its configuration
// bytes, texture and shader) and the sprite settings of the bars and floating words.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "hud/HudAssets.h"
#include "hud/SpriteConfig.h"

namespace horde::hud {

class AtlasContext;

class AtlasManager : public engine::Cloneable<AtlasManager> {
public:
    // Set in the scene.
    std::vector<uint8_t> AtlasConfig;  // the HUD atlas configuration asset
    std::shared_ptr<const Texture> AtlasPng;
    std::shared_ptr<const Shader> HudSprite;
    SpriteConfig BloodBk;
    SpriteConfig BloodRed;
    SpriteConfig BloodBlue;
    std::vector<SpriteConfig> JumpWord;  // one per floating-word kind

    // Filled by InitJumpWordSpriteConfig.
    std::map<JumpWorldType, SpriteConfig> DicJumpWord;

    // Resolves the sprite ids of every JumpWord entry against the atlas and indexes them by kind.
    // A kind that appears twice is a scene error: false, and the display must not start.
    bool InitJumpWordSpriteConfig(const AtlasContext& atlasContext);
    void Release() { DicJumpWord.clear(); }

    const char* TypeName() const override { return "AtlasManager"; }
};

}  // namespace horde::hud
