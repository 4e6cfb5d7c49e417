#pragma once
// The UI draws with the render substitute's materials, shaders and textures; what it adds are the
// global shader textures and the blit into a render texture.
#include <memory>
#include <string_view>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace horde::engine {

// Global shader textures ("_StaticBlurTexture"), set by whoever renders them.
namespace ShaderGlobals {
void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
std::shared_ptr<Texture> GetTexture(std::string_view name);
void Clear();
}  // namespace ShaderGlobals

// Copies source into target (a null source copies nothing and leaves the target as it was).
void Blit(const std::shared_ptr<Texture>& source, RenderTexture& target);

}  // namespace horde::engine
