#pragma once
// The render pipeline's extension points: passes that run at a chosen point of a camera's
// rendering, features that queue passes per camera, and what they are handed.
#include <string_view>
#include <vector>

#include "engine/render/CommandBuffer.h"

namespace horde::engine {

class Camera;
class FrameSink;

// When a pass runs within a camera's rendering. Scene geometry (sprites) draws at the opaque
// stage, between BeforeRenderingOpaques and AfterRenderingOpaques.
enum class RenderPassEvent : int {
    BeforeRendering = 0,
    BeforeRenderingOpaques = 250,
    AfterRenderingOpaques = 300,
    BeforeRenderingTransparents = 450,
    AfterRenderingTransparents = 500,
    AfterRendering = 1000,
};

struct CameraData {
    Camera* camera = nullptr;     // null only in tests of the filter
    std::string_view cameraName;  // the camera's scene object name
};

struct RenderingData {
    CameraData cameraData;
};

// Executes command buffers on the camera being rendered: their draws go to the frame's sink (the
// software rasteriser, or nothing when no frame is being captured).
class ScriptableRenderContext {
public:
    explicit ScriptableRenderContext(FrameSink* sink = nullptr) : sink_(sink) {}
    void ExecuteCommandBuffer(const CommandBuffer& buffer);
    int executedBuffers() const { return executed_; }

private:
    FrameSink* sink_;
    int executed_ = 0;
};

class ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass() = default;
    RenderPassEvent renderPassEvent = RenderPassEvent::AfterRenderingOpaques;

    virtual void Configure() {}
    virtual void OnCameraSetup(const RenderingData&) {}
    virtual void Execute(ScriptableRenderContext& context, const RenderingData& renderingData) = 0;
    virtual void OnCameraCleanup() {}
};

// The per-camera renderer the features queue their passes on.
class ScriptableRenderer {
public:
    void EnqueuePass(ScriptableRenderPass* pass) { passes_.push_back(pass); }
    // Passes in the order they run: by event, queueing order among equals.
    void SortPasses();
    const std::vector<ScriptableRenderPass*>& passes() const { return passes_; }
    void Clear() { passes_.clear(); }

private:
    std::vector<ScriptableRenderPass*> passes_;
};

class ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature() = default;
    bool isActive = true;

    // Once, when the pipeline takes the feature.
    virtual void Create() {}
    // Per camera, per frame.
    virtual void AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) = 0;
};

}  // namespace horde::engine
