/*
 * Directs texture coordinates to one of two channels, by copy or by sharing, and empties all the
 * channels.
 */
#include "engine/render/Mesh.h"

namespace horde::engine {

void Mesh::SetUVs(int channel, std::span<const Vector2> uvs) {
    if (channel == 0) uv0_.Set(uvs);
    else if (channel == 1) uv1_.Set(uvs);
}

void Mesh::ShareUVs(int channel, std::span<const Vector2> uvs) {
    if (channel == 0) uv0_.Share(uvs);
    else if (channel == 1) uv1_.Share(uvs);
}

// The name, hide flags and dynamic mark survive.
void Mesh::Clear() {
    vertices_.Clear();
    uv0_.Clear();
    uv1_.Clear();
    colors_.Clear();
    indices_.Clear();
}

}  // namespace horde::engine
