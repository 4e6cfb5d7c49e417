/*
 * Renders every Nth frame in software and writes it as a PNG. AfterFrame settles the image size,
 * clears the raster, collects the cameras and runs the pipeline before saving.
 */
#include "engine/render/FrameSnapshots.h"

#include <fmt/format.h>

#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"

namespace horde::engine {

FrameSnapshots::FrameSnapshots(World& world, FrameSnapshotsDef def) : world_(world), def_(std::move(def)), sprites_(world), effects_(world) {
    // AfterFrame takes a remainder by this value, so zero would be a division by zero.
    if (def_.every < 1) def_.every = 1;
    pipeline_.SetSpriteSource(&sprites_);
    pipeline_.AddSpriteSource(&effects_);
}

std::string FrameSnapshots::FileName(int64_t frame) { return fmt::format("frame_{:06d}.png", frame); }

bool FrameSnapshots::AfterFrame(int64_t frame) {
    if (frame % def_.every != 0) return true;
    const int32_t width = def_.width > 0 ? def_.width : Screen::width();
    const int32_t height = def_.height > 0 ? def_.height : Screen::height();
    // The raster is kept between snapshots and rebuilt only when the size differs, as when the
    // screen's size is used and changes.
    if (!raster_ || raster_->image().width != width || raster_->image().height != height) {
        raster_ = std::make_unique<SoftwareRasterizer>(width, height);
    }
    raster_->Clear(def_.background);
    RenderPipeline::CollectCameras(world_, cameras_);
    pipeline_.Render(cameras_, raster_.get());

    std::error_code ec;
    // The error code keeps this from throwing; a directory that could not be made shows up as a
    // failed write below.
    std::filesystem::create_directories(def_.directory, ec);
    const std::string path = (std::filesystem::path(def_.directory) / FileName(frame)).string();
    std::string error;
    if (!WritePng(path, raster_->image(), error)) {
        Debug::LogError(fmt::format("snapshot {0}: {1}", path, error));
        return false;
    }
    ++written_;
    return true;
}

}  // namespace horde::engine
