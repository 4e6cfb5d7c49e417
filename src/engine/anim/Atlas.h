#pragma once
// A texture atlas of a skeleton: pages (a texture each, drawn with the page's material) and named
// regions, each a rectangle of one page. Region attachments and meshes show a region; the pictures
// that replace them at run time are Pictures.
//
// Read from JSON of this shape (sizes in pixels; the page texture's pixels are optional):
//   { "name": "monster", "pages": [ { "name": "monster.png", "width": 256, "height": 256,
//       "material": { "name": "monster", "floats": { "_FillPhase": 0 } } } ],
//     "regions": [ { "name": "body", "page": 0, "x": 0, "y": 0, "width": 64, "height": 64 } ] }
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Outcome.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace horde::engine {

struct AtlasRegion {
    std::string name;
    int page = 0;
    Vector2 uvMin{0, 0}, uvMax{1, 1};
    float width = 1, height = 1;  // pixels
};

struct AtlasPage {
    std::string name;
    std::shared_ptr<Material> material;  // its main texture is the page
};

class Atlas {
public:
    static Outcome<std::shared_ptr<const Atlas>> Parse(std::string_view json);

    std::string name;
    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;

    const AtlasRegion* FindRegion(std::string_view region) const;
    Material* PageMaterial(const AtlasRegion& region) const;
};

// A picture to show in a slot: part of a texture, its size in pixels, the pivot (0..1 of the
// size) and how many pixels make one world unit.
struct Picture {
    std::shared_ptr<const Texture> texture;
    Vector2 uvMin{0, 0}, uvMax{1, 1};
    float width = 1, height = 1;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;

    // The whole texture, pivot at the centre, 100 pixels per unit.
    static Picture WholeTexture(std::shared_ptr<const Texture> texture);
};

}  // namespace horde::engine
