#pragma once
// The HUD atlas configuration the display benchmarks give their HUD object: the glyphs of the
// numbers ("n0".."n9", "n+", "n-", "nK", "nM", "n_dot") and the bar parts ("bk", "red"), each
// 16 x 20 pixels of one 512 x 512 texture. Header only: only the benchmarks that link the HUD
// include it.
#include <cstdint>
#include <vector>

#include "hud/CSerialzieStream.h"

namespace horde::bench {

inline std::vector<uint8_t> HudAtlasBytes() {
    static const char* names[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n+", "n-", "nK", "nM", "n_dot", "bk", "red"};
    hud::CSerialzieStream s(hud::SerializeType::write);
    s.WriteInt(uint8_t{4});
    s.WriteInt(int32_t{1});
    s.WriteInt(static_cast<int32_t>(std::size(names)));
    int32_t id = 1;
    for (const char* name : names) {
        s.WriteString(name);
        s.WriteString(name);
        const float x = static_cast<float>((id - 1) * 16);
        for (float v : {x, 0.0f, x + 16, 20.0f, x, 0.0f, x + 16, 20.0f}) s.WriteInt(v);
        s.WriteInt(false);
        for (int p = 0; p < 4; ++p) s.WriteInt(0.0f);
        s.WriteString("HudAtlas");
        s.WriteInt(id++);
        s.WriteInt(int32_t{1});
    }
    s.WriteInt(int32_t{1});
    for (const char* text : {"HudAtlas", "HudAtlas", "HudAtlas"}) s.WriteString(text);
    for (int32_t v : {0, 1, 512, 512, 1}) s.WriteInt(v);
    s.WriteString("HUD/Sprite");
    s.WriteInt(false);
    const auto all = s.GetBuffer();
    return std::vector<uint8_t>(all.begin(), all.begin() + s.GetBufferSize());
}

}  // namespace horde::bench
