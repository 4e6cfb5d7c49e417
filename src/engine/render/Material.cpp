/*
 * Looks up material properties by name, with "_MainTex" routed to the mainTexture field instead of
 * the texture map. Reads never insert: an absent name gives a fallback, null or a default value.
 * The maps compare transparently, so a lookup by string_view builds no string.
 */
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
    // A null texture still leaves an entry, so HasProperty then reports the name as present.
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

Vector4 Material::GetVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it != vectors_.end() ? it->second : Vector4{};
}

Color Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it != colors_.end() ? it->second : Color{};
}

bool Material::HasProperty(std::string_view name) const {
    // A name the shader declares counts even when this material holds no value for it, so a getter
    // may still return its default.
    if (shader && shader->properties.find(name) != shader->properties.end()) return true;
    if (name == kMainTex) return mainTexture != nullptr;
    return floats_.find(name) != floats_.end() || vectors_.find(name) != vectors_.end() ||
           colors_.find(name) != colors_.end() || textures_.find(name) != textures_.end();
}

void Material::DisableKeyword(std::string_view keyword) {
    // Erases through an iterator because erasing directly by string_view needs C++23.
    auto it = keywords_.find(keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

}  // namespace horde::engine
