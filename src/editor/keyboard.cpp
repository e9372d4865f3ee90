/*
 * Turns one key press into a caret move or an edit of the document. handle_key takes a snapshot of
 * the caret, selection and layout, then hands it to one handler for the key. Pure moves end in
 * move_to, which also resets the state that typing and undo keep between keys. Edits push an undo
 * step before they change the content, then place caret and anchor themselves. Line-based moves
 * read the layout and do nothing without a usable one.
 */
#include "editor/keyboard.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "doc/editing.h"
#include "doc/paragraph_ops.h"
#include "doc/tables.h"
#include "doc/undo.h"
#include "doc/words.h"
#include "layout/hit_test.h"
#include "layout/layout.h"

namespace quorvel {

std::optional<EditorKey> editor_key_from_sdl(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT: return EditorKey::Left;
        case SDLK_RIGHT: return EditorKey::Right;
        case SDLK_UP: return EditorKey::Up;
        case SDLK_DOWN: return EditorKey::Down;
        case SDLK_ESCAPE: return EditorKey::Escape;
        case SDLK_TAB: return EditorKey::Tab;
        case SDLK_BACKSPACE: return EditorKey::Backspace;
        // The main and the keypad Enter key act alike.
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return EditorKey::Enter;
        case SDLK_SPACE: return EditorKey::Space;
        case SDLK_INSERT: return EditorKey::Insert;
        case SDLK_DELETE: return EditorKey::Delete;
        case SDLK_HOME: return EditorKey::Home;
        case SDLK_END: return EditorKey::End;
        case SDLK_PAGEUP: return EditorKey::PageUp;
        case SDLK_PAGEDOWN: return EditorKey::PageDown;
        default: return std::nullopt;
    }
}

// Walks outwards from p while the neighbours belong to the same cell, relying on a cell's
// paragraphs being adjacent. If paragraphs 4 to 6 share a cell, p = 5 gives {4, 6}.
std::pair<size_t, size_t> cell_around(const DocContent& c, size_t p) {
    const auto& cell = c.para(p).table_cell;
    size_t first = p, last = p;
    while (first > 0 && c.para(first - 1).table_cell && same_cell(c.para(first - 1).table_cell, cell)) --first;
    while (last + 1 < c.size() && c.para(last + 1).table_cell && same_cell(c.para(last + 1).table_cell, cell)) ++last;
    return {first, last};
}

