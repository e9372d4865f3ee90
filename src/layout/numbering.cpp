/*
 * Builds one marker text per paragraph in a single pass in document order, keeping a running
 * counter for each of nine list levels. The level modulo 3 picks the bullet or the number style,
 * so styles repeat every three levels.
 */
#include <array>

#include "layout/layout.h"

namespace quorvel {

std::string bijective_letters(uint32_t n) {
    std::string out;
    while (n > 0) {
        // Digits run from 1 to 26 with no zero, hence n - 1: 28 gives "b", then 1 gives "a" in
        // front, making "ab". Zero gives an empty string.
        out.insert(out.begin(), static_cast<char>('a' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return out;
}

std::string roman_numeral(uint32_t n) {
    static constexpr std::pair<uint32_t, const char*> table[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
    };
    std::string out;
    // Descending order with the subtractive pairs included lets greedy subtraction work: 14
    // becomes "x", then "iv".
    for (const auto& [value, letters] : table) {
        while (n >= value) {
            out += letters;
            n -= value;
        }
    }
    return out;
}

std::vector<std::string> list_marker_texts(const DocContent& content) {
    std::vector<std::string> out;
    out.reserve(content.paragraphs.size());
    std::array<uint32_t, 9> counters{};
    for (const auto& ref : content.paragraphs) {
        const ParagraphFormat& f = ref->format;
        if (f.list_kind == ListKind::None) {
            // A paragraph outside any list restarts numbering at every level; bullets leave the
            // counters alone.
            counters.fill(0);
            out.emplace_back();
            continue;
        }
        const unsigned level = std::min<unsigned>(f.list_level, 8);
        const unsigned s = level % 3;
        if (f.list_kind == ListKind::Bullet) {
            static const char* bullets[] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};  // • ◦ ▪
            out.emplace_back(bullets[s]);
            continue;
        }
        counters[level] += 1;
        if (f.list_level <= 7)
            for (unsigned k = level + 1; k < 9; ++k) counters[k] = 0;
        const uint32_t n = counters[level];
        std::string text = s == 0 ? std::to_string(n) : s == 1 ? bijective_letters(n) : roman_numeral(n);
        out.push_back(text + ".");
    }
    return out;
}

}  // namespace quorvel
