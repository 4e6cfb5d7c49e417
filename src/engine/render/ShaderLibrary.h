#pragma once
// Shaders by name, as the engine's shader lookup offers them: content registers what it loads,
// code that swaps shaders at run time (a skeleton's material override) finds them here. Main
// thread only.
#include <memory>
#include <string_view>

#include "engine/render/Shader.h"

namespace horde::engine {

struct ShaderLibrary {
    // Replaces a shader of the same name.
    static void Register(std::shared_ptr<const Shader> shader);
    static std::shared_ptr<const Shader> Find(std::string_view name);  // null when unknown
    static void Clear();
};

}  // namespace horde::engine
