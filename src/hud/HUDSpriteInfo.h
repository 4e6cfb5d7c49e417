#pragma once
// One sprite of the HUD atlas, as the atlas configuration stores it.
#include <cstdint>
#include <memory>
#include <string>

#include "hud/HudTypes.h"

namespace horde::hud {

class HUDCSerialize;

struct HUDSpriteInfo {
    std::string name;
    Rect outer{0, 0, 1, 1};  // atlas pixels, y measured from the top of the texture
    Rect inner{0, 0, 1, 1};  // nine-slice area; kept, not drawn
    bool rotated = false;
    float paddingLeft = 0;
    float paddingRight = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    int32_t m_nNameID = 0;  // >= 1 once assigned; 0 means "no sprite" everywhere
    int32_t m_nAtlasID = 0;
    std::string m_szAtlasName;

    bool hasPadding() const {
        return paddingLeft != 0 || paddingRight != 0 || paddingTop != 0 || paddingBottom != 0;
    }
    std::unique_ptr<HUDSpriteInfo> Clone() const;
    void Copy(const HUDSpriteInfo& src) { *this = src; }

    // The sprite's fields in file order; ids only from version 1.
    void Serailize(HUDCSerialize& ar);
};

}  // namespace horde::hud
