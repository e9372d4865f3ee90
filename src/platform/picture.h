#pragma once
// Picture decoding: PNG through libpng, JPEG through libjpeg-turbo, GIF through giflib, TIFF
// through libtiff, BMP by a small decoder of our own.
// The format is recognised from the bytes, never from a file name.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace quorvel {

enum class PictureFormat : uint8_t { Png, Jpeg, Gif, Bmp, Tiff };

struct PictureInfo {
    PictureFormat format = PictureFormat::Png;
    uint32_t width = 0;
    uint32_t height = 0;
};

// 8-bit RGBA, 4 bytes a pixel, rows top to bottom, colours not premultiplied.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// Pictures above this many pixels are refused before any full decode.
inline constexpr uint64_t kMaxPicturePixels = 100'000'000;
// Longest side of a picture handed to the screen.
inline constexpr uint32_t kMaxDisplaySide = 2048;

std::optional<PictureFormat> detect_picture_format(std::string_view bytes);
// "png", "jpeg", "gif", "bmp" or "tiff".
std::string_view picture_extension(PictureFormat format);

// Format and size from the header alone; refuses unknown formats, empty sizes and
// pictures above kMaxPicturePixels.
Result<PictureInfo> picture_info(std::string_view bytes);
// Full decode to RGBA (the first frame of an animated GIF); checks picture_info first.
Result<RgbaImage> decode_picture(std::string_view bytes);

// Decoded straight to the size it is shown at, display_size(width, height, max_side): a JPEG
// at the smallest DCT scale whose output still covers that size, then shrunk like the others.
Result<RgbaImage> decode_picture_for_display(std::string_view bytes, uint32_t max_side = kMaxDisplaySide);
// The smallest n in 1..8 for which the JPEG decoder's output at n/8 (each side rounded up) is
// at least `wanted` on both sides.
uint32_t jpeg_scale_eighths(uint32_t width, uint32_t height, PictureSize wanted);

// The size a picture is shown at: unchanged when both sides fit max_side, else scaled
// by min(max_side / w, max_side / h), each side rounded half away from zero, at least 1.
PictureSize display_size(uint32_t width, uint32_t height, uint32_t max_side = kMaxDisplaySide);

// Area-averaging resize: every target pixel is the mean of the source area it covers,
// partial pixels weighted by the covered fraction. Colours are weighted by alpha so
// that transparent pixels do not darken their neighbours. Target sides must be >= 1.
RgbaImage shrink_picture(const RgbaImage& source, uint32_t width, uint32_t height);

}  // namespace quorvel
