#pragma once
// One sprite quad of the head-up display. Corner offsets are in pixels before scaling, for a
// w x h sprite: RU (w, 0), RD (w, h), LD (0, h), LU (0, 0); with y upward on screen LU is the
// sprite's lower-left corner and samples the lower-left of its texture area.
#include <cstdint>

#include "hud/HudTypes.h"

namespace horde::hud {

struct HUDVertexInfo {
    Vector2 uv2RU, uv2RD, uv2LD, uv2LU;
    Vector2 uvRD, uvRU, uvLU, uvLD;
    Color32 clrRD{0, 0, 0, 0}, clrRU{0, 0, 0, 0}, clrLU{0, 0, 0, 0}, clrLD{0, 0, 0, 0};  // always equal
    Vector3 WorldPos;   // anchor in the UI camera's world space
    Vector2 ScreenPos;  // anchor on the screen
    Vector2 Move;       // animated displacement, pixels
    int32_t Index = -1;  // slot in the mesh's quad list, -1 when in none
    int32_t SpriteId = 0;
    Vector2 Offset;  // of the LU corner from the anchor, pixels
    int32_t Width = 0;
    int32_t Height = 0;
    float Scale = 1;  // multiplies Offset and the corner offsets

    // Back to no mesh and unit scale; the rest stays.
    void Reset() {
        Scale = 1;
        Index = -1;
    }
    // Every field as new: a recycled quad must not carry the sprite it showed before.
    void Clear() { *this = HUDVertexInfo{}; }
    void SetColor(Color32 c) { clrRD = clrRU = clrLU = clrLD = c; }
    void SetAlpha(uint8_t a) { clrRD.a = clrRU.a = clrLU.a = clrLD.a = a; }
};

}  // namespace horde::hud
