#pragma once
// State shared by the writers of one .docx save: what the body writers learn decides which
// relationships, media parts and comments the package holds.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "doc/document.h"
#include "docx/generated_text.h"

namespace quorvel {

inline constexpr std::string_view kXmlDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
inline constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";

struct DocxWriteContext {
    // Comment id -> (paragraph, offset just after the last character carrying it).
    std::unordered_map<uint16_t, Position> comment_ends;
    // Objects written as new pictures.
    std::set<uint32_t> used_pictures;
    // Comments whose range start has been written.
    std::set<uint16_t> started_comments;
    uint32_t numbered_lists = 0;
    // The comment range open in the text written so far.
    std::optional<uint16_t> open_comment;

    // Part names and relationship ids kept from the opened package; new pictures must not
    // reuse them.
    std::unordered_set<std::string> kept_names;
    // Object index -> the number its media part and relationship are named with.
    std::map<uint32_t, uint64_t> picture_numbers;
    std::unordered_set<uint64_t> assigned_picture_numbers;

    // Run properties written so far, by format and whether the paragraph has a style: a
    // document repeats few formats over many runs.
    struct RunProperties {
        CharFormat format;
        bool styled = false;
        std::string xml;
    };
    std::vector<RunProperties> run_properties;
};

}  // namespace quorvel
