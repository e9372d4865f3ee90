#pragma once
// Paragraph and run properties of Word markup as layers of optional fields, and the
// paragraph being read as a list of run items.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/document.h"

namespace quorvel {

struct LineRule {
    uint16_t value = 0;
    bool auto_rule = true;  // false for exact and atLeast
    friend bool operator==(const LineRule&, const LineRule&) = default;
};

struct ParaProps {
    std::optional<std::string> style_id;
    std::optional<uint32_t> numbering_id;
    std::optional<int32_t> left_indent;  // twips
    std::optional<uint16_t> space_before;
    std::optional<uint16_t> space_after;
    std::optional<LineRule> line;
    std::optional<uint8_t> list_level;  // 0..8
    std::optional<bool> page_break_before;
    std::optional<Alignment> alignment;
};

enum class ThemeFont : uint8_t { Minor = 0, Major = 1 };

// An immutable text shared by every copy of the record that holds it. A run's properties are
// copied for each piece of text read under them, and a name in them may be as long as the part.
class SharedText {
public:
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return *text_; }
    // The same stored text, not merely an equal one.
    bool same_as(const SharedText& other) const { return text_ == other.text_; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }

private:
    std::shared_ptr<const std::string> text_;
};

struct RunProps {
    std::optional<SharedText> char_style_id;
    // The font is one unit: at most one of the two is set.
    std::optional<SharedText> font_name;
    std::optional<ThemeFont> theme_font;
    std::optional<uint16_t> size;  // half-points, 2..3276
    // Outer optional: set or not; inner: explicitly none or a colour.
    std::optional<std::optional<Rgb>> color;
    std::optional<std::optional<Rgb>> highlight;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;

    bool has_font() const { return font_name.has_value() || theme_font.has_value(); }
};

// Which sides of a table's borders are set, and whether as visible lines ("nil" and "none",
// or no value, draw nothing). A later layer replaces the sides it sets.
struct TableBorderSides {
    // top, left, bottom, right, start, end, insideH, insideV
    std::array<std::optional<bool>, 8> sides;

    // False for a name that is no side.
    static bool is_side(std::string_view local);
    // The side of that local name, from a border element's attributes.
    void set(std::string_view local, std::string_view attributes);
    void overlay(const TableBorderSides& over);
    bool any_set() const;
    bool any_visible() const;
};

// True when a border element's w:val draws a line.
bool border_is_visible(std::string_view attributes);

struct HighlightColor {
    std::string_view name;
    Rgb rgb;
};

// The sixteen named highlight colours, in their standard order.
extern const std::array<HighlightColor, 16> kHighlightTable;

// The colour of a highlight name (ASCII case-insensitive), or none.
std::optional<Rgb> highlight_by_name(std::string_view name);

struct TextItem {
    std::string text;  // UTF-8
    // The properties of the run it was read in, shared by the run's items.
    std::shared_ptr<const RunProps> props;
    std::optional<uint16_t> comment;
};

struct BreakItem {
    bool page = false;  // page or column break; false for a line break
};

struct ObjectItem {
    uint32_t index = 0;
};

// Where a comment's reference mark stands in the text.
struct CommentMarkItem {
    uint16_t comment = 0;
};

using RunItem = std::variant<TextItem, BreakItem, ObjectItem, CommentMarkItem>;

struct PendingParagraph {
    std::vector<RunItem> items;
    ParaProps props;
    RunProps mark;
    bool section_break = false;
};

// One child of w:pPr (or of the w:numPr inside it), by local name and raw attribute text.
void read_ppr_child(ParaProps& props, std::string_view local, std::string_view attributes);
// One child of w:rPr.
void read_rpr_child(RunProps& props, std::string_view local, std::string_view attributes);

}  // namespace quorvel
