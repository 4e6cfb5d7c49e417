#include "engine/ui/Material.h"

namespace horde::engine {

bool Material::HasProperty(std::string_view n) const {
    if (shader_ && shader_->properties.find(n) != shader_->properties.end()) return true;
    return floats_.find(n) != floats_.end() || vectors_.find(n) != vectors_.end() ||
           colors_.find(n) != colors_.end() || textures_.find(n) != textures_.end();
}

float Material::GetFloat(std::string_view n) const {
    auto it = floats_.find(n);
    return it == floats_.end() ? 0.0f : it->second;
}

Vector4 Material::GetVector(std::string_view n) const {
    auto it = vectors_.find(n);
    return it == vectors_.end() ? Vector4{} : it->second;
}

Color Material::GetColor(std::string_view n) const {
    auto it = colors_.find(n);
    return it == colors_.end() ? Color{} : it->second;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? nullptr : it->second;
}

namespace {
std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Globals() {
    static auto* g = new std::map<std::string, std::shared_ptr<Texture>, std::less<>>();
    return *g;
}
}  // namespace

void ShaderGlobals::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    Globals()[std::string(name)] = std::move(texture);
}

std::shared_ptr<Texture> ShaderGlobals::GetTexture(std::string_view name) {
    auto it = Globals().find(name);
    return it == Globals().end() ? nullptr : it->second;
}

void ShaderGlobals::Clear() { Globals().clear(); }

void Blit(const std::shared_ptr<Texture>& source, RenderTexture& target) {
    if (source) target.copiedFrom = source->name;
}

}  // namespace horde::engine
