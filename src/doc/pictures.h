#pragma once
// Inserting a picture file at the caret as an inline picture in a paragraph of its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "doc/document.h"

namespace quorvel {

inline constexpr uint64_t kEmuPerPixel = 9525;  // 96 pixels per inch
inline constexpr uint64_t kEmuPerTwip = 635;

struct PictureExtent {
    uint64_t cx = 0;  // EMU
    uint64_t cy = 0;
    friend bool operator==(const PictureExtent&, const PictureExtent&) = default;
};

// The picture's size at 96 pixels per inch, scaled down in proportion to the page's text width
// (taken as at least one inch); each side at least 1.
PictureExtent picture_extent(const PageSetup& page, uint32_t width_px, uint32_t height_px);

// "Could not insert {file}: {reason}" in the interface language, for the status bar; also for
// a file that could not be read.
Error picture_insert_error(std::string_view file_name, const Error& reason);

// Puts the picture at the caret (replacing a selection) as one undo step. The header gives the
// format and size, and pictures above the decoder's pixel cap are refused on it alone; then the
// picture is decoded in full, and one that fails is refused (the pixels are not kept). The
// stored extension is the detected format's ("png", "jpeg", "gif", "bmp", "tiff"), so that a
// file named without or with a wrong extension still saves as a valid package. On failure the
// document is untouched and the error is picture_insert_error's.
Result<void> insert_picture(Doc& doc, std::string_view file_name, std::string bytes);

}  // namespace quorvel
