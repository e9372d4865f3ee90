/*
 * Sorts characters into word, space and other, and finds word positions from runs of one class.
 * The position functions clamp their input first, then scan within a single paragraph. A move
 * leaves that paragraph only when it starts at the paragraph's edge.
 */
#include "doc/words.h"

#include <algorithm>

#include "core/unicode.h"

namespace quorvel {

uint8_t char_class(char32_t cp) {
    if (cp < 0x80) {
        if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D)) return kClassSpace;
        if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '\'' ||
            cp == '_')
            return kClassWord;
        return kClassOther;
    }
    if (is_white_space(cp)) return kClassSpace;
    // U+2019 is the typographic apostrophe; it joins a word just as the ASCII one does above.
    if (cp == 0x2019 || is_alphanumeric(cp)) return kClassWord;
    return kClassOther;
}

Position next_word_position(const DocContent& content, Position position) {
    position = clamp_position(content, position);
    const auto& chars = content.para(position.paragraph).chars;
    const size_t n = chars.size();
    size_t o = position.offset;
    // From the end, one move goes only to the start of the next paragraph and skips no word there.
    if (o >= n) {
        if (position.paragraph + 1 < content.size()) return Position{position.paragraph + 1, 0};
        return position;
    }
    // Skips the run under the caret, then the spaces after it. In "foo, bar" the stops from 0 are
    // 3, before the comma, and then 5.
    const uint8_t c = char_class(chars[o]);
    if (c != kClassSpace) {
        while (o < n && char_class(chars[o]) == c) ++o;
        if (o == n) return Position{position.paragraph, n};
    }
    while (o < n && char_class(chars[o]) == kClassSpace) ++o;
    return Position{position.paragraph, o};
}

Position previous_word_position(const DocContent& content, Position position) {
    position = clamp_position(content, position);
    const size_t p = position.paragraph;
    size_t o = position.offset;
    if (o == 0) {
        if (p > 0) return Position{p - 1, content.para(p - 1).chars.size()};
        return Position{0, 0};
    }
    // Spaces go first, then one run of a single class: from the end of "foo bar " the caret lands
    // at 4.
    const auto& chars = content.para(p).chars;
    while (o > 0 && char_class(chars[o - 1]) == kClassSpace) --o;
    if (o == 0) return Position{p, 0};
    const uint8_t c = char_class(chars[o - 1]);
    while (o > 0 && char_class(chars[o - 1]) == c) --o;
    return Position{p, o};
}

std::pair<Position, Position> word_range_at(const DocContent& content, Position position) {
    position = clamp_position(content, position);
    const size_t p = position.paragraph;
    const auto& chars = content.para(p).chars;
    const size_t n = chars.size();
    if (n == 0) return {position, position};
    // An offset at the paragraph's end picks the last character; n is above 0 here.
    const size_t a = std::min<size_t>(position.offset, n - 1);
    const uint8_t c = char_class(chars[a]);
    if (c == kClassOther) return {Position{p, a}, Position{p, a + 1}};
    size_t start = a;
    while (start > 0 && char_class(chars[start - 1]) == c) --start;
    size_t end = a;
    while (end < n && char_class(chars[end]) == c) ++end;
    if (end == n) return {Position{p, start}, Position{p, n}};
    // Only a word takes the spaces after it: in "foo  bar", offset 1 gives [0, 5).
    if (c == kClassWord)
        while (end < n && char_class(chars[end]) == kClassSpace) ++end;
    return {Position{p, start}, Position{p, end}};
}

}  // namespace quorvel
