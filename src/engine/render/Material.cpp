#include "engine/render/Material.h"

namespace horde::engine {

namespace {
constexpr std::string_view kMainTex = "_MainTex";
}

void Material::SetTexture(std::string_view name, std::shared_ptr<const Texture> texture) {
    if (name == kMainTex) {
        mainTexture = std::move(texture);
        return;
    }
    textures_[std::string(name)] = std::move(texture);
}

std::shared_ptr<const Texture> Material::GetTexture(std::string_view name) const {
    if (name == kMainTex) return mainTexture;
    auto it = textures_.find(name);
    return it != textures_.end() ? it->second : nullptr;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : fallback;
}

void Material::DisableKeyword(std::string_view keyword) {
    auto it = keywords_.find(keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

}  // namespace horde::engine
