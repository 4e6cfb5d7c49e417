/*
 * Converts between FrameImage and PNG through libpng's simplified API, in which one png_image
 * carries the size, the format and any error text. ReadPng and DecodePng differ only in how they
 * begin a read; FinishRead does the rest for both. On failure they return false with libpng's
 * message, or a fixed one if it gave none.
 */
#include "engine/render/Image.h"

#include <png.h>

#include <cstring>

namespace horde::engine {

static_assert(sizeof(Color32) == 4, "pixels are handed to libpng as packed RGBA bytes");

// Negative sides become 0. The pixel count reads the clamped members, which works because width
// and height are declared before pixels.
FrameImage::FrameImage(int32_t w, int32_t h, Color32 fill)
    : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

bool WritePng(const std::string& path, const FrameImage& image, std::string& error) {
    // libpng is given only a pointer and trusts the stated size, so a pixel vector of another
    // length would be read out of bounds.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        error = "image has no pixels";
        return false;
    }
    png_image png;
    // libpng expects a zeroed struct with its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The first 0 says the data is already 8-bit; the second, the row stride, means tightly packed
    // rows.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        error = png.message[0] ? png.message : "cannot write PNG";
        png_image_free(&png);
        return false;
    }
    return true;
}

namespace {

// Finishes a read begun on `png`: checks the size and decodes into `image`.
bool FinishRead(png_image& png, FrameImage& image, std::string& error) {
    // Set after the begin call, which fills in the file's own format; this asks libpng to convert
    // whatever it found to RGBA.
    png.format = PNG_FORMAT_RGBA;
    // Refuse sizes that could not be addressed as one buffer rather than trusting the header.
    constexpr png_uint_32 kMaxSide = 16384;
    // At the largest size the buffer is 16384 x 16384 x 4 bytes, which is 1 GiB.
    if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
        error = "PNG size out of range";
        png_image_free(&png);
        return false;
    }
    // Decodes into a local that is moved out only on success, so a failed read leaves the caller's
    // image as it was.
    FrameImage out(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height));
    if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
        error = png.message[0] ? png.message : "cannot decode PNG";
        png_image_free(&png);
        return false;
    }
    image = std::move(out);
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, FrameImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message[0] ? png.message : "cannot read PNG";
        png_image_free(&png);
        return false;
    }
    return FinishRead(png, image, error);
}

bool DecodePng(std::span<const uint8_t> bytes, FrameImage& image, std::string& error) {
    if (bytes.empty()) {
        error = "no PNG bytes";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = png.message[0] ? png.message : "cannot read PNG";
        png_image_free(&png);
        return false;
    }
    return FinishRead(png, image, error);
}

}  // namespace horde::engine
