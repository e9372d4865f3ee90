/*
 * Turns a selection into the plain text and the HTML that go on the system clipboard, and keeps
 * the formatted fragment for pasting within the program. copy_to_clipboard drives it: the range is
 * copied out, fragment_html writes its paragraphs as styled spans, and cf_html puts a header of
 * byte offsets in front. Text and font names are XML-escaped as they are written.
 */
#include "docx/clipboard_copy.h"

#include <cstdio>

#include "core/utf8.h"
#include "docx/generated_text.h"
#include "xml/xml_text.h"

namespace quorvel {

namespace {

// Pads to ten digits so that the header keeps one length whatever the fragment's size, as long as
// no value needs more digits; cf_html's constant offsets rest on that.
void append_ten_digits(std::string& out, uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%010llu", static_cast<unsigned long long>(value));
    out += buffer;
}

// Half-points as points in the shortest form: 22 -> "11", 21 -> "10.5".
void append_points(std::string& out, uint16_t half_points) {
    append_decimal(out, half_points / 2);
    if (half_points % 2) out += ".5";
}

void append_span(std::string& out, const ClipboardFragment& fragment, const CharFormat& f, const char32_t* chars,
                 size_t count) {
    static const std::string calibri = "Calibri";
    const std::string& font = f.font < fragment.fragment_fonts.size() ? fragment.fragment_fonts[f.font] : calibri;
    out += "<span style=\"font-family:'";
    append_escaped(out, font);
    out += "';font-size:";
    append_points(out, f.size);
    out += "pt;";
    if (f.bold) out += "font-weight:bold;";
    if (f.italic) out += "font-style:italic;";
    if (f.underline && f.strike) out += "text-decoration:underline line-through;";
    else if (f.underline) out += "text-decoration:underline;";
    else if (f.strike) out += "text-decoration:line-through;";
    if (f.color) {
        out += "color:#";
        append_rgb_hex(out, *f.color);
        out += ';';
    }
    if (f.highlight) {
        out += "background:#";
        append_rgb_hex(out, *f.highlight);
        out += ';';
    }
    out += "\">";
    const std::string utf8 = code_points_to_utf8(chars, count);
    const CowText escaped = escape_xml_text(utf8);
    // Tabs become character references after the escaping; done before it, the ampersand would
    // itself be escaped.
    for (char ch : escaped.view()) {
        if (ch == '\t') out += "&#9;";
        else out += ch;
    }
    out += "</span>";
}

const char* block_tag(StyleKind style) {
    switch (style) {
        case StyleKind::Title:
        case StyleKind::Heading1: return "h1";
        case StyleKind::Heading2: return "h2";
        case StyleKind::Heading3: return "h3";
        case StyleKind::Normal: break;
    }
    return "p";
}

const char* css_alignment(Alignment a) {
    switch (a) {
        case Alignment::Center: return "center";
        case Alignment::Right: return "right";
        case Alignment::Justify: return "justify";
        case Alignment::Left: break;
    }
    return "left";
}

}  // namespace

std::string write_run_html(const ClipboardFragment& fragment, const Paragraph& paragraph) {
    std::string out;
    // The shorter array sets the limit, so a character without a format is left out instead of
    // being read past the end.
    const size_t n = std::min(paragraph.chars.size(), paragraph.formats.size());
    for (size_t start = 0; start < n;) {
        // Extends the run over neighbours of equal format: formats A A B give a span of two
        // characters and a span of one.
        size_t end = start + 1;
        while (end < n && paragraph.formats[end] == paragraph.formats[start]) ++end;
        append_span(out, fragment, paragraph.formats[start], paragraph.chars.data() + start, end - start);
        start = end;
    }
    return out;
}

std::string fragment_html(const ClipboardFragment& fragment) {
    const auto& paras = fragment.fragment_paragraphs;
    if (paras.size() == 1) return write_run_html(fragment, paras.front());
    std::string out;
    for (const Paragraph& p : paras) {
        const char* tag = block_tag(p.format.style);
        // In points: 36 for each list level and 36 more for being in a list, so a list item at
        // level 1 starts at 72.
        const uint64_t left = 36ull * p.format.list_level + (p.format.list_kind != ListKind::None ? 36 : 0);
        out += '<';
        out += tag;
        out += " style=\"margin:0 0 ";
        // Twentieths of a point to whole points, rounded down: 170 gives 8.
        append_decimal(out, p.format.space_after / 20);
        out += "pt ";
        append_decimal(out, left);
        out += "pt;text-align:";
        out += css_alignment(p.format.alignment);
        out += ";\">";
        out += write_run_html(fragment, p);
        out += "</";
        out += tag;
        out += '>';
    }
    return out;
}

std::string cf_html(std::string_view fragment) {
    const uint64_t n = fragment.size();
    std::string out;
    out.reserve(n + 181);
    out += "Version:0.9\r\nStartHTML:";
    // The header takes 105 bytes and the opening tags 38, so the fragment starts at 143; the
    // closing tags take another 38, hence n + 181. For a fragment of five bytes, EndFragment is
    // 148 and EndHTML 186.
    append_ten_digits(out, 105);
    out += "\r\nEndHTML:";
    append_ten_digits(out, n + 181);
    out += "\r\nStartFragment:";
    append_ten_digits(out, 143);
    out += "\r\nEndFragment:";
    append_ten_digits(out, n + 143);
    out += "\r\n<html>\r\n<body>\r\n<!--StartFragment-->\r\n";
    out += fragment;
    out += "\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
    return out;
}

bool copy_to_clipboard(const Doc& doc, std::optional<InternalClipboard>& slot, Clipboard& clipboard) {
    if (doc.anchor == doc.caret) return false;
    const Position start = doc.selection_start();
    const Position end = doc.selection_end();
    ClipboardFragment fragment = copy_range(doc.content, start, end);
    std::string text = range_text(doc.content, start, end);
    const std::string html = cf_html(fragment_html(fragment));
    const bool written = clipboard.set(text, std::string_view(html)).has_value();
    // Both values are moved only now, after the clipboard call has used the text and the HTML has
    // been built from the fragment.
    slot = InternalClipboard{std::move(text), std::move(fragment)};
    return written;
}

}  // namespace quorvel
