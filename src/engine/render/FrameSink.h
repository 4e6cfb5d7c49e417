#pragma once
// Where a rendered frame goes: the pipeline tells it which camera draws, hands it the camera's
// scene sprites in draw order and then every mesh draw its passes execute. The software rasteriser
// is one; tests record the calls.
#include <span>

#include "engine/render/CommandBuffer.h"
#include "engine/render/SpriteRenderer.h"

namespace horde::engine {

class Camera;

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void BeginCamera(const Camera& camera) = 0;
    virtual void DrawSprites(std::span<const SpriteDraw> sprites) = 0;
    virtual void DrawMesh(const DrawMeshCommand& command) = 0;
    virtual void EndCamera() {}
};

}  // namespace horde::engine
