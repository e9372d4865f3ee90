/*
 * Builds three WordprocessingML parts as strings, appending fixed markup and a few variable values
 * in document order. Each writer begins with open_root and appends the matching end tag itself.
 * Styles combine the table below with the shared values from paragraph_style_values; numbering
 * depends only on the number of numbered lists; comments come from a map filtered by a set of ids.
 * The writers share no mutable state, so they can run in any order, but the numIds written here
 * must agree with those assign_list_ids gives the paragraphs.
 */
#include "docx/write_styles.h"

#include <array>
#include <optional>
#include <string_view>

#include "doc/paragraph_styles.h"
#include "docx/write_context.h"

namespace quorvel {

namespace {

// What the styles part adds to the shared style values: name and outline level.
struct StyleEntry {
    StyleKind kind;
    std::string_view name;
    std::optional<uint8_t> outline_level;
};

// Normal has no row because write_styles_xml writes it separately as the default style. Each kind
// listed here needs a non-empty id in paragraph_style_id, or its style would get an empty styleId.
// Outline levels count from zero, so heading 1 has level 0.
constexpr std::array<StyleEntry, 4> kStyles{{
    {StyleKind::Title, "Title", std::nullopt},
    {StyleKind::Heading1, "heading 1", 0},
    {StyleKind::Heading2, "heading 2", 1},
    {StyleKind::Heading3, "heading 3", 2},
}};

constexpr std::array<std::string_view, 3> kBullets{"\u2022", "\u25E6", "\u25AA"};
constexpr std::array<std::string_view, 3> kNumberFormats{"decimal", "lowerLetter", "lowerRoman"};

// Leaves the root element open. The element name goes in unescaped and must carry the w: prefix
// declared here.
void open_root(std::string& out, std::string_view element) {
    out += kXmlDeclaration;
    out += '<';
    out += element;
    out += R"( xmlns:w=")";
    out += kMainNamespace;
    out += R"(">)";
}

}  // namespace

std::string_view paragraph_style_id(StyleKind style) {
    switch (style) {
        case StyleKind::Title: return "Title";
        case StyleKind::Heading1: return "Heading1";
        case StyleKind::Heading2: return "Heading2";
        case StyleKind::Heading3: return "Heading3";
        case StyleKind::Normal: break;
    }
    return {};
}

std::string write_styles_xml(const DocumentLanguage& language) {
    std::string out;
    out.reserve(3000);
    open_root(out, "w:styles");
    out += R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri" )"
           R"(w:eastAsia="Calibri"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang)";
    // Adds to the w:lang tag that is still open, so these calls must come before the "/>" below.
    // An unset value leaves its attribute out.
    auto tag = [&out](std::string_view name, const std::optional<std::string>& value) {
        if (!value) return;
        out += " w:";
        out += name;
        out += "=\"";
        append_escaped(out, *value);
        out += '"';
    };
    tag("val", language.val);
    tag("eastAsia", language.east_asia);
    tag("bidi", language.bidi);
    // Spacing is in twentieths of a point, so 160 is 8 pt; with lineRule auto, line counts 240ths
    // of a line, so 276 is 1.15 lines.
    out += R"(/></w:rPr>)"
           R"(</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="276" w:lineRule="auto"/>)"
           R"(</w:pPr></w:pPrDefault></w:docDefaults>)";
    out += R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/>)"
           R"(</w:style>)";
    for (const StyleEntry& style : kStyles) {
        const ParagraphStyleValues& values = paragraph_style_values(style.kind);
        out += R"(<w:style w:type="paragraph" w:styleId=")";
        out += paragraph_style_id(style.kind);
        out += R"("><w:name w:val=")";
        out += style.name;
        out += R"("/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/>)"
               R"(<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=")";
        append_decimal(out, values.space_before);
        out += R"(" w:after=")";
        append_decimal(out, values.space_after);
        out += R"("/>)";
        // Tests whether a level is present, not its value: level 0 of heading 1 is still written,
        // while Title gets none.
        if (style.outline_level) {
            out += R"(<w:outlineLvl w:val=")";
            append_decimal(out, *style.outline_level);
            out += R"("/>)";
        }
        out += "</w:pPr><w:rPr>";
        if (values.bold) out += "<w:b/><w:bCs/>";
        if (values.color) {
            out += R"(<w:color w:val=")";
            append_rgb_hex(out, *values.color);
            out += R"("/>)";
        }
        out += R"(<w:sz w:val=")";
        // Sizes are in half-points, so 22 would mean 11 pt. The same value goes to w:szCs so that
        // complex-script text matches.
        append_decimal(out, values.size);
        out += R"("/><w:szCs w:val=")";
        append_decimal(out, values.size);
        out += R"("/></w:rPr></w:style>)";
    }
    out += R"(<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/>)"
           R"(<w:basedOn w:val="Normal"/><w:uiPriority w:val="34"/><w:qFormat/><w:pPr><w:ind w:left="720"/>)"
           R"(<w:contextualSpacing/></w:pPr></w:style>)";
    out += "</w:styles>";
    return out;
}

