#pragma once
// One atlas texture of the HUD, as the atlas configuration stores it, plus the texture facts the
// display derives from the loaded texture and material.
#include <cstdint>
#include <memory>
#include <string>

#include "hud/HudAssets.h"

namespace horde::hud {

class HUDCSerialize;

enum class Coordinates : int32_t { Pixels = 0, TexCoords = 1 };

class HUDTexAtlas {
public:
    std::string m_szAtlasName = "Input name";
    std::string m_szTexName;
    std::string m_szShaderName;
    int32_t m_nAtlasID = 0;  // >= 1 once assigned
    Coordinates m_Coordinates = Coordinates::Pixels;
    int32_t m_PixelSize = 1;
    int32_t m_PMA = -1;  // premultiplied alpha: -1 not yet known, 0 no, 1 yes
    int32_t m_nTexWidth = 1;
    int32_t m_nTexHeight = 1;
    bool m_bCanLOD = false;
    std::shared_ptr<const Material> m_material;

    int32_t texWidth() const { return m_nTexWidth; }
    int32_t texHeight() const { return m_nTexHeight; }
    Coordinates coordinates() const { return m_Coordinates; }
    void setCoordinates(Coordinates c) { m_Coordinates = c; }
    int32_t pixelSize() const { return m_PixelSize; }
    void setPixelSize(int32_t v) { m_PixelSize = v; }

    // Decided once, from the material's shader name.
    bool premultipliedAlpha();
    void SetTextureSizeByTexture(const Texture* tex);
    void SetTextureSizeByMaterial(const Material* mat);
    void CopyFromSetting(const HUDTexAtlas& other);
    void AdjustAtlas(const HUDTexAtlas& other);
    bool IsCanLOD() const { return m_bCanLOD; }
    void SetLODFlag(bool b) { m_bCanLOD = b; }

    // The atlas fields in file order; id from version 1, shader from 2, LOD flag from 4.
    void Serailize(HUDCSerialize& ar);
};

}  // namespace horde::hud
