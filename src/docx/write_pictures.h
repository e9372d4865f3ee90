#pragma once
// Embedded objects in a saved package: kept markup for the document's own objects, a new
// inline picture (drawing run, image relationship, media part) for any other picture.
#include <cstdint>
#include <string>
#include <string_view>

#include "doc/document.h"
#include "docx/write_context.h"

namespace quorvel {

struct PicturePartNames {
    std::string part_name;        // "word/media/quorvel-{n}.{ext}"
    std::string relationship_id;  // "rIdQuoImg{n}"
};

PicturePartNames picture_part_names(uint64_t n, std::string_view ext);

// The extension a picture's media part is named with: the stored one when it is 1 to 10
// lower-case letters or digits (taken from the last path segment of a stored path), else
// one recognised from the bytes, else "bin".
std::string media_extension(const PictureData& picture);

// The number the media part and relationship of object `index` are named with: its index,
// or the next number whose names no kept part, kept relationship or other new picture holds.
// The first call for an object decides; later calls return the same number.
uint64_t picture_number(DocxWriteContext& context, uint32_t index, std::string_view ext);

// Appends the run of object `index` (or nothing) and records new pictures in `used_pictures`.
void write_picture_run(std::string& out, const DocContent& content, uint32_t index, DocxWriteContext& context);

}  // namespace quorvel
