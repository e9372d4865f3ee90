/*
 * Turns one paragraph into a w:p element: properties first, then object runs, then the text cut
 * into runs of equal format. Run properties pass through a small cache in the context, since the
 * same few formats tend to recur. Comment ranges are a state machine kept in that context:
 * open_comment holds the range now open, started_comments the ids already begun, and comment_ends
 * where each one stops. A range may therefore open in one paragraph and close in a later one,
 * which requires paragraphs to be written in document order with the same context.
 */
#include "docx/write_paragraph.h"

#include "core/utf8.h"
#include "docx/props.h"
#include "docx/write_pictures.h"
#include "docx/write_styles.h"

namespace quorvel {

namespace {

// Justified text is called "both" in WordprocessingML. Left yields an empty view, and the caller
// writes no w:jc for it.
std::string_view alignment_word(Alignment alignment) {
    switch (alignment) {
        case Alignment::Center: return "center";
        case Alignment::Right: return "right";
        case Alignment::Justify: return "both";
        case Alignment::Left: break;
    }
    return {};
}

void append_comment_id(std::string& out, std::string_view before, uint16_t id, std::string_view after) {
    out += before;
    append_decimal(out, id);
    out += after;
}

// The UTF-8 of code points, escaped as append_escaped escapes it, without a copy between.
void append_escaped_code_points(std::string& out, const char32_t* chars, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const char32_t c = chars[k];
        // From 0x80 up a code point takes several bytes and needs no escaping. Below that it is a
        // single byte, so the cast to char loses nothing.
        if (c >= 0x80) {
            append_utf8(out, c);
            continue;
        }
        switch (c) {
            case U'"': out += "&quot;"; break;
            case U'&': out += "&amp;"; break;
            case U'\'': out += "&apos;"; break;
            case U'<': out += "&lt;"; break;
            case U'>': out += "&gt;"; break;
            default:
                if (c >= 0x20 || c == U'\t' || c == U'\n' || c == U'\r') out.push_back(static_cast<char>(c));
                break;  // other control characters are dropped
        }
    }
}

// Run text: pieces between TABs as w:t, each TAB as w:tab.
void append_run_text(std::string& out, const char32_t* chars, size_t count) {
    // The loop runs one step past the last character so that the final piece is flushed too. A
    // start above 0 means a TAB came just before the piece. For A, TAB, B the first flush writes
    // A, and the second writes the tab and then B; a lone TAB writes only the tab, with no empty
    // w:t.
    size_t start = 0;
    for (size_t i = 0; i <= count; ++i) {
        if (i < count && chars[i] != U'\t') continue;
        if (start > 0) out += "<w:tab/>";
        if (i > start) {
            out += R"(<w:t xml:space="preserve">)";
            append_escaped_code_points(out, chars + start, i - start);
            out += "</w:t>";
        }
        start = i + 1;
    }
}

// Looks up the finished XML by format and styled flag; both belong to the key because a styled
// paragraph spells out properties that are off. The font table is not part of the key, so one
// context must be used with one font table only.
void append_run_properties_once(std::string& out, const FontTable& fonts, const CharFormat& format, bool styled,
                                DocxWriteContext& context) {
    for (const DocxWriteContext::RunProperties& known : context.run_properties) {
        if (known.styled == styled && known.format == format) {
            out += known.xml;
            return;
        }
    }
    // The search is linear, so the cache stops growing at 64 entries. Further formats are built
    // afresh each time, while the kept ones are still found.
    constexpr size_t kMaxKept = 64;
    if (context.run_properties.size() >= kMaxKept) {
        append_run_properties(out, fonts, format, styled);
        return;
    }
    std::string xml;
    append_run_properties(xml, fonts, format, styled);
    out += xml;
    context.run_properties.push_back({format, styled, std::move(xml)});
}

// Only an exact colour match has a name; there is no nearest match.
std::optional<std::string_view> highlight_name_of(Rgb color) {
    for (const HighlightColor& entry : kHighlightTable)
        if (entry.rgb == color) return entry.name;
    return std::nullopt;
}

}  // namespace

