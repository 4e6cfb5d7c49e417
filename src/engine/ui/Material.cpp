/*
 * Keeps a process-wide table of named textures that callers set, look up and clear, and models a
 * blit by recording the source texture's name on the target.
 */
#include "engine/ui/Material.h"

#include <map>
#include <string>

namespace horde::engine {

namespace {
// Allocated on first use and never freed, so code running during static destruction still finds a
// live map.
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
