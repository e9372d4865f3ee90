#pragma once
// Embedded objects (drawings, VML, equations): the captured markup is kept whole and read
// once more for the kind, size, anchor, picture and visible text.
#include <optional>
#include <string_view>
#include <unordered_map>

#include "doc/document.h"
#include "docx/parts.h"

namespace quorvel {

// A part's internal relationships by id (the first of each id), built once per part so that
// finding a picture costs the same however many relationships the part has.
struct PictureSource {
    explicit PictureSource(const PartContext& part);
    const PartContext& part;
    std::unordered_map<std::string_view, const Relationship*> internal_by_id;
    // What each relationship led to: a part may name one picture many times, and the target
    // is resolved and looked up once.
    mutable std::unordered_map<const Relationship*, std::optional<PictureData>> found;
};

// The picture a relationship id names in the part's package: (lower-case extension, bytes).
std::optional<PictureData> picture_by_rel_id(const PictureSource& source, std::string_view id);

// A VML length in points: "12pt", "1in", or a bare number of pixels (× 0.75).
std::optional<float> parse_vml_length(std::string_view text);

// The object of one captured markup; owner_doc_id is left for the caller.
EmbeddedObject scan_object(std::string_view markup, const PictureSource& pictures, bool run_level);

}  // namespace quorvel
