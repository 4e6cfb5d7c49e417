#pragma once
// Writes frame images: after the chosen frames, renders the world's cameras through a pipeline
// into the software rasteriser and saves the image as DIR/frame_NNNNNN.png (the frame number,
// six digits at least). Made only when snapshots are asked for, so a run without them renders
// nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/EffectSprites.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SoftwareRasterizer.h"

namespace horde::engine {

class World;

struct FrameSnapshotsDef {
    std::string directory;
    int64_t every = 1;  // every Nth frame (1: all)
    int32_t width = 0;  // image size; 0 takes the screen's
    int32_t height = 0;
    Color32 background{0, 0, 0, 255};
};

class FrameSnapshots {
public:
    FrameSnapshots(World& world, FrameSnapshotsDef def);

    RenderPipeline& pipeline() { return pipeline_; }
    // Call after each frame with the number of the frame that ended. Returns false (and has logged)
    // when a chosen frame could not be written.
    bool AfterFrame(int64_t frame);
    static std::string FileName(int64_t frame);
    int64_t written() const { return written_; }

private:
    World& world_;
    FrameSnapshotsDef def_;
    RenderPipeline pipeline_;
    SceneSprites sprites_;
    EffectSprites effects_;  // particles and trails
    std::unique_ptr<SoftwareRasterizer> raster_;
    std::vector<Camera*> cameras_;
    int64_t written_ = 0;
};

}  // namespace horde::engine
