#include "engine/render/Mesh.h"

namespace horde::engine {

void Mesh::SetUVs(int channel, std::span<const Vector2> uvs) {
    if (channel == 0) uv0_.assign(uvs.begin(), uvs.end());
    else if (channel == 1) uv1_.assign(uvs.begin(), uvs.end());
}

void Mesh::Clear() {
    vertices_.clear();
    uv0_.clear();
    uv1_.clear();
    colors_.clear();
    indices_.clear();
}

}  // namespace horde::engine
