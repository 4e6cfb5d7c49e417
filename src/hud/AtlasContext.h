#pragma once
// AtlasContext: what the head-up display knows about its atlas. It reads the atlas configuration
// into sprite and atlas records (kept in the order the file lists them), gives every record a dense
// id so the mesh code can address sprites by number, and resolves the sprite settings of the bars
// and floating words.
//
// Ids: slot id - 1 of the id tables holds the record with that id. Ids read from the file stay when
// they are unique and within 1 ... count + 1; the rest are renumbered into the free slots. Ids are
// range-checked before they size a table, so a file cannot make the tables larger than its record
// count + 1.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/containers/CMyArray.h"
#include "hud/AtlasManager.h"
#include "hud/HUDAnimation.h"
#include "hud/HUDSpriteInfo.h"
#include "hud/HUDTexAtlas.h"
#include "hud/HudTypes.h"
#include "hud/OrderedMap.h"

namespace horde::hud {

class HUDCSerialize;

class AtlasContext {
public:
    using SpriteMap = OrderedMap<std::string, std::unique_ptr<HUDSpriteInfo>>;
    using AtlasMap = OrderedMap<std::string, std::unique_ptr<HUDTexAtlas>>;

    // Initialises the animation settings, keeps both components (they must outlive the context or
    // its Release), reads the configuration and resolves the sprite settings. False on a scene
    // error (missing component, a repeated animation name or floating-word kind): the display must
    // then stay uninitialised.
    bool Init(AtlasManager* atlasManager, HUDAnimation* hudSetting);
    // Reads the configuration, only into an empty context and only from bytes that exist; then
    // assigns the ids. Returns whether it read.
    bool InitCfg(std::span<const uint8_t> bytes);
    bool InitSpriteId();

    // The configuration, both ways. Reading replaces the records; the ids are assigned afterwards
    // by MakeSpriteAtlasID (InitCfg does both).
    void Serialize(HUDCSerialize& ar);
    // Returns whether any atlas or sprite was renumbered.
    bool MakeSpriteAtlasID();

    // 0 for an empty or unknown name.
    int32_t SpriteNameToID(std::string_view name) const;
    int32_t AtlasNameToID(std::string_view name) const;
    // Null unless 1 <= id <= the table's length.
    const HUDSpriteInfo* GetSpriteByID(int32_t id) const;
    const HUDTexAtlas* GetAtlasByID(int32_t id) const;

    // Pixel rectangle (y from the top) to texture coordinates (y from the bottom); unchanged
    // unless width and height are at least 1.
    static Rect ConvertToTexCoords(Rect rect, int32_t width, int32_t height);

    // The resolved settings of that floating-word kind; exists is false (and the record all zero)
    // when the scene has none.
    const SpriteConfig& GetSpriteConfig(JumpWorldType type, bool& exists) const;
    // The named motion curves, or the default ones.
    const AnimationAttribute& GetAnimation(std::string_view name) const;

    std::shared_ptr<const Texture> AtlasTex() const;
    std::shared_ptr<const Shader> AtlasShader() const;

    void Release();

    AtlasManager* atlasManager() const { return m_AtlasManager; }
    HUDAnimation* hudSetting() const { return m_HUDSetting; }
    const SpriteMap& sprites() const { return m_AllSprite; }
    const AtlasMap& atlases() const { return m_TexAtlas; }
    int32_t SpriteTableSize() const { return m_SpritePtr.size(); }
    int32_t AtlasTableSize() const { return m_AtlasPtr.size(); }
    int32_t m_nFileVersion = 0;

private:
    HUDAnimation* m_HUDSetting = nullptr;
    AtlasManager* m_AtlasManager = nullptr;
    SpriteMap m_AllSprite;  // owns the sprite records
    AtlasMap m_TexAtlas;    // owns the atlas records
    CMyArray<HUDSpriteInfo*> m_SpritePtr;  // refers to records of m_AllSprite
    CMyArray<HUDTexAtlas*> m_AtlasPtr;     // refers to records of m_TexAtlas
};

// A number font's ids (not used by the display's own drawing).
struct HUDSprtieSetting {
    int32_t m_nHeadID = 0;
    int32_t m_nAddID = 0;
    int32_t m_nSubID = 0;
    std::array<int32_t, 10> m_NumberID{};

    void InitNumber(const AtlasContext& atlasContext, std::string_view headName, std::string_view prefix);
};

}  // namespace horde::hud