std::string write_numbering_xml(uint32_t numbered_lists) {
    std::string out;
    // The cast widens the count before multiplying, so on a 64-bit build a large count cannot wrap
    // in 32 bits.
    out.reserve(6000 + 500 * static_cast<size_t>(numbered_lists));
    open_root(out, "w:numbering");
    // Definition 0 holds the bullets and 1 the numbers. The schema wants every w:abstractNum
    // before the first w:num, so both are written first.
    for (int a = 0; a < 2; ++a) {
        const bool bullets = a == 0;
        out += R"(<w:abstractNum w:abstractNumId=")";
        append_decimal(out, static_cast<uint64_t>(a));
        out += R"("><w:multiLevelType w:val="hybridMultilevel"/>)";
        for (int i = 0; i < 9; ++i) {
            out += R"(<w:lvl w:ilvl=")";
            append_decimal(out, static_cast<uint64_t>(i));
            out += R"("><w:start w:val="1"/><w:numFmt w:val=")";
            out += bullets ? std::string_view("bullet") : kNumberFormats[i % 3];
            out += R"("/><w:lvlText w:val=")";
            if (bullets) {
                out += kBullets[i % 3];
            } else {
                // The placeholder counts levels from one while w:ilvl counts from zero: i = 2
                // gives "%3." in lowerRoman, so its third item shows "iii.".
                out += '%';
                append_decimal(out, static_cast<uint64_t>(i + 1));
                out += '.';
            }
            out += R"("/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left=")";
            // Each level indents another half inch: 720 twentieths of a point at level 0, 6480 at
            // level 8.
            append_decimal(out, 720 * static_cast<uint64_t>(i + 1));
            out += R"(" w:hanging="360"/></w:pPr>)";
            if (bullets) out += R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr>)";
            out += "</w:lvl>";
        }
        out += "</w:abstractNum>";
    }
    out += R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)";
    // The 64-bit counter keeps k + 1 from wrapping and lets the loop end even at the largest
    // 32-bit count. Two lists give numId 2 and 3.
    for (uint64_t k = 1; k <= numbered_lists; ++k) {
        out += R"(<w:num w:numId=")";
        append_decimal(out, k + 1);
        out += R"("><w:abstractNumId w:val="1"/>)";
        // All numbered lists share definition 1, so without these overrides a later list could
        // continue the count of an earlier one.
        for (int i = 0; i < 9; ++i) {
            out += R"(<w:lvlOverride w:ilvl=")";
            append_decimal(out, static_cast<uint64_t>(i));
            out += R"("><w:startOverride w:val="1"/></w:lvlOverride>)";
        }
        out += "</w:num>";
    }
    out += "</w:numbering>";
    return out;
}

std::string write_comments_xml(const std::map<uint16_t, Comment>& comments, const std::set<uint16_t>& started) {
    std::string out;
    open_root(out, "w:comments");
    for (uint16_t id : started) {
        const auto found = comments.find(id);
        // A started id whose comment is no longer in the map is skipped.
        if (found == comments.end()) continue;
        const Comment& comment = found->second;
        out += R"(<w:comment w:id=")";
        append_decimal(out, id);
        out += R"(" w:author=")";
        append_escaped(out, comment.author);
        out += R"(" w:initials=")";
        append_escaped(out, comment.initials);
        out += '"';
        if (!comment.date.empty()) {
            out += R"( w:date=")";
            append_escaped(out, comment.date);
            out += '"';
        }
        out += '>';
        std::string_view text = comment.text;
        for (;;) {
            // Each line feed starts a new paragraph: "a\nb" gives two, and empty text still gives
            // one, so a comment always has a paragraph. On the last piece lf is npos, and substr
            // takes all that remains.
            const size_t lf = text.find('\n');
            out += R"(<w:p><w:r><w:t xml:space="preserve">)";
            append_escaped(out, text.substr(0, lf));
            out += "</w:t></w:r></w:p>";
            if (lf == std::string_view::npos) break;
            text.remove_prefix(lf + 1);
        }
        out += "</w:comment>";
    }
    out += "</w:comments>";
    return out;
}

}  // namespace quorvel
