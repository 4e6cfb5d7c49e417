#pragma once
// Draws what a frame shows into an RGBA image: the cameras' scene sprites and the mesh draws of
// the render passes, in the order they arrive, as textured, tinted triangles blended over what is
// there by their alpha ("source over"). A sprite's flash (SpriteDraw::fill) whitens its texels. Sampling is nearest-texel; a pixel belongs to a triangle
// when its centre is inside it, with the top-left rule on edges, so two triangles that share an
// edge never both draw a pixel. All arithmetic is fixed in order, so a frame's image is exact
// and repeatable.
//
// Positions go through the camera being drawn (world to screen), then from the screen's pixels to
// the image's. A ScreenOffset shader adds the second texture coordinate to the projected anchor as
// screen pixels (x right, y up).
#include <span>

#include "engine/render/FrameSink.h"
#include "engine/render/Image.h"

namespace horde::engine {

struct RasterVertex {
    float x = 0, y = 0;  // image pixels, y down
    Vector2 uv;
    Color32 color;
};

class SoftwareRasterizer final : public FrameSink {
public:
    SoftwareRasterizer(int32_t width, int32_t height) : image_(width, height) {}

    void Clear(Color32 color);
    const FrameImage& image() const { return image_; }

    void BeginCamera(const Camera& camera) override;
    void DrawSprites(std::span<const SpriteDraw> sprites) override;
    void DrawMesh(const DrawMeshCommand& command) override;
    void EndCamera() override { camera_ = nullptr; }

    // One triangle in image pixels, sampled from texture (null: white), tinted by tint, then
    // blended toward white by fill (0..255: the hit flash; the opacity stays).
    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const Texture* texture,
                      Color32 tint = {}, uint8_t fill = 0);

    int64_t trianglesDrawn() const { return triangles_; }

private:
    RasterVertex Project(Vector3 world) const;

    FrameImage image_;
    const Camera* camera_ = nullptr;
    float screenToImageX_ = 1;
    float screenToImageY_ = 1;
    int64_t triangles_ = 0;
};

}  // namespace horde::engine
