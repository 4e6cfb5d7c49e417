/*
 * Keeps the process-wide shader table in a function-local static, built at the first call, so
 * registering works even during static initialisation.
 */
#include "engine/render/ShaderLibrary.h"

#include <map>
#include <string>

#include "engine/core/NoDestructor.h"

namespace horde::engine {

namespace {
std::map<std::string, std::shared_ptr<const Shader>, std::less<>>& Shaders() {
    static NoDestructor<std::map<std::string, std::shared_ptr<const Shader>, std::less<>>> shaders;
    return shaders.get();
}
}  // namespace

void ShaderLibrary::Register(std::shared_ptr<const Shader> shader) {
    // The move is only a cast until the assignment runs, by which time shader->name has been read.
    if (shader) Shaders()[shader->name] = std::move(shader);
}

std::shared_ptr<const Shader> ShaderLibrary::Find(std::string_view name) {
    auto it = Shaders().find(name);
    return it == Shaders().end() ? nullptr : it->second;
}

void ShaderLibrary::Clear() { Shaders().clear(); }

}  // namespace horde::engine