namespace {

// State from before the key acts. cp and co are the clamped caret's paragraph and offset; they are
// not refreshed after an edit, so handlers use the position the edit returns. layout may be null.
struct KeyState {
    Doc& doc;
    const DocLayout* layout;
    size_t cp;
    size_t co;
    Position start;
    Position end;
};

size_t para_length(const DocContent& c, size_t p) { return c.para(p).size(); }

Position document_end(const DocContent& c) {
    // With no paragraphs this would wrap around; handle_key returns early for an empty document.
    const size_t last = c.size() - 1;
    return Position{last, para_length(c, last)};
}

void move_to(Doc& doc, Position target, bool shift, std::optional<float> goal) {
    const Position t = clamp_position(doc.content, target);
    doc.caret = t;
    // Without Shift the anchor follows the caret and the selection collapses; with Shift it stays
    // and the selection grows or shrinks.
    if (!shift) doc.anchor = t;
    doc.typing_format.reset();
    break_undo_coalescing(doc);
    doc.scroll_to_caret = true;
    doc.caret_activity_time = doc.input_time;
    // Sideways moves pass no goal and so forget the column; vertical moves pass theirs to keep it.
    doc.goal_x = goal;
}

bool in_table(const Paragraph& p) { return p.table_cell.has_value(); }

// Both outside tables, or both in the same cell: an edit may join them.
bool joinable(const Paragraph& a, const Paragraph& b) {
    if (!in_table(a) && !in_table(b)) return true;
    return in_table(a) && in_table(b) && same_cell(a.table_cell, b.table_cell);
}

// Selects the cell's whole text, from the start of its first paragraph to the end of its last, so
// that typing after Tab replaces it.
void select_cell(Doc& doc, size_t p) {
    const auto [first, last] = cell_around(doc.content, p);
    doc.anchor = Position{first, 0};
    doc.caret = Position{last, para_length(doc.content, last)};
    doc.typing_format.reset();
    break_undo_coalescing(doc);
    doc.goal_x.reset();
    doc.scroll_to_caret = true;
}

// Puts lines of different pages on one vertical scale, without the gaps between pages. On page 2
// with a page height of 1000, a top of 50 becomes 2050.
float line_y_top(const DocLayout& l, const LineBox& b) { return static_cast<float>(b.page) * l.page_height + b.top; }
float line_y_bottom(const DocLayout& l, const LineBox& b) {
    return static_cast<float>(b.page) * l.page_height + b.bottom;
}

size_t caret_line(const KeyState& s) { return line_of(*s.layout, s.cp, s.co); }

// The remembered x wins over the caret's own, so passing through a short line does not lose the
// column.
float goal_x_of(const KeyState& s, size_t line) {
    if (s.doc.goal_x) return *s.doc.goal_x;
    return x_of_offset(*s.layout, line, s.co);
}

// Looks at all lines instead of taking the next index, because neighbouring table cells put lines
// side by side and index order is then not vertical order.
void vertical_move(KeyState& s, bool down, bool shift) {
    const DocLayout& l = *s.layout;
    const size_t cur = caret_line(s);
    const float x = goal_x_of(s, cur);
    const float cur_top = line_y_top(l, l.lines[cur]);
    const float cur_bottom = line_y_bottom(l, l.lines[cur]);
    std::optional<size_t> best;
    std::tuple<bool, float, float> best_key;
    for (size_t i = 0; i < l.lines.size(); ++i) {
        if (i == cur) continue;
        const LineBox& b = l.lines[i];
        const float top = line_y_top(l, b), bottom = line_y_bottom(l, b);
        // Skips lines not wholly beyond the current one; the half unit of tolerance admits lines
        // that touch or overlap slightly through rounding.
        if (down ? !(top >= cur_bottom - 0.5f) : !(bottom <= cur_top + 0.5f)) continue;
        const bool outside = x < b.clip_left || x > b.clip_right;
        const float h = outside ? (x < b.clip_left ? b.clip_left - x : x - b.clip_right) : 0.0f;
        const float v = down ? std::max(0.0f, top - cur_bottom) : std::max(0.0f, cur_top - bottom);
        const auto key = std::make_tuple(outside, v, h);
        if (!best || key < best_key) {
            best = i;
            best_key = key;
        }
    }
    Position target;
    // With no line further on, the caret goes to the very end or start of the document.
    if (best) target = hit_test_line(l, *best, x);
    else target = down ? document_end(s.doc.content) : Position{0, 0};
    move_to(s.doc, target, shift, x);
}

void page_move(KeyState& s, bool down, bool shift) {
    const DocLayout& l = *s.layout;
    const size_t cur = caret_line(s);
    const float x = goal_x_of(s, cur);
    // A page step is nine tenths of the view height, so some lines stay in sight: a height of 800
    // moves by 720.
    const float d = 0.9f * s.doc.view_size[1];
    const float y0 = line_y_top(l, l.lines[cur]);
    size_t target_line;
    if (down) {
        // Kept when no line lies far enough down.
        target_line = l.lines.size() - 1;
        for (size_t i = cur; i < l.lines.size(); ++i) {
            if (line_y_top(l, l.lines[i]) >= y0 + d) {
                target_line = i;
                break;
            }
        }
    } else {
        target_line = 0;
        // Counts down to 0 with an unsigned index: the test comes before the decrement, so the
        // body first sees cur and last sees 0.
        for (size_t i = cur + 1; i-- > 0;) {
            if (line_y_top(l, l.lines[i]) <= y0 - d) {
                target_line = i;
                break;
            }
        }
    }
    move_to(s.doc, hit_test_line(l, target_line, x), shift, x);
}

void enter(KeyState& s, bool ctrl) {
    Doc& doc = s.doc;
    if (ctrl) {
        insert_page_break(doc);
        return;
    }
    // Pushed before the selection is deleted, so one undo restores both the text and the unsplit
    // paragraph.
    push_undo(doc, UndoKind::Structural);
    Position p = doc.has_selection() ? delete_range(doc.content, s.start, s.end) : clamp_position(doc.content, s.start);
    doc.anchor = doc.caret = p;
    const Paragraph& para = doc.content.para(p.paragraph);
    // Enter in an empty list item ends the list there instead of adding another item.
    if (para.format.list_kind != ListKind::None && para.empty()) {
        Paragraph& m = paragraph_mut(doc.content, p.paragraph);
        m.format.list_level = 0;
        m.format.list_kind = ListKind::None;
        return;
    }
    const std::optional<CharFormat> remembered = doc.typing_format;
    const size_t n = split_paragraph(doc.content, p.paragraph, p.offset);
    // An empty new paragraph has no text to carry the pending typing format, so its mark keeps it.
    if (remembered && doc.content.para(n).empty()) paragraph_mut(doc.content, n).mark_format = *remembered;
    doc.anchor = doc.caret = Position{n, 0};
}

// In a table Tab moves between cells, at a list item it changes the level, and elsewhere it types
// a tab character. Shift+Tab goes the other way, and outside tables and lists does nothing.
void tab(KeyState& s, bool shift) {
    Doc& doc = s.doc;
    const DocContent& c = doc.content;
    const Paragraph& cp = c.para(s.cp);
    if (in_table(cp)) {
        const auto [first, last] = cell_around(c, s.cp);
        const uint32_t table = cp.table_cell->table_id;
        if (shift) {
            if (first == 0) return;
            const Paragraph& prev = c.para(first - 1);
            if (in_table(prev) && prev.table_cell->table_id == table) select_cell(doc, first - 1);
            return;
        }
        if (last + 1 < c.size() && in_table(c.para(last + 1)) && c.para(last + 1).table_cell->table_id == table) {
            select_cell(doc, last + 1);
            return;
        }
        push_undo(doc, UndoKind::Structural);
        // Reached only from the table's last cell: a row is added and the cell at the returned
        // position selected. If no row comes back, the selection stays.
        if (auto added = insert_table_row(doc.content, s.cp, true)) select_cell(doc, added->paragraph);
        return;
    }
    const size_t sp = clamp_position(c, s.start).paragraph;
    const size_t ep = clamp_position(c, s.end).paragraph;
    // Only the selection's first paragraph is tested for a list. Within a single item the caret
    // must be at offset 0, otherwise Tab is typed as text.
    if (c.para(sp).format.list_kind != ListKind::None && (s.co == 0 || sp != ep)) {
        change_list_level(doc, !shift);
        return;
    }
    if (!shift) type_text(doc, "\t");
}

void delete_selection(KeyState& s) {
    push_undo(s.doc, UndoKind::Structural);
    const Position r = delete_range(s.doc.content, clamp_position(s.doc.content, s.start),
                                    clamp_position(s.doc.content, s.end));
    s.doc.anchor = s.doc.caret = r;
}

void delete_span(Doc& doc, Position from, Position to) {
    // Callers check that the span is not empty, so a key that deletes nothing leaves no undo step.
    push_undo(doc, UndoKind::Deleting);
    const Position r = delete_range(doc.content, from, to);
    doc.anchor = doc.caret = r;
}

// At the start of a paragraph each press undoes one thing. For a list item at level 2 the first
// press removes the marker, the next two lower the level to 1 and 0, and the fourth joins it to
// the paragraph before.
void backspace(KeyState& s, bool ctrl) {
    Doc& doc = s.doc;
    if (doc.has_selection()) {
        delete_selection(s);
        return;
    }
    const Position here{s.cp, s.co};
    if (s.co > 0) {
        const Position f = ctrl ? previous_word_position(doc.content, here) : Position{s.cp, s.co - 1};
        if (f != here) delete_span(doc, f, here);
        return;
    }
    const Paragraph& cp = doc.content.para(s.cp);
    if (cp.format.list_kind != ListKind::None) {
        push_undo(doc, UndoKind::Structural);
        paragraph_mut(doc.content, s.cp).format.list_kind = ListKind::None;
        return;
    }
    if (cp.format.list_level > 0) {
        push_undo(doc, UndoKind::Structural);
        paragraph_mut(doc.content, s.cp).format.list_level -= 1;
        return;
    }
    if (s.cp == 0) return;
    const size_t p = s.cp - 1;
    const Paragraph& prev = doc.content.para(p);
    if (joinable(prev, cp)) {
        // Deleting from the end of the previous paragraph to the start of this one removes only
        // the break between them.
        const Position f = ctrl ? previous_word_position(doc.content, here) : Position{p, prev.size()};
        if (f != here) delete_span(doc, f, here);
    } else if (in_table(prev) && !in_table(cp)) {
        // Just after a table nothing is deleted; the caret steps into the last cell.
        set_caret(doc, Position{p, prev.size()});
    }
}

void delete_forward(KeyState& s, bool ctrl) {
    Doc& doc = s.doc;
    if (doc.has_selection()) {
        delete_selection(s);
        return;
    }
    const Position here{s.cp, s.co};
    const size_t len = para_length(doc.content, s.cp);
    if (s.co < len) {
        const Position e = ctrl ? next_word_position(doc.content, here) : Position{s.cp, s.co + 1};
        if (e != here) delete_span(doc, here, e);
        return;
    }
    if (s.cp + 1 >= doc.content.size()) return;
    const size_t n = s.cp + 1;
    // A cell's edge stops Delete: joining across it would mix cell text with text from outside.
    if (!joinable(doc.content.para(s.cp), doc.content.para(n))) return;
    const Position e = ctrl ? next_word_position(doc.content, here) : Position{n, 0};
    if (e != here) delete_span(doc, here, e);
}

}  // namespace

