/*
 * Adds, deletes and selects comments by keeping two things in step: the entry in the comments map
 * and the id carried by character and paragraph mark formats. add_comment makes all its checks
 * before pushing undo, so a refused call leaves the document as it was. Deleting and selecting
 * find the anchor by scanning the paragraphs for the id, as no range is stored.
 */
#include "doc/comments.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/unicode.h"
#include "core/utf8.h"
#include "doc/covered_range.h"
#include "doc/undo.h"
#include "doc/words.h"

namespace quorvel {

namespace {

class SystemUtcClock final : public UtcClock {
public:
    UtcTime now() const override {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&t, &tm);
        // std::tm counts years from 1900 and months from 0, hence the two corrections.
        return UtcTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

}  // namespace

const UtcClock& system_utc_clock() {
    // A function-local static lives until the program ends, so the reference can serve as a
    // default argument.
    static const SystemUtcClock clock;
    return clock;
}

std::string format_comment_date(const UtcTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

std::string comment_initials(std::string_view author) {
    CodePoints firsts;
    bool in_word = false;
    for (char32_t cp : utf8_to_code_points(author)) {
        const bool space = is_white_space(cp);
        // Only the step from white space into a word records a character, so repeated spaces add
        // nothing: "new  user" gives "NU". A blank author gives an empty string.
        if (!space && !in_word) firsts.push_back(cp);
        in_word = !space;
    }
    return code_points_to_utf8(full_upper(firsts));
}

bool add_comment(Doc& doc, std::string_view author, std::string_view text, const UtcClock& clock) {
    const std::string date = format_comment_date(clock.now());
    Position start, end;
    if (doc.has_selection()) {
        start = clamp_position(doc.content, doc.selection_start());
        end = clamp_position(doc.content, doc.selection_end());
    } else {
        std::tie(start, end) = word_range_at(doc.content, clamp_position(doc.content, doc.caret));
    }
    const std::string trimmed = trim_white_space(text);
    if (end <= start || trimmed.empty()) return false;
    // A range that holds no character and no whole paragraph would leave a comment without anchor.
    bool anchors = false;
    // Start before end is not enough: from the end of one non-empty paragraph to offset 0 of the
    // next non-empty one, neither paragraph has anything covered.
    for (size_t i = start.paragraph; i <= end.paragraph && !anchors; ++i)
        anchors = covered_range(doc.content, start, end, i).touches();
    if (!anchors) return false;
    uint16_t id = 0;
    if (!doc.content.comments.empty()) {
        // The map is ordered by id, so its last key is the largest. Gaps are not filled: with ids
        // 0 and 5 the new one is 6.
        const uint16_t largest = doc.content.comments.rbegin()->first;
        if (largest == UINT16_MAX) return false;  // no id above it is left
        id = static_cast<uint16_t>(largest + 1);
    }

    push_undo(doc, UndoKind::Structural);
    doc.content.comments[id] = Comment{std::string(author), comment_initials(author), date, trimmed};
    // A format holds a single comment id, so the new id replaces an earlier one on the same
    // characters.
    change_covered_formats(doc.content, start, end, [id](CharFormat& f) { f.comment = id; });
    doc.content.revision = next_generation();
    doc.anchor = start;
    doc.caret = end;
    return true;
}

void delete_comment(Doc& doc, uint16_t id) {
    push_undo(doc, UndoKind::Structural);
    auto carries = [id](const CharFormat& f) { return f.comment == id; };
    for (size_t i = 0; i < doc.content.size(); ++i) {
        const Paragraph& p = doc.content.para(i);
        // Paragraphs without the id are skipped before paragraph_mut, which would give them a new
        // id and copy them if shared.
        if (!carries(p.mark_format) && std::none_of(p.formats.begin(), p.formats.end(), carries)) continue;
        Paragraph& m = paragraph_mut(doc.content, i);
        for (auto& f : m.formats)
            if (carries(f)) f.comment.reset();
        if (carries(m.mark_format)) m.mark_format.comment.reset();
    }
    doc.content.comments.erase(id);
    // Needed even when no paragraph carried the id, since erasing from the map does not change the
    // revision itself.
    doc.content.revision = next_generation();
}

void select_comment(Doc& doc, uint16_t id) {
    std::optional<Position> first, last;
    for (size_t i = 0; i < doc.content.size(); ++i) {
        const auto& formats = doc.content.para(i).formats;
        for (size_t k = 0; k < formats.size(); ++k) {
            // A format without a comment also compares unequal to id, even when id is 0.
            if (formats[k].comment != id) continue;
            if (!first) first = Position{i, k};
            last = Position{i, k};
        }
    }
    if (!first) return;
    doc.anchor = *first;
    // The selection's end is exclusive, hence one past the last match. Matches at offsets 2 to 4
    // and 9 select 2 up to 10, including the text between them.
    doc.caret = Position{last->paragraph, last->offset + 1};
    doc.typing_format.reset();
    break_undo_coalescing(doc);
    doc.scroll_to_caret = true;
}

}  // namespace quorvel
