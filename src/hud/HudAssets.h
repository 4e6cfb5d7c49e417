#pragma once
// The renderer's texture, shader and material, as the display sees them: the render substitute's
// own records (names, sizes, pixels, properties).
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace horde::hud {

using engine::Material;
using engine::Shader;
using engine::Texture;

}  // namespace horde::hud
