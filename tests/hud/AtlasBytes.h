/*
 * Writes test configurations as raw little-endian bytes, so a reader can be checked against data
 * its own writer did not produce. The specs hold the values with usable defaults, the append
 * functions lay out one record each, and Configuration joins them: header, sprite count and
 * sprites, atlas count and atlases. The version decides which fields are written, so the same
 * specs serve for older and newer layouts.
 */
#pragma once
// Builds HUD atlas configurations byte by byte for tests, independently of the stream's writers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace horde::hud::test {

// A growing buffer whose writers return the object itself, so calls can be chained in the order of
// the fields.
class Bytes {
public:
    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    // Takes 64 bits so that sizes and raw float bits pass through as well; only the low 32 are
    // kept, lowest byte first. 258 gives 02 01 00 00 and -1 gives four FF bytes.
    Bytes& i32(int64_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) {
        // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and is
        // written as 00 00 80 3F.
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(u);
    }
    // The prefix counts bytes, not characters, and no terminator follows.
    Bytes& str(const std::string& s) {
        i32(static_cast<int64_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> bytes) {
        data.insert(data.end(), bytes);
        return *this;
    }
    std::vector<uint8_t> data;
};

struct SpriteSpec {
    std::string name;
    int32_t id = 0;
    float x = 0, y = 0, w = 1, h = 1;
    std::string atlas = "Atlas";
    // Matches the default id in AtlasSpec, so a default sprite refers to a default atlas.
    int32_t atlasId = 1;
};

struct AtlasSpec {
    std::string name = "Atlas";
    int32_t id = 1;
    std::string shader = "HUD/Sprite";
    bool lod = true;
    int32_t coordinates = 0;
    int32_t width = 100, height = 200;
};

inline void AppendSprite(Bytes& b, int version, const SpriteSpec& s) {
    b.str(s.name).str(s.name);
    b.f32(s.x).f32(s.y).f32(s.x + s.w).f32(s.y + s.h);  // outer, by its edges
    // One unit inside the outer edges: with x 0 and w 10, the outer runs from 0 to 10 and the
    // inner from 1 to 9.
    b.f32(s.x + 1).f32(s.y + 1).f32(s.x + s.w - 1).f32(s.y + s.h - 1);  // inner
    b.u8(0);
    b.f32(1).f32(2).f32(3).f32(4);  // paddings
    b.str(s.atlas);
    // Version 0 has no ids, so there the atlas name is the sprite's only link to its atlas.
    if (version >= 1) b.i32(s.id).i32(s.atlasId);
}

inline void AppendAtlas(Bytes& b, int version, const AtlasSpec& a) {
    b.str(a.name).str(a.name).str(a.name + ".png");
    b.i32(a.coordinates).i32(1).i32(a.width).i32(a.height);
    // Fields are only ever appended as the version rises; version 3 adds nothing here because its
    // new field is in the header.
    if (version >= 1) b.i32(a.id);
    if (version >= 2) b.str(a.shader);
    if (version >= 4) b.u8(a.lod ? 1 : 0);
}

inline std::vector<uint8_t> Configuration(int version, const std::vector<SpriteSpec>& sprites,
                                          const std::vector<AtlasSpec>& atlases = {AtlasSpec{}},
                                          int32_t fileVersion = 7) {
    Bytes b;
    b.u8(static_cast<uint8_t>(version));
    // Below version 3 the sprite count follows the version byte directly, and fileVersion is
    // ignored.
    if (version >= 3) b.i32(fileVersion);
    b.i32(static_cast<int64_t>(sprites.size()));
    for (const SpriteSpec& s : sprites) AppendSprite(b, version, s);
    b.i32(static_cast<int64_t>(atlases.size()));
    for (const AtlasSpec& a : atlases) AppendAtlas(b, version, a);
    return b.data;
}

// Sprites named s0, s1, ... with the given stored ids.
inline std::vector<SpriteSpec> SpritesWithIds(const std::vector<int32_t>& ids) {
    std::vector<SpriteSpec> out;
    // Just name and id are set; the other fields keep their defaults, and repeated ids are passed
    // on as given.
    for (size_t i = 0; i < ids.size(); ++i) out.push_back({.name = "s" + std::to_string(i), .id = ids[i]});
    return out;
}

}  // namespace horde::hud::test