// The reference run comes right after the end mark and is what ties the comment to the text.
// Clearing open_comment makes a second call harmless.
void write_comment_range_end(DocxWriteContext& context, std::string& out) {
    if (!context.open_comment) return;
    const uint16_t c = *context.open_comment;
    append_comment_id(out, R"(<w:commentRangeEnd w:id=")", c, R"("/>)");
    append_comment_id(out, R"(<w:r><w:commentReference w:id=")", c, R"("/></w:r>)");
    context.open_comment.reset();
}

// The order of the children follows the schema's sequence for w:rPr, which is why underline sits
// between highlight and shading. Keep that order when adding a property.
void append_run_properties(std::string& out, const FontTable& fonts, const CharFormat& format, bool styled) {
    std::string font;
    append_escaped(font, fonts.name_of(format.font));
    out += R"(<w:rPr><w:rFonts w:ascii=")";
    out += font;
    out += R"(" w:hAnsi=")";
    out += font;
    out += R"(" w:cs=")";
    out += font;
    out += R"(" w:eastAsia=")";
    out += font;
    out += R"("/>)";
    // A heading style can switch bold on by itself, so a run that is not bold has to say so or it
    // would inherit it. Italic and colour below follow the same rule.
    if (format.bold)
        out += "<w:b/><w:bCs/>";
    else if (styled)
        out += R"(<w:b w:val="0"/><w:bCs w:val="0"/>)";
    if (format.italic)
        out += "<w:i/><w:iCs/>";
    else if (styled)
        out += R"(<w:i w:val="0"/><w:iCs w:val="0"/>)";
    if (format.strike) out += "<w:strike/>";
    if (format.color) {
        out += R"(<w:color w:val=")";
        append_rgb_hex(out, *format.color);
        out += R"("/>)";
    } else if (styled) {
        out += R"(<w:color w:val="auto"/>)";
    }
    // Sizes are in half-points: 22 means 11 pt.
    out += R"(<w:sz w:val=")";
    append_decimal(out, format.size);
    out += R"("/><w:szCs w:val=")";
    append_decimal(out, format.size);
    out += R"("/>)";
    // w:highlight accepts only a fixed set of colour names. A highlight colour without one is
    // written further down as background shading with its hex value, so a run gets one or the
    // other, not both.
    std::optional<std::string_view> highlight_name;
    if (format.highlight) highlight_name = highlight_name_of(*format.highlight);
    if (highlight_name) {
        out += R"(<w:highlight w:val=")";
        out += *highlight_name;
        out += R"("/>)";
    }
    if (format.underline) out += R"(<w:u w:val="single"/>)";
    if (format.highlight && !highlight_name) {
        out += R"(<w:shd w:val="clear" w:color="auto" w:fill=")";
        append_rgb_hex(out, *format.highlight);
        out += R"("/>)";
    }
    out += "</w:rPr>";
}

std::string write_run_properties(const FontTable& fonts, const CharFormat& format, bool styled) {
    std::string out;
    append_run_properties(out, fonts, format, styled);
    return out;
}

