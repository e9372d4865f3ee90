/*
 * Cuts the stretch between two positions out of a document, as UTF-8 text or as formatted
 * paragraph slices. Both ways order and clamp the ends through ordered_range, then walk the
 * paragraphs and trim only the outer two. The document itself is only read. normalize_line_ends
 * stands apart and works on text alone.
 */
#include "doc/ranges.h"

#include <algorithm>

#include "core/utf8.h"
#include "doc/editing.h"

namespace quorvel {

namespace {

// Ordered, then clamped; false when clamping leaves nothing in order.
bool ordered_range(const DocContent& content, Position p, Position q, Position& start, Position& end) {
    if (content.paragraphs.empty()) return false;
    start = clamp_position(content, std::min(p, q));
    end = clamp_position(content, std::max(p, q));
    return start <= end;
}

}  // namespace

std::string range_text(const DocContent& content, Position p, Position q) {
    Position start, end;
    if (!ordered_range(content, p, q, start, end)) return {};
    std::string out;
    for (uint64_t i = start.paragraph; i <= end.paragraph; ++i) {
        if (i != start.paragraph) out += "\r\n";
        const Paragraph& para = content.para(i);
        // From offset 3 of "Hello" to offset 2 of "World" the slices are [3, 5) and [0, 2), giving
        // "lo\r\nWo".
        const size_t from = i == start.paragraph ? start.offset : 0;
        const size_t to = i == end.paragraph ? end.offset : para.chars.size();
        if (from < to) out += code_points_to_utf8(para.chars.data() + from, to - from);
    }
    return out;
}

ClipboardFragment copy_range(const DocContent& content, Position p, Position q) {
    ClipboardFragment fragment;
    // Filled before the range is checked, so a fragment without paragraphs still carries fonts,
    // objects and source id.
    fragment.fragment_fonts = content.fonts.names;
    fragment.fragment_objects = content.objects;
    fragment.source_doc_id = content.doc_id;
    Position start, end;
    if (!ordered_range(content, p, q, start, end)) return fragment;
    for (uint64_t i = start.paragraph; i <= end.paragraph; ++i) {
        const Paragraph& para = content.para(i);
        const size_t from = i == start.paragraph ? start.offset : 0;
        const size_t to = i == end.paragraph ? end.offset : para.chars.size();
        fragment.fragment_paragraphs.push_back(paragraph_slice(para, from, to));
    }
    return fragment;
}

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound on i + 1 keeps a final "\r", which has nothing after it.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace quorvel