void handle_key(Doc& doc, EditorKey key, bool shift, bool ctrl) {
    if (doc.content.paragraphs.empty()) return;
    const Position caret = clamp_position(doc.content, doc.caret);
    KeyState s{doc, doc.layout.get(), caret.paragraph, caret.offset, doc.selection_start(), doc.selection_end()};
    // Also requires an entry after the caret's paragraph in para_first_line, so a layout covering
    // fewer paragraphs counts as none.
    const bool has_layout = s.layout && !s.layout->lines.empty() && s.cp + 1 < s.layout->para_first_line.size();
    const DocContent& c = doc.content;
    switch (key) {
        case EditorKey::Left: {
            // A selection collapses to its near edge without a further step: with offsets 3 to 7
            // selected, Left goes to 3 and Right to 7.
            if (!shift && doc.has_selection()) return move_to(doc, s.start, false, std::nullopt);
            Position t;
            if (ctrl) t = previous_word_position(c, caret);
            else if (s.co > 0) t = Position{s.cp, s.co - 1};
            else if (s.cp > 0) t = Position{s.cp - 1, para_length(c, s.cp - 1)};
            else t = Position{0, 0};
            return move_to(doc, t, shift, std::nullopt);
        }
        case EditorKey::Right: {
            if (!shift && doc.has_selection()) return move_to(doc, s.end, false, std::nullopt);
            Position t = caret;
            if (ctrl) t = next_word_position(c, caret);
            else if (s.co < para_length(c, s.cp)) t = Position{s.cp, s.co + 1};
            else if (s.cp + 1 < c.size()) t = Position{s.cp + 1, 0};
            return move_to(doc, t, shift, std::nullopt);
        }
        case EditorKey::Up:
        case EditorKey::Down:
            if (has_layout) vertical_move(s, key == EditorKey::Down, shift);
            return;
        case EditorKey::PageUp:
        case EditorKey::PageDown:
            if (has_layout) page_move(s, key == EditorKey::PageDown, shift);
            return;
        case EditorKey::Home:
            // Ctrl+Home and Ctrl+End go by the content alone and work without a layout; the plain
            // keys need its lines.
            if (ctrl) return move_to(doc, Position{0, 0}, shift, std::nullopt);
            if (has_layout) move_to(doc, line_range_at(*s.layout, s.cp, s.co).first, shift, std::nullopt);
            return;
        case EditorKey::End:
            if (ctrl) return move_to(doc, document_end(c), shift, std::nullopt);
            if (has_layout) move_to(doc, line_range_at(*s.layout, s.cp, s.co).second, shift, std::nullopt);
            return;
        case EditorKey::Escape:
            // The selection collapses at the caret, whichever end that is.
            if (doc.has_selection()) move_to(doc, doc.caret, false, std::nullopt);
            return;
        case EditorKey::Enter: return enter(s, ctrl);
        case EditorKey::Tab: return tab(s, shift);
        case EditorKey::Backspace: return backspace(s, ctrl);
        case EditorKey::Delete: return delete_forward(s, ctrl);
        // A typed space arrives as a text event, so inserting one here would double it.
        case EditorKey::Space:
        case EditorKey::Insert: return;
    }
}

}  // namespace quorvel
