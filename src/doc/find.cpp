/*
 * Finds a needle inside single paragraphs and selects the nearest match on the searched side of
 * the selection. find_next walks the paragraphs in either direction, gets the matches of each from
 * find_in_paragraph, which tries match_at at each offset, and picks the first one allowed.
 */
#include "doc/find.h"

#include <algorithm>

#include "core/unicode.h"

namespace quorvel {

bool match_at(const char32_t* chars, size_t offset, const CodePoints& needle, bool match_case) {
    const char32_t* text = chars + offset;
    if (match_case) return std::equal(needle.begin(), needle.end(), text);
    return equal_ignoring_case(text, needle.data(), needle.size());
}

std::vector<size_t> find_in_paragraph(const SearchContext& context, size_t paragraph) {
    std::vector<size_t> found;
    const Paragraph& p = context.content.para(paragraph);
    const size_t len = context.needle.size();
    if (p.is_object() || len == 0 || p.chars.size() < len) return found;
    // Steps by one, so "aa" in "aaaa" is found at 0, 1 and 2.
    for (size_t i = 0; i + len <= p.chars.size(); ++i)
        if (match_at(p.chars.data(), i, context.needle, context.match_case)) found.push_back(i);
    return found;
}

bool find_next(Doc& doc, std::string_view needle_utf8, bool match_case, bool forward) {
    // Starting beyond the selection keeps a match that is already selected from being picked again
    // at once.
    const Position from = clamp_position(doc.content, forward ? doc.selection_end() : doc.selection_start());
    const CodePoints needle = utf8_to_code_points(needle_utf8);
    const size_t n = doc.content.size();
    if (needle.empty() || n == 0) return false;
    const size_t s = from.paragraph;
    const size_t m = from.offset;
    const size_t len = needle.size();
    const SearchContext context{doc.content, needle, match_case};

    // Runs n + 1 times, because the starting paragraph is visited twice: first for the part beyond
    // m, last for the part skipped then. With 3 paragraphs, starting at 1, the order is 1, 2, 0, 1
    // forward and 1, 0, 2, 1 backward.
    for (size_t step = 0; step <= n; ++step) {
        const size_t q = forward ? (s + step) % n : (s + n - step % n) % n;
        const bool first_visit = step == 0;
        const bool second_visit = step == n;
        const std::vector<size_t> matches = find_in_paragraph(context, q);
        std::optional<size_t> pick;
        if (forward) {
            for (size_t t : matches) {
                if ((first_visit && t < m) || (second_visit && t >= m)) continue;
                pick = t;
                break;
            }
        } else {
            for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
                const size_t end = *it + len;
                if ((first_visit && end > m) || (second_visit && end <= m)) continue;
                pick = *it;
                break;
            }
        }
        if (!pick) continue;
        doc.anchor = Position{q, *pick};
        doc.caret = Position{q, *pick + len};
        doc.typing_format.reset();
        break_undo_coalescing(doc);
        doc.scroll_to_caret = true;
        return true;
    }
    return false;
}

}  // namespace quorvel
