#pragma once
// Recorded drawing work: a named list of mesh draws, executed on the render context in order.
// Buffers come from a pool so a pass that records every frame allocates nothing once warm.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Matrix4x4.h"
#include "engine/render/Mesh.h"

namespace horde::engine {

// The mesh and material are borrowed for the span of the frame's rendering.
struct DrawMeshCommand {
    const Mesh* mesh = nullptr;
    Matrix4x4 matrix;
    const Material* material = nullptr;
};

class CommandBuffer {
public:
    std::string name;

    void DrawMesh(const Mesh* mesh, const Matrix4x4& matrix, const Material* material) {
        commands_.push_back({mesh, matrix, material});
    }
    void Clear() { commands_.clear(); }
    const std::vector<DrawMeshCommand>& commands() const { return commands_; }

private:
    std::vector<DrawMeshCommand> commands_;
};

// Main thread only (rendering runs there).
namespace CommandBufferPool {
// A cleared buffer with that name.
std::unique_ptr<CommandBuffer> Get(std::string_view name);
void Release(std::unique_ptr<CommandBuffer> buffer);
size_t IdleCount();
}  // namespace CommandBufferPool

}  // namespace horde::engine
