#pragma once
// Draws the canvases of a world on the cameras it targets (the "UICamera" by default), after the
// scene: every enabled Image and RawImage as a quad of its colour, every non-empty Text as a block
// of its colour (about as wide as its characters, one font size high, centred in its rectangle),
// on active objects under an enabled canvas. Canvases draw by sorting order, lowest first;
// graphics within one order in hierarchy order, so children draw over their parents. A graphic
// below a scroll view is clipped to the view's viewport, and an image whose material carries a
// rectangular guide hole ("_MaskType" 1, "_Origin" left, bottom, right, top in its canvas's
// units) leaves the hole undrawn.
//
// Screen points come from the canvas (an overlay canvas's units are pixels, a camera canvas maps
// through its UICamera) and go back to world points through the camera being drawn, so the
// rasteriser projects them onto the same pixels the pointer hits.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderPass.h"

namespace horde::engine {

class World;

class UICanvasPass final : public ScriptableRenderPass {
public:
    explicit UICanvasPass(World& world);
    void Execute(ScriptableRenderContext& context, const RenderingData& renderingData) override;
    int64_t quadsDrawn() const { return quads_; }

private:
    struct Quad {
        int order;
        size_t draw;
        float x0, y0, x1, y1;  // screen pixels
        Color32 color;
    };
    void Collect();

    World& world_;
    std::vector<Quad> scratch_;
    Mesh mesh_;
    Material material_;
    std::vector<Vector3> positions_;
    std::vector<Color32> colors_;
    std::vector<int32_t> indices_;
    int64_t quads_ = 0;
};

class UICanvasRenderFeature final : public ScriptableRendererFeature {
public:
    explicit UICanvasRenderFeature(World& world) : pass_(world) {}
    std::vector<std::string> targetCameras{"UICamera"};

    void Create() override { pass_.renderPassEvent = RenderPassEvent::AfterRenderingTransparents; }
    void AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) override;
    UICanvasPass& pass() { return pass_; }

private:
    UICanvasPass pass_;
};

}  // namespace horde::engine
