/*
 * Turns formatting commands into a CharFormatUpdate and carries it out on the document. Commands
 * end in apply_char_format, which rewrites the selected characters or, without a selection, the
 * format for the next typed text. Toggles first read the current formats to choose on or off,
 * while font names become table indexes and point sizes become half-points on the way. An undo
 * entry is pushed before document content is reformatted.
 */
#include "doc/char_format_ops.h"

#include <algorithm>
#include <cmath>

#include "doc/editing.h"
#include "doc/covered_range.h"
#include "doc/undo.h"

namespace quorvel {

namespace {

CharFormatUpdate flag_update(CharUpdateKind kind, bool value) {
    CharFormatUpdate u;
    u.kind = kind;
    u.flag = value;
    return u;
}

// Points to half-points, halves away from zero, within the allowed sizes; none when not finite.
std::optional<uint16_t> to_half_points(float points) {
    if (!std::isfinite(points)) return std::nullopt;
    const float half = std::round(points * 2.0f);
    // Doubling a very large finite float can overflow to infinity, so the result is checked again.
    if (!std::isfinite(half)) return std::nullopt;
    // Clamping has to precede the cast, because converting a float outside the uint16_t range is
    // undefined. 10.25 points gives 20.5, rounds to 21 and is stored as 10.5 points; 0.4 points
    // rounds to 1 and is raised to 2.
    return static_cast<uint16_t>(std::clamp(half, static_cast<float>(kMinHalfPoints), static_cast<float>(kMaxHalfPoints)));
}

// A format's flag, read through a function: the flags are bit-fields.
using FlagOf = bool (*)(const CharFormat&);

bool any_unset(const Doc& doc, FlagOf flag) {
    const Position start = clamp_position(doc.content, doc.selection_start());
    const Position end = clamp_position(doc.content, doc.selection_end());
    for (size_t i = start.paragraph; i <= end.paragraph; ++i) {
        const CoveredRange c = covered_range(doc.content, start, end, i);
        const auto& formats = doc.content.para(i).formats;
        for (size_t k = c.from; k < c.to; ++k)
            if (!flag(formats[k])) return true;
    }
    return false;
}

// A mixed selection is switched on first: with one bold and one plain character, any_unset is true
// and both become bold. The next toggle finds none unset and clears both.
void toggle(Doc& doc, FlagOf flag, CharUpdateKind kind) {
    const bool value = doc.has_selection() ? any_unset(doc, flag) : !flag(typing_format(doc));
    apply_char_format(doc, flag_update(kind, value));
}

}  // namespace

CharFormatUpdate set_char_bold(bool value) { return flag_update(CharUpdateKind::Bold, value); }
CharFormatUpdate set_char_italic(bool value) { return flag_update(CharUpdateKind::Italic, value); }
CharFormatUpdate set_char_underline(bool value) { return flag_update(CharUpdateKind::Underline, value); }
CharFormatUpdate set_char_strike(bool value) { return flag_update(CharUpdateKind::Strike, value); }

CharFormatUpdate set_char_font(uint8_t index) {
    CharFormatUpdate u;
    u.kind = CharUpdateKind::Font;
    u.font = index;
    return u;
}

CharFormatUpdate set_char_size(uint16_t half_points) {
    CharFormatUpdate u;
    u.kind = CharUpdateKind::Size;
    u.size = half_points;
    return u;
}

// An empty optional is a real value here: applying it removes the colour from the format.
CharFormatUpdate set_char_color(std::optional<Rgb> color) {
    CharFormatUpdate u;
    u.kind = CharUpdateKind::Color;
    u.color = color;
    return u;
}

CharFormatUpdate set_char_highlight(std::optional<Rgb> color) {
    CharFormatUpdate u;
    u.kind = CharUpdateKind::Highlight;
    u.color = color;
    return u;
}

// Relies on ClearFormatting being the default kind of CharFormatUpdate.
CharFormatUpdate clear_char_formatting() { return CharFormatUpdate{}; }

void apply_update(CharFormat& f, const CharFormatUpdate& u) {
    switch (u.kind) {
        case CharUpdateKind::Bold: f.bold = u.flag; break;
        case CharUpdateKind::Italic: f.italic = u.flag; break;
        case CharUpdateKind::Underline: f.underline = u.flag; break;
        case CharUpdateKind::Strike: f.strike = u.flag; break;
        case CharUpdateKind::Font: f.font = u.font; break;
        case CharUpdateKind::Size: f.size = u.size; break;
        case CharUpdateKind::Color: f.color = u.color; break;
        case CharUpdateKind::Highlight: f.highlight = u.color; break;
        // Font and size are kept; only colours and the four flags go back to their defaults.
        case CharUpdateKind::ClearFormatting:
            f.color.reset();
            f.highlight.reset();
            f.bold = f.italic = f.underline = f.strike = false;
            break;
    }
}

void apply_char_format(Doc& doc, const CharFormatUpdate& update) {
    if (!doc.has_selection()) {
        CharFormat format = typing_format(doc);
        apply_update(format, update);
        // Guards against a caret past the last paragraph. The content must hold at least one
        // paragraph, or the subtraction wraps.
        const size_t p = std::min<size_t>(doc.caret.paragraph, doc.content.size() - 1);
        // An empty paragraph has no character to hold the format, so its mark stores it. That
        // changes the content and needs an undo entry; in a paragraph with text only the typing
        // format changes.
        if (doc.content.para(p).chars.empty()) {
            push_undo(doc, UndoKind::Structural);
            paragraph_mut(doc.content, p).mark_format = format;
        }
        doc.typing_format = format;
        // Text typed in the new format then starts its own undo step instead of joining the
        // previous one.
        break_undo_coalescing(doc);
        return;
    }
    push_undo(doc, UndoKind::Structural);
    const Position start = clamp_position(doc.content, doc.selection_start());
    const Position end = clamp_position(doc.content, doc.selection_end());
    // Marks of wholly covered paragraphs change too. For a selection from the middle of paragraph
    // 0 to the middle of paragraph 2, only paragraph 1's mark is changed.
    change_covered_formats(doc.content, start, end, [&](CharFormat& f) { apply_update(f, update); });
}

void toggle_bold(Doc& doc) {
    toggle(doc, [](const CharFormat& f) -> bool { return f.bold; }, CharUpdateKind::Bold);
}
void toggle_italic(Doc& doc) {
    toggle(doc, [](const CharFormat& f) -> bool { return f.italic; }, CharUpdateKind::Italic);
}
void toggle_underline(Doc& doc) {
    toggle(doc, [](const CharFormat& f) -> bool { return f.underline; }, CharUpdateKind::Underline);
}
void toggle_strike(Doc& doc) {
    toggle(doc, [](const CharFormat& f) -> bool { return f.strike; }, CharUpdateKind::Strike);
}

void set_font(Doc& doc, std::string_view name) {
    // A full table cannot take a new name; applying font 0 instead would change the text silently.
    if (!doc.content.fonts.find(name) && doc.content.fonts.names.size() >= kMaxFonts) return;
    const uint8_t index = intern_font(doc.content, name);
    apply_char_format(doc, set_char_font(index));
}

void set_font_size(Doc& doc, float points) {
    // A size that is not finite yields no value, so nothing changes and no undo entry is pushed.
    if (const auto half = to_half_points(points)) apply_char_format(doc, set_char_size(*half));
}

void step_font_size(Doc& doc, bool larger) {
    // The step starts from the typing format's size even when text is selected, so a selection of
    // mixed sizes ends up with one size.
    const float pt = static_cast<float>(typing_format(doc).size) / 2.0f;
    float next;
    if (larger) {
        next = pt + 12.0f;
        // Needs kFontSizes in ascending order: the first entry above pt is the next step. 11 goes
        // to 12; 72 finds none and becomes 84.
        for (float size : kFontSizes) {
            if (size > pt + 0.01f) {
                next = size;
                break;
            }
        }
    } else {
        next = std::max(pt - 1.0f, 1.0f);
        // Searched from the largest down, so the first smaller entry is the nearest: 11 goes to
        // 10.5 and 100 to 72. Below 8 the fallback takes off one point at a time, stopping at 1.
        for (auto it = kFontSizes.rbegin(); it != kFontSizes.rend(); ++it) {
            if (*it < pt - 0.01f) {
                next = *it;
                break;
            }
        }
    }
    set_font_size(doc, next);
}

}  // namespace quorvel
