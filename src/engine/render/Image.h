#pragma once
// An RGBA image, top row first, and its PNG form. Named apart from the UI's Image graphic: two
// classes of one name in one program break each other's inline members at link time.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace horde::engine {

struct FrameImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Color32> pixels;

    FrameImage() = default;
    FrameImage(int32_t w, int32_t h, Color32 fill = {0, 0, 0, 255});
    Color32 At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    bool operator==(const FrameImage&) const = default;
};

// False with the reason in `error` when the file cannot be written or read.
bool WritePng(const std::string& path, const FrameImage& image, std::string& error);
bool ReadPng(const std::string& path, FrameImage& image, std::string& error);
// The same from a PNG file's bytes (a texture asset as the catalog hands it out).
bool DecodePng(std::span<const uint8_t> bytes, FrameImage& image, std::string& error);

}  // namespace horde::engine
