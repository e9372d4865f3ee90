#pragma once
// Readers of the supporting parts of a package: styles, numbering, theme, comments, settings.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "doc/document.h"
#include "docx/package_extras.h"
#include "docx/props.h"

namespace quorvel {

struct StyleDef {
    std::string name;  // lower-cased w:name
    std::optional<std::string> based_on;
    ParaProps para;
    RunProps run;
    TableBorderSides table_borders;  // a table style's tblBorders
};

struct StyleSheet {
    std::optional<std::string> default_paragraph_style;
    // The table style of tables that name none.
    std::optional<std::string> default_table_style;
    ParaProps default_para;
    RunProps default_run;
    // The w:lang of the document-default run properties, when it names a language.
    std::optional<DocumentLanguage> default_language;
    std::unordered_map<std::string, StyleDef> styles;  // by styleId
};

struct NumberingDefs {
    std::unordered_map<uint32_t, uint32_t> nums;  // numId -> abstractNumId
    // (abstractNumId << 8 | level) -> numFmt as written
    std::unordered_map<uint64_t, std::string> level_formats;
    // Levels whose lvlText is empty: they draw no marker.
    std::unordered_set<uint64_t> empty_level_texts;

    static uint64_t level_key(uint32_t abstract_id, uint8_t level) {
        return (static_cast<uint64_t>(abstract_id) << 8) | level;
    }
    const std::string* level_format(uint32_t abstract_id, uint8_t level) const {
        auto it = level_formats.find(level_key(abstract_id, level));
        return it == level_formats.end() ? nullptr : &it->second;
    }
    // A level with numFmt "none" or an empty lvlText shows no marker.
    bool level_has_no_marker(uint32_t abstract_id, uint8_t level) const {
        const std::string* format = level_format(abstract_id, level);
        return (format && *format == "none") || empty_level_texts.contains(level_key(abstract_id, level));
    }
};

struct ThemeFonts {
    std::optional<std::string> minor;  // body
    std::optional<std::string> major;  // headings
};

struct RawComment {
    std::string id;
    std::string author;
    std::string initials;
    std::string date;
    std::string text;
};

// Comment w:id text -> internal comment id (position in the comments part).
using CommentIdMap = std::unordered_map<std::string, uint16_t>;

StyleSheet read_styles(std::string_view text);
NumberingDefs read_numbering(std::string_view text);
ThemeFonts read_theme(std::string_view text);
std::vector<RawComment> read_comments(std::string_view text);
CommentIdMap comment_id_map(const std::vector<RawComment>& comments);
std::map<uint16_t, Comment> comments_map(const std::vector<RawComment>& comments);
// The even/odd headers flag of the settings part, by a plain text search.
bool settings_even_odd(std::string_view text);

}  // namespace quorvel
