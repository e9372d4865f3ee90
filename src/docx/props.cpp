/*
 * Turns the child elements of Word paragraph and run property markup, one per call, into optional
 * fields, and table border elements into sides that are unset, hidden or visible. The caller
 * passes an element's local name and raw attribute text; a name that matches no branch leaves the
 * record as it was. Calls on one record accumulate, so a later element can replace or clear what
 * an earlier one stored. For colours, "not set" and "set to none" are kept apart.
 */
#include "docx/props.h"

#include <algorithm>

#include "xml/attributes.h"

namespace quorvel {

const std::array<HighlightColor, 16> kHighlightTable = {{
    {"yellow", {0xFF, 0xFF, 0x00}},     {"green", {0x00, 0xFF, 0x00}},
    {"cyan", {0x00, 0xFF, 0xFF}},       {"magenta", {0xFF, 0x00, 0xFF}},
    {"blue", {0x00, 0x00, 0xFF}},       {"red", {0xFF, 0x00, 0x00}},
    {"darkBlue", {0x00, 0x00, 0x80}},   {"darkCyan", {0x00, 0x80, 0x80}},
    {"darkGreen", {0x00, 0x80, 0x00}},  {"darkMagenta", {0x80, 0x00, 0x80}},
    {"darkRed", {0x80, 0x00, 0x00}},    {"darkYellow", {0x80, 0x80, 0x00}},
    {"darkGray", {0x80, 0x80, 0x80}},   {"lightGray", {0xC0, 0xC0, 0xC0}},
    {"black", {0x00, 0x00, 0x00}},      {"white", {0xFF, 0xFF, 0xFF}},
}};

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

Rgb to_rgb(const HexColor& c) { return Rgb{c.r, c.g, c.b}; }

// Values outside these lists, "left" and "start" among them, give Left, so an unknown word still
// sets an alignment.
Alignment alignment_of(std::string_view v) {
    if (v == "center") return Alignment::Center;
    if (v == "right" || v == "end") return Alignment::Right;
    if (v == "both" || v == "justify" || v == "distribute" || v == "lowKashida" ||
        v == "mediumKashida" || v == "highKashida" || v == "thaiDistribute")
        return Alignment::Justify;
    return Alignment::Left;
}

std::optional<std::string> text_attr(std::string_view attributes, std::string_view name) {
    auto v = xml_attr(attributes, name);
    if (!v) return std::nullopt;
    return v->str();
}

}  // namespace

std::optional<Rgb> highlight_by_name(std::string_view name) {
    for (const auto& h : kHighlightTable)
        if (ascii_iequal(h.name, name)) return h.rgb;
    return std::nullopt;
}

namespace {

constexpr std::array<std::string_view, 8> kBorderSides{"top",   "left", "bottom",  "right",
                                                       "start", "end",  "insideH", "insideV"};

}  // namespace

// A missing val counts as no line, just like "nil" and "none"; another value, such as "single",
// counts as visible.
bool border_is_visible(std::string_view attributes) {
    auto v = xml_attr(attributes, "val");
    return v && v->view() != "nil" && v->view() != "none";
}

bool TableBorderSides::is_side(std::string_view local) {
    for (std::string_view side : kBorderSides)
        if (local == side) return true;
    return false;
}

// "nil" is stored as false rather than left unset, so that overlay can use it to hide a line from
// a lower layer. A name that is no side changes nothing.
void TableBorderSides::set(std::string_view local, std::string_view attributes) {
    for (size_t i = 0; i < kBorderSides.size(); ++i)
        if (local == kBorderSides[i]) sides[i] = border_is_visible(attributes);
}

// The test is whether the upper side is set, not whether it is visible: true below and false above
// gives false, while unset above keeps true.
void TableBorderSides::overlay(const TableBorderSides& over) {
    for (size_t i = 0; i < sides.size(); ++i)
        if (over.sides[i]) sides[i] = over.sides[i];
}

bool TableBorderSides::any_set() const {
    for (const auto& side : sides)
        if (side) return true;
    return false;
}

bool TableBorderSides::any_visible() const {
    for (const auto& side : sides)
        if (side.value_or(false)) return true;
    return false;
}

