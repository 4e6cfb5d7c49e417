#pragma once
// HUD atlas configurations for the benchmarks, in the atlas file's format (version 4, one atlas
// named "HudAtlas" with the "HUD/Sprite" shader). Header only: only the benchmarks that link the
// HUD include it.
//
//   AtlasBytes(sprites, 2048)  any sprites on a 2048 x 2048 texture
//   HudAtlasBytes()            the display benchmarks' atlas: the glyphs of the numbers ("n0".."n9",
//                              "n+", "n-", "nK", "nM", "n_dot") and the bar parts ("bk", "red"),
//                              each 16 x 20 pixels of one 512 x 512 texture
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hud/CSerialzieStream.h"

namespace horde::bench {

struct AtlasSprite {
    std::string name;
    float rects[8] = {};  // outer, then inner: x, y, x end, y end
    int32_t id = 1;       // the stored id
};

inline std::vector<uint8_t> AtlasBytes(std::span<const AtlasSprite> sprites, int32_t textureSize) {
    hud::CSerialzieStream s(hud::SerializeType::write);
    s.WriteInt(uint8_t{4});
    s.WriteInt(int32_t{1});  // file version
    s.WriteInt(static_cast<int32_t>(sprites.size()));
    for (const AtlasSprite& sprite : sprites) {
        s.WriteString(sprite.name);
        s.WriteString(sprite.name);
        for (float v : sprite.rects) s.WriteInt(v);
        s.WriteInt(false);
        for (int p = 0; p < 4; ++p) s.WriteInt(0.0f);
        s.WriteString("HudAtlas");
        s.WriteInt(sprite.id);
        s.WriteInt(int32_t{1});
    }
    s.WriteInt(int32_t{1});
    for (const char* text : {"HudAtlas", "HudAtlas", "HudAtlas"}) s.WriteString(text);
    for (int32_t v : {0, 1, textureSize, textureSize, 1}) s.WriteInt(v);
    s.WriteString("HUD/Sprite");
    s.WriteInt(false);
    const auto all = s.GetBuffer();
    return std::vector<uint8_t>(all.begin(), all.begin() + s.GetBufferSize());
}

inline std::vector<uint8_t> HudAtlasBytes() {
    static const char* names[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n+", "n-", "nK", "nM", "n_dot", "bk", "red"};
    std::vector<AtlasSprite> sprites;
    int32_t id = 1;
    for (const char* name : names) {
        const float x = static_cast<float>((id - 1) * 16);
        sprites.push_back({name, {x, 0.0f, x + 16, 20.0f, x, 0.0f, x + 16, 20.0f}, id});
        ++id;
    }
    return AtlasBytes(sprites, 512);
}

}  // namespace horde::bench
