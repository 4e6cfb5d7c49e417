#pragma once
// A shader of the render substitute: a name and how it places vertices, which is all the software
// rasteriser needs to draw what the shader would.
#include <set>
#include <string>

namespace horde::engine {

enum class ShaderVertexMode {
    World,         // positions are world points of the drawing camera
    ScreenOffset,  // position is an anchor in world space; the second texture coordinate is an
                   // offset from it in screen pixels, x to the right and y upward
};

struct Shader {
    std::string name;
    ShaderVertexMode vertexMode = ShaderVertexMode::World;
    std::set<std::string, std::less<>> properties;  // what the shader declares (Material::HasProperty)
};

}  // namespace horde::engine
