#pragma once
// One frame drawn for a test: the cameras through the pipeline into a fresh rasteriser of the
// given size, on an opaque black background.
#include <span>

#include "engine/render/RenderPipeline.h"
#include "engine/render/SoftwareRasterizer.h"

namespace horde::engine::test {

inline FrameImage RenderToImage(RenderPipeline& pipeline, std::span<Camera* const> cameras, int32_t width,
                                int32_t height) {
    SoftwareRasterizer raster(width, height);
    raster.Clear({0, 0, 0, 255});
    pipeline.Render(cameras, &raster);
    return raster.image();
}

}  // namespace horde::engine::test