// The children of w:pPr also follow the schema's order, with the paragraph mark's run properties
// last. The index must be the paragraph's real position in the document, because it is compared
// with the positions in comment_ends.
void write_paragraph_xml(std::string& out, const DocContent& content, size_t index, bool list, uint32_t num_id,
                         DocxWriteContext& context) {
    const Paragraph& p = content.para(index);
    const ParagraphFormat& pf = p.format;
    const bool styled = pf.style != StyleKind::Normal;

    out += "<w:p><w:pPr>";
    if (styled) {
        out += R"(<w:pStyle w:val=")";
        out += paragraph_style_id(pf.style);
        out += R"("/>)";
    }
    if (pf.page_break_before) out += "<w:pageBreakBefore/>";
    if (list) {
        out += R"(<w:numPr><w:ilvl w:val=")";
        append_decimal(out, pf.list_level);
        out += R"("/><w:numId w:val=")";
        append_decimal(out, num_id);
        out += R"("/></w:numPr>)";
    }
    out += R"(<w:spacing w:before=")";
    append_decimal(out, pf.space_before);
    out += R"(" w:after=")";
    append_decimal(out, pf.space_after);
    out += R"(" w:line=")";
    // The model keeps the spacing positive; a negative value would break the decimal form.
    append_decimal(out, static_cast<uint64_t>(pf.line_spacing < 0 ? 0 : pf.line_spacing));
    out += R"(" w:lineRule="auto"/>)";
    // A list paragraph at level 0 is indented by 720 and at level 2 by 2160, the same steps
    // write_numbering_xml gives its levels. Outside a list, level 0 writes no indent and level 2
    // gives 1440.
    if (list) {
        out += R"(<w:ind w:left=")";
        append_decimal(out, 720 * (static_cast<uint64_t>(pf.list_level) + 1));
        out += R"(" w:hanging="360"/>)";
    } else if (pf.list_level > 0) {
        out += R"(<w:ind w:left=")";
        append_decimal(out, 720 * static_cast<uint64_t>(pf.list_level));
        out += R"("/>)";
    }
    if (pf.alignment != Alignment::Left) {
        out += R"(<w:jc w:val=")";
        out += alignment_word(pf.alignment);
        out += R"("/>)";
    }
    // append_run_properties does not read the comment, so clearing it on this copy affects only
    // the cache lookup, not the XML.
    CharFormat mark = p.mark_format;
    mark.comment.reset();
    append_run_properties_once(out, content.fonts, mark, styled, context);
    out += "</w:pPr>";

    // Objects come before any text and before the comment handling below, so they fall inside a
    // range left open by an earlier paragraph.
    for (uint32_t object : p.anchored) write_picture_run(out, content, object, context);
    if (p.inline_object) write_picture_run(out, content, *p.inline_object, context);

    const size_t n = p.chars.size();
    size_t start = 0;
    while (start < n) {
        // Characters beyond the end of formats take the mark's format. Each becomes a run of its
        // own, since the loop below stops at formats.size().
        const CharFormat& f = start < p.formats.size() ? p.formats[start] : p.mark_format;
        size_t end = start + 1;
        while (end < n && end < p.formats.size() && p.formats[end] == f) ++end;

        const std::optional<uint16_t>& c = f.comment;
        // An id missing from content.comments counts as no comment, so no mark points to a comment
        // that does not exist.
        if (c && content.comments.contains(*c)) {
            // A run with the id already open just continues the range. Any other id closes the
            // open range first, and starts its own only if it was not started before, so an id
            // gets at most one start, end and reference. For runs with comments 1, 2, 1 the range
            // of 1 covers the first run, and the third run is written without marks.
            if (context.open_comment != c) {
                write_comment_range_end(context, out);
                if (!context.started_comments.contains(*c)) {
                    append_comment_id(out, R"(<w:commentRangeStart w:id=")", *c, R"("/>)");
                    context.started_comments.insert(*c);
                    context.open_comment = c;
                }
            }
        } else {
            write_comment_range_end(context, out);
        }

        out += "<w:r>";
        append_run_properties_once(out, content.fonts, f, styled, context);
        append_run_text(out, p.chars.data() + start, end - start);
        out += "</w:r>";

        // Closes the range right behind its last character. Otherwise it would stay open until the
        // next run with a different comment, possibly paragraphs later.
        if (c && context.open_comment == c) {
            auto found = context.comment_ends.find(*c);
            if (found != context.comment_ends.end() && found->second == Position{index, end})
                write_comment_range_end(context, out);
        }
        start = end;
    }
    out += "</w:p>";
}

}  // namespace quorvel