void read_ppr_child(ParaProps& props, std::string_view local, std::string_view attributes) {
    if (local == "jc") {
        if (auto v = xml_attr(attributes, "val")) props.alignment = alignment_of(v->view());
    } else if (local == "ind") {
        // "left" wins over "start"; if neither yields a number, the earlier indent stays.
        if (auto left = attr_twips_i32(attributes, "left")) {
            props.left_indent = *left;
        } else if (auto start = attr_twips_i32(attributes, "start")) {
            props.left_indent = *start;
        }
    } else if (local == "spacing") {
        if (auto before = attr_twips_u16(attributes, "before")) props.space_before = *before;
        if (auto after = attr_twips_u16(attributes, "after")) props.space_after = *after;
        // The rule is stored only together with a line value, and a missing lineRule means auto.
        if (auto line = attr_twips_u16(attributes, "line")) {
            auto rule = xml_attr(attributes, "lineRule");
            props.line = LineRule{*line, !rule || rule->view() == "auto"};
        }
    } else if (local == "ilvl") {
        auto level = attr_u8(attributes, "val");
        if (level) {
            // Levels end at 8, so a val of 12 is stored as 8. Without a usable val the level is
            // cleared, not kept from before.
            props.list_level = std::min<uint8_t>(*level, 8);
        } else {
            props.list_level.reset();
        }
    } else if (local == "numId") {
        props.numbering_id = attr_u32(attributes, "val");
    } else if (local == "pStyle") {
        // A missing val clears an earlier style id, unlike jc above, which then keeps its
        // alignment.
        props.style_id = text_attr(attributes, "val");
    } else if (local == "pageBreakBefore") {
        props.page_break_before = read_on_off(attributes);
    }
}

void read_rpr_child(RunProps& props, std::string_view local, std::string_view attributes) {
    if (local == "b") {
        props.bold = read_on_off(attributes);
    } else if (local == "i") {
        props.italic = read_on_off(attributes);
    } else if (local == "u") {
        props.underline = read_on_off(attributes);
    } else if (local == "strike" || local == "dstrike") {
        props.strike = read_on_off(attributes);
    } else if (local == "sz") {
        // Holds the range promised in RunProps: 1 becomes 2 and 5000 becomes 3276.
        if (auto size = attr_half_points_u16(attributes, "val"))
            props.size = std::clamp<uint16_t>(*size, 2, 3276);
    } else if (local == "color") {
        if (auto v = xml_attr(attributes, "val")) {
            auto c = parse_hex_color(v->view());
            // Both arms are optional<Rgb>, so the outer optional is set either way; an unreadable
            // colour is recorded as explicitly none, not as unset.
            props.color = c ? std::optional<Rgb>(to_rgb(*c)) : std::optional<Rgb>();
        }
    } else if (local == "highlight") {
        if (auto v = xml_attr(attributes, "val")) {
            std::optional<Rgb> rgb;
            // The longest name in the table has 11 characters, so a value of 16 or more is settled
            // as none without a search.
            if (v->size() < 16) rgb = highlight_by_name(v->view());
            props.highlight = rgb;
        }
    } else if (local == "shd") {
        // Shading only fills in for a highlight. One already set, even to none, blocks it here,
        // and one read later overwrites it, so highlight wins in either order.
        if (props.highlight) return;
        if (auto fill = xml_attr(attributes, "fill"))
            if (auto c = parse_hex_color(fill->view())) props.highlight = std::optional<Rgb>(to_rgb(*c));
    } else if (local == "rStyle") {
        auto v = text_attr(attributes, "val");
        props.char_style_id = v ? std::optional<SharedText>(std::move(*v)) : std::nullopt;
    } else if (local == "rFonts") {
        auto name = xml_attr(attributes, "ascii");
        if (!name) name = xml_attr(attributes, "hAnsi");
        // A named font beats a theme font in the same element. Each path resets the other field,
        // which keeps at most one of the two set.
        if (name) {
            props.font_name = name->str();
            props.theme_font.reset();
            return;
        }
        auto theme = xml_attr(attributes, "asciiTheme");
        if (!theme) theme = xml_attr(attributes, "hAnsiTheme");
        if (theme) {
            const std::string_view t = theme->view();
            // "majorHAnsi" gives Major; "minorHAnsi" and words with any other beginning give
            // Minor.
            props.theme_font = t.size() >= 5 && t.starts_with("major") ? ThemeFont::Major : ThemeFont::Minor;
            props.font_name.reset();
        }
    }
}

}  // namespace quorvel
