#pragma once
// A mesh of the render substitute: positions, two texture-coordinate channels, 8-bit colours and a
// triangle list. Setting a channel copies into storage the mesh keeps, so a dynamic mesh refilled
// at a steady size every frame does not allocate.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace horde::engine {

enum class HideFlags : uint32_t { None = 0, DontSave = 1 };

class Mesh {
public:
    std::string name;
    HideFlags hideFlags = HideFlags::None;

    // Refilled often: the renderer keeps it in memory it can rewrite cheaply.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }

    void SetVertices(std::span<const Vector3> positions) { vertices_.assign(positions.begin(), positions.end()); }
    // Channel 0 or 1; any other channel is ignored.
    void SetUVs(int channel, std::span<const Vector2> uvs);
    void SetColors(std::span<const Color32> colors) { colors_.assign(colors.begin(), colors.end()); }
    void SetTriangles(std::span<const int32_t> indices) { indices_.assign(indices.begin(), indices.end()); }
    // Drops every channel's contents (the storage stays for the next fill).
    void Clear();

    int32_t vertexCount() const { return static_cast<int32_t>(vertices_.size()); }
    std::span<const Vector3> vertices() const { return vertices_; }
    std::span<const Vector2> uv(int channel) const { return channel == 0 ? uv0_ : uv1_; }
    std::span<const Color32> colors() const { return colors_; }
    std::span<const int32_t> triangles() const { return indices_; }

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv0_;
    std::vector<Vector2> uv1_;
    std::vector<Color32> colors_;
    std::vector<int32_t> indices_;
    bool dynamic_ = false;
};

}  // namespace horde::engine
