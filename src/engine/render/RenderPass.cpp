/*
 * Feeds a command buffer's mesh draws to the frame sink one by one, and orders a camera's queued
 * passes by event value.
 */
#include "engine/render/RenderPass.h"

#include <algorithm>

#include "engine/render/FrameSink.h"

namespace horde::engine {

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    ++executed_;
    // The count has already risen, so executedBuffers() includes buffers that drew nothing.
    if (sink_ == nullptr) return;
    for (const DrawMeshCommand& command : buffer.commands()) sink_->DrawMesh(command);
}

void ScriptableRenderer::SortPasses() {
    std::stable_sort(passes_.begin(), passes_.end(), [](const ScriptableRenderPass* a, const ScriptableRenderPass* b) {
        return static_cast<int>(a->renderPassEvent) < static_cast<int>(b->renderPassEvent);
    });
}

}  // namespace horde::engine
