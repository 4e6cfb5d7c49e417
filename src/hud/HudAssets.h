#pragma once
// Stand-ins for the renderer's texture, shader and material, holding what the display reads from
// them: names and sizes. They keep the HUD's data layer free of any particular renderer.
#include <cstdint>
#include <memory>
#include <string>

namespace horde::hud {

struct Texture {
    std::string name;
    int32_t width = 1;
    int32_t height = 1;
};

struct Shader {
    std::string name;
};

struct Material {
    std::shared_ptr<const Shader> shader;
    std::shared_ptr<const Texture> mainTexture;
};

}  // namespace horde::hud
