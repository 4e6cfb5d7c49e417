/*
 * Copies a sprite record and passes its fields through an archive, where one sequence of calls
 * serves both loading and saving.
 */
#include "hud/HUDSpriteInfo.h"

#include "hud/HUDCSerialize.h"

namespace horde::hud {

std::unique_ptr<HUDSpriteInfo> HUDSpriteInfo::Clone() const {
    auto copy = std::make_unique<HUDSpriteInfo>();
    copy->Copy(*this);
    return copy;
}

void HUDSpriteInfo::Serailize(HUDCSerialize& ar) {
    ar.ReadWriteValue(name);
    ar.ReadWriteValue(outer);
    ar.ReadWriteValue(inner);
    ar.ReadWriteValue(rotated);
    ar.ReadWriteValue(paddingLeft);
    ar.ReadWriteValue(paddingRight);
    ar.ReadWriteValue(paddingTop);
    ar.ReadWriteValue(paddingBottom);
    ar.ReadWriteValue(m_szAtlasName);
    // Data of version 0 carries no ids, so loading it leaves both at their current values.
    if (ar.GetVersion() >= 1) {
        ar.ReadWriteValue(m_nNameID);
        ar.ReadWriteValue(m_nAtlasID);
    }
}

}  // namespace horde::hud
