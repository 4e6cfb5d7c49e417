/*
 * Turns the sprite names set in the scene into atlas ids for the floating words and files the
 * results by kind. InitJumpWordSpriteConfig works on copies, so the scene's JumpWord entries stay
 * as they were set, and it needs an atlas context whose ids are already assigned, because the
 * lookups go through SpriteNameToID.
 */
#include "hud/AtlasManager.h"

#include <fmt/format.h>

#include "foundation/Log.h"
#include "hud/AtlasContext.h"

namespace horde::hud {

namespace {

// Glyph names are the prefix plus a suffix: for prefix dmg, digit 7 looks up dmg7 and the dot
// dmg_dot. A glyph the atlas lacks gets id 0.
void ResolveNumberFont(const AtlasContext& atlas, SpriteConfig& config) {
    const std::string& prefix = config.SpriteName;
    for (int32_t digit = 0; digit <= 9; ++digit) {
        config.NumberSpriteId[digit] = atlas.SpriteNameToID(fmt::format("{0}{1}", prefix, digit));
    }
    config.NumberSpriteId[kGlyphPlus] = atlas.SpriteNameToID(prefix + "+");
    config.NumberSpriteId[kGlyphMinus] = atlas.SpriteNameToID(prefix + "-");
    config.NumberSpriteId[kGlyphK] = atlas.SpriteNameToID(prefix + "K");
    config.NumberSpriteId[kGlyphM] = atlas.SpriteNameToID(prefix + "M");
    config.NumberSpriteId[kGlyphDot] = atlas.SpriteNameToID(prefix + "_dot");
}

}  // namespace

bool AtlasManager::InitJumpWordSpriteConfig(const AtlasContext& atlasContext) {
    DicJumpWord.clear();  // a second initialisation resolves afresh rather than colliding with the first
    for (const SpriteConfig& element : JumpWord) {
        SpriteConfig config = element;
        switch (config.JPSpriteType) {
            case JumpWorldSpriteType::Word:
                config.SpriteId = atlasContext.SpriteNameToID(config.SpriteName);
                if (!config.HeadSpriteNames.empty()) {
                    config.HeadIDs.clear();
                    for (const std::string& head : config.HeadSpriteNames) {
                        config.HeadIDs.push_back(atlasContext.SpriteNameToID(head));
                    }
                }
                break;
            case JumpWorldSpriteType::Number:
                ResolveNumberFont(atlasContext, config);
                break;
            default:
                GameFramework::Log::Error(config.SpriteName + "  JumpWorldSpriteType is None");
                break;
        }
        // A duplicate kind stops the loop here, with the kinds before it still in the map.
        if (!DicJumpWord.emplace(config.JPType, std::move(config)).second) return false;
    }
    return true;
}

}  // namespace horde::hud
