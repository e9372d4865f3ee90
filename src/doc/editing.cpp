/*
 * Changes the text of a document by position and moves the selection over it. Text goes in one
 * line at a time, splitting the paragraph at each line end, and a deletion joins what is left of
 * the first and last paragraphs. The functions working on DocContent record no undo step, so
 * type_text calls push_undo before them. The chars and formats of a paragraph are parallel vectors
 * that must change together; a paragraph without text keeps its format in mark_format.
 */
#include "doc/editing.h"

#include <algorithm>

#include "core/utf8.h"
#include "doc/undo.h"

namespace quorvel {

namespace {

bool ends_line(char32_t cp) { return cp == 0x0A || cp == 0x2028 || cp == 0x2029; }
// Tab passes. Carriage return is dropped, so CR LF splits a paragraph once, through its LF. LF
// also falls in this range, so ends_line must be tested first.
bool dropped_control(char32_t cp) { return (cp < 0x20 && cp != 0x09) || (cp >= 0x7F && cp <= 0x9F); }

void insert_line(DocContent& content, Position& pos, std::vector<char32_t>& run, const CharFormat& format) {
    if (run.empty()) return;
    Paragraph& p = paragraph_mut(content, pos.paragraph);
    if (p.chars.empty()) p.mark_format = format;
    const auto at = static_cast<std::ptrdiff_t>(std::min<uint64_t>(pos.offset, p.chars.size()));
    p.chars.insert(p.chars.begin() + at, run.begin(), run.end());
    p.formats.insert(p.formats.begin() + at, run.size(), format);
    pos.offset = static_cast<uint64_t>(at) + run.size();
    run.clear();
}

// Removes chars/formats [from, to) of a paragraph, keeping the first removed format as the
// mark when the paragraph becomes empty.
void delete_within(DocContent& content, size_t index, size_t from, size_t to) {
    if (from >= to) return;
    Paragraph& p = paragraph_mut(content, index);
    to = std::min(to, p.chars.size());
    // Clamping may have emptied the range: 5 to 9 in a paragraph of 4 characters becomes 5 to 4.
    if (from >= to) return;
    const CharFormat first = p.formats[from];
    p.chars.erase(p.chars.begin() + static_cast<std::ptrdiff_t>(from), p.chars.begin() + static_cast<std::ptrdiff_t>(to));
    p.formats.erase(p.formats.begin() + static_cast<std::ptrdiff_t>(from),
                    p.formats.begin() + static_cast<std::ptrdiff_t>(to));
    if (p.chars.empty()) p.mark_format = first;
}

// Cuts the text to n characters; cut to nothing, the mark takes the first character's format.
void cut_text_to(Paragraph& p, size_t n) {
    if (n >= p.chars.size()) return;
    if (n == 0) p.mark_format = p.formats.front();
    p.chars.resize(n);
    p.formats.resize(n);
}

void remove_paragraphs(DocContent& content, size_t first, size_t last_inclusive) {
    if (first > last_inclusive || first >= content.paragraphs.size()) return;
    last_inclusive = std::min(last_inclusive, content.paragraphs.size() - 1);
    content.paragraphs.erase(content.paragraphs.begin() + static_cast<std::ptrdiff_t>(first),
                             content.paragraphs.begin() + static_cast<std::ptrdiff_t>(last_inclusive) + 1);
    content.revision = next_generation();
}

}  // namespace

// Returns the position behind the inserted text. With "ab", LF, "cd" inserted at {3, 2}, ab moves
// the position to {3, 4}, the split to {4, 0} and cd to {4, 2}; text that followed the old
// position ends up behind cd.
Position insert_text(DocContent& content, Position position, const std::vector<char32_t>& text,
                     const CharFormat& format) {
    Position pos = clamp_position(content, position);
    if (text.empty()) return pos;
    // An object paragraph takes no text, so the text goes into an empty paragraph opened after it.
    if (content.para(pos.paragraph).is_object()) {
        pos = Position{split_paragraph(content, pos.paragraph, pos.offset), 0};
    }
    std::vector<char32_t> run;
    for (char32_t cp : text) {
        if (ends_line(cp)) {
            insert_line(content, pos, run, format);
            pos = Position{split_paragraph(content, pos.paragraph, pos.offset), 0};
        } else if (!dropped_control(cp)) {
            run.push_back(cp);
        }
    }
    insert_line(content, pos, run, format);
    return pos;
}

Position insert_text(DocContent& content, Position position, std::string_view text_utf8, const CharFormat& format) {
    return insert_text(content, position, utf8_to_code_points(text_utf8), format);
}

// Merges only characters and their formats into the paragraph at index; the paragraph format of
// the source is not taken over. A font index beyond the end of font_map becomes 0, and comment
// references survive only within the same document.
Position insert_runs(const std::vector<uint8_t>& font_map, bool same_document, DocContent& content, size_t index,
                     size_t offset, const Paragraph& source) {
    auto remap = [&](CharFormat f) {
        f.font = f.font < font_map.size() ? font_map[f.font] : 0;
        if (!same_document) f.comment.reset();
        return f;
    };
    index = std::min(index, content.paragraphs.size() - 1);
    // Copy first: the source may be the very paragraph being changed.
    const std::vector<char32_t> chars = source.chars;
    const std::vector<CharFormat> formats = source.formats;
    Paragraph& p = paragraph_mut(content, index);
    offset = std::min(offset, p.chars.size());
    if (p.chars.empty() && !formats.empty()) p.mark_format = remap(formats.front());
    p.chars.insert(p.chars.begin() + static_cast<std::ptrdiff_t>(offset), chars.begin(), chars.end());
    std::vector<CharFormat> mapped;
    mapped.reserve(formats.size());
    for (const auto& f : formats) mapped.push_back(remap(f));
    p.formats.insert(p.formats.begin() + static_cast<std::ptrdiff_t>(offset), mapped.begin(), mapped.end());
    return Position{index, offset + chars.size()};
}

// Clamps both ends, so a slice past the text is empty. The copy gets its own para_id but keeps the
// anchored objects of the source, which split_paragraph clears again.
Paragraph paragraph_slice(const Paragraph& paragraph, size_t start, size_t end) {
    Paragraph s;
    end = std::min(end, paragraph.chars.size());
    start = std::min(start, end);
    s.chars.assign(paragraph.chars.begin() + static_cast<std::ptrdiff_t>(start),
                   paragraph.chars.begin() + static_cast<std::ptrdiff_t>(end));
    s.formats.assign(paragraph.formats.begin() + static_cast<std::ptrdiff_t>(start),
                     paragraph.formats.begin() + static_cast<std::ptrdiff_t>(end));
    if (paragraph.chars.empty()) {
        s.mark_format = paragraph.mark_format;
    } else if (start < end) {
        s.mark_format = paragraph.formats[start];
    } else {
        // An empty slice of a paragraph with text takes the format before it: 4 to 4 of four
        // characters uses formats[3].
        s.mark_format = paragraph.formats[start == 0 ? 0 : start - 1];
    }
    s.anchored = paragraph.anchored;
    s.inline_object = paragraph.inline_object;
    s.format = paragraph.format;
    s.table_cell = paragraph.table_cell;
    s.para_id = next_generation();
    return s;
}

// Returns the index of the new second paragraph. The list must not be empty, as size() - 1 would
// wrap. The first half keeps the page break and the anchored objects, so neither appears twice.
size_t split_paragraph(DocContent& content, size_t index, size_t offset) {
    index = std::min(index, content.paragraphs.size() - 1);
    const Paragraph& src = content.para(index);
    // An object is not divided; it stays whole and gets an empty text paragraph behind it,
    // whatever the offset.
    if (src.is_object()) {
        auto tail = std::make_shared<Paragraph>();
        tail->para_id = next_generation();
        tail->mark_format = src.mark_format;
        tail->format = src.format;
        tail->format.page_break_before = false;
        tail->table_cell = src.table_cell;
        content.paragraphs.insert(content.paragraphs.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
        content.revision = next_generation();
        return index + 1;
    }
    const size_t len = src.chars.size();
    const size_t a = std::min(offset, len);
    auto tail = std::make_shared<Paragraph>(paragraph_slice(src, a, len));
    tail->format.page_break_before = false;
    tail->anchored.clear();
    // Splitting at the end continues the format of the last character. After a style other than
    // Normal, the new paragraph also returns to the Normal values of kParagraphStyles, so body
    // text follows a heading.
    if (a == len) {
        tail->mark_format = len ? src.formats.back() : src.mark_format;
        if (src.format.style != StyleKind::Normal) {
            tail->format.style = StyleKind::Normal;
            tail->format.space_before = 0;
            tail->format.space_after = 160;
            tail->mark_format.size = 22;
            tail->mark_format.color.reset();
            tail->mark_format.bold = false;
        }
    }
    cut_text_to(paragraph_mut(content, index), a);
    content.paragraphs.insert(content.paragraphs.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
    return index + 1;
}

Position delete_range(DocContent& content, Position p, Position q) {
    Position start = std::min(p, q);
    Position end = std::max(p, q);
    start = clamp_position(content, start);
    end = clamp_position(content, end);
    // Clamping can put the start after the end; that range is empty.
    if (end <= start) return start;
    const size_t s = start.paragraph, e = end.paragraph;
    const size_t f = start.offset, g = end.offset;

    // Groups of consecutive paragraphs with the same placement (one per cell, one per body run).
    std::vector<std::pair<size_t, size_t>> groups;
    size_t group_start = s;
    // Paragraphs are merged only inside a group, so text does not move from one cell to another.
    // With paragraphs 2 and 3 in the body and 4 and 5 in one cell, the groups are (2, 3) and (4,
    // 5).
    for (size_t j = s + 1; j <= e; ++j) {
        if (!same_cell(content.para(j).table_cell, content.para(j - 1).table_cell)) {
            groups.emplace_back(group_start, j - 1);
            group_start = j;
        }
    }
    groups.emplace_back(group_start, e);

    // From the back, so that removing paragraphs leaves the indexes of the earlier groups valid.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const size_t t = it->first, l = it->second;
        // Only the first group starts at f and only the last ends at g; the others run over their
        // whole text.
        const size_t from = t == s ? f : 0;
        const size_t to = l == e ? g : content.para(l).chars.size();
        if (t == l) {
            delete_within(content, t, from, to);
            continue;
        }
        // An object has no text to merge into, so it is removed with the paragraphs before l. The
        // last paragraph of the group then sits at t and loses its first characters there.
        if (content.para(t).is_object()) {
            remove_paragraphs(content, t, l - 1);
            if (to > 0) delete_within(content, t, 0, to);
            continue;
        }
        const Paragraph& last = content.para(l);
        const size_t cut = std::min(to, last.chars.size());
        // Copies the surviving tail first, as the paragraph holding it is removed below. Deleting
        // from {0, 2} to {1, 3} in "hello" and "world" keeps "he", appends "ld" and leaves "held".
        std::vector<char32_t> tail_chars(last.chars.begin() + static_cast<std::ptrdiff_t>(cut), last.chars.end());
        std::vector<CharFormat> tail_formats(last.formats.begin() + static_cast<std::ptrdiff_t>(cut), last.formats.end());
        std::vector<uint32_t> moved;
        // With the end at offset 0 the last paragraph keeps all its text, so its anchored objects
        // move along to the joined paragraph; otherwise they go with the removed one.
        if (to == 0 && !last.is_object()) moved = last.anchored;
        Paragraph& first = paragraph_mut(content, t);
        first.anchored.insert(first.anchored.end(), moved.begin(), moved.end());
        cut_text_to(first, from);
        first.chars.insert(first.chars.end(), tail_chars.begin(), tail_chars.end());
        first.formats.insert(first.formats.end(), tail_formats.begin(), tail_formats.end());
        remove_paragraphs(content, t + 1, l);
    }
    return clamp_position(content, Position{s, f});
}

void type_text(Doc& doc, std::string_view text_utf8) {
    if (text_utf8.empty()) return;
    push_undo(doc, UndoKind::Typing);
    // Read before the deletion: unless a format is pending, it comes from the first selected
    // character, which is about to go.
    const CharFormat format = typing_format(doc);
    Position pos;
    if (!doc.has_selection()) {
        pos = clamp_position(doc.content, doc.selection_start());
    } else {
        pos = delete_range(doc.content, doc.anchor, doc.caret);
    }
    doc.anchor = doc.caret = pos;
    pos = insert_text(doc.content, pos, text_utf8, format);
    doc.anchor = doc.caret = pos;
    doc.typing_format.reset();
}

void set_caret(Doc& doc, Position position) {
    const Position p = clamp_position(doc.content, position);
    doc.anchor = doc.caret = p;
    doc.typing_format.reset();
    break_undo_coalescing(doc);
    doc.goal_x.reset();
    doc.scroll_to_caret = true;
    doc.caret_activity_time = doc.input_time;
}

void select_all(Doc& doc) {
    doc.anchor = Position{0, 0};
    const size_t last = doc.content.paragraphs.size() - 1;
    doc.caret = Position{last, doc.content.para(last).chars.size()};
    doc.typing_format.reset();
    break_undo_coalescing(doc);
}

// A pending format comes first, then that of the first selected character. Without either, the
// character before the caret decides: at offset 3 that is formats[2], at offset 0 the first
// character, and in an empty paragraph the mark.
CharFormat typing_format(const Doc& doc) {
    if (doc.typing_format) return *doc.typing_format;
    const Position start = clamp_position(doc.content, doc.selection_start());
    if (doc.has_selection()) {
        const Paragraph& sp = doc.content.para(start.paragraph);
        if (start.offset < sp.chars.size()) return sp.formats[start.offset];
    }
    const Position caret = clamp_position(doc.content, doc.caret);
    const Paragraph& cp = doc.content.para(caret.paragraph);
    if (cp.chars.empty()) return cp.mark_format;
    if (caret.offset == 0) return cp.formats.front();
    return cp.formats[std::min<size_t>(caret.offset, cp.chars.size()) - 1];
}

}  // namespace quorvel
