/*
 * Keeps an atlas record in step with its archive, its loaded texture and material, and other atlas
 * records.
 */
#include "hud/HUDTexAtlas.h"

#include "hud/HUDCSerialize.h"

namespace horde::hud {

bool HUDTexAtlas::premultipliedAlpha() {
    // The first answer is kept, a 0 found without a material included, so the material has to be
    // set before the first call.
    if (m_PMA == -1) {
        const bool pma = m_material && m_material->shader &&
                         m_material->shader->name.find("Premultiplied") != std::string::npos;
        m_PMA = pma ? 1 : 0;
    }
    return m_PMA == 1;
}

void HUDTexAtlas::SetTextureSizeByTexture(const Texture* tex) {
    m_nTexWidth = tex ? tex->width : 1;
    m_nTexHeight = tex ? tex->height : 1;
}

void HUDTexAtlas::SetTextureSizeByMaterial(const Material* mat) {
    // A missing material or texture gives a size of 1 by 1, while the shader name is replaced only
    // when there is a shader.
    SetTextureSizeByTexture(mat ? mat->mainTexture.get() : nullptr);
    if (mat && mat->shader) m_szShaderName = mat->shader->name;
}

void HUDTexAtlas::CopyFromSetting(const HUDTexAtlas& other) {
    m_Coordinates = other.m_Coordinates;
    m_PixelSize = other.m_PixelSize;
    m_PMA = other.m_PMA;
}

// Takes over all the fields except m_material, which stays this atlas's own.
void HUDTexAtlas::AdjustAtlas(const HUDTexAtlas& other) {
    m_szAtlasName = other.m_szAtlasName;
    m_szTexName = other.m_szTexName;
    m_nAtlasID = other.m_nAtlasID;
    m_szShaderName = other.m_szShaderName;
    CopyFromSetting(other);
    m_nTexWidth = other.m_nTexWidth;
    m_nTexHeight = other.m_nTexHeight;
    m_bCanLOD = other.m_bCanLOD;
}

void HUDTexAtlas::Serailize(HUDCSerialize& ar) {
    ar.ReadWriteValue(m_szAtlasName);
    ar.ReadWriteValue(m_szTexName);
    int32_t coordinates = m_Coordinates == Coordinates::TexCoords ? 1 : 0;
    ar.ReadWriteValue(coordinates);
    // On loading, any non-zero number is read as TexCoords.
    if (ar.IsLoading()) m_Coordinates = coordinates != 0 ? Coordinates::TexCoords : Coordinates::Pixels;
    ar.ReadWriteValue(m_PixelSize);
    ar.ReadWriteValue(m_nTexWidth);
    ar.ReadWriteValue(m_nTexHeight);
    // Fields newer than the data keep their current values: version 1 brings the id but neither
    // shader name nor LOD flag.
    if (ar.GetVersion() >= 1) ar.ReadWriteValue(m_nAtlasID);
    if (ar.GetVersion() >= 2) ar.ReadWriteValue(m_szShaderName);
    if (ar.GetVersion() >= 4) ar.ReadWriteValue(m_bCanLOD);
}

}  // namespace horde::hud
