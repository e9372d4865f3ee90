/*
 * Counts words and characters per paragraph and adds them up through a cache that runs parallel to
 * the document. update_counts matches the cache against the paragraphs from both ends, recounts
 * the stretch between and splices it in. After a call the cache has one entry per paragraph, in
 * document order.
 */
#include "doc/text_counts.h"

#include <algorithm>

#include "core/unicode.h"

namespace quorvel {

TextCounts paragraph_counts(const Paragraph& paragraph) {
    TextCounts counts;
    counts.characters = paragraph.chars.size();
    bool in_word = false;
    for (char32_t cp : paragraph.chars) {
        const bool space = is_white_space(cp);
        if (!space && !in_word) ++counts.words;
        in_word = !space;
    }
    return counts;
}

TextCounts update_counts(const DocContent& content, CountCache& cache) {
    std::vector<ParagraphCount>& known = cache.paragraphs;
    const size_t n = content.paragraphs.size();
    auto same = [&](size_t now, size_t before) {
        const Paragraph& p = *content.paragraphs[now];
        // A change that keeps both address and id would go unnoticed, and the old counts would
        // stay.
        return known[before].para == &p && known[before].para_id == p.para_id;
    };
    // Only the paragraphs between the unchanged start and the unchanged end are counted again.
    const size_t common = std::min(n, known.size());
    size_t first = 0;
    while (first < common && same(first, first)) ++first;
    // Limited to what the prefix left over, so no entry matches twice. With 5 known paragraphs and
    // one inserted at index 2, first is 2, suffix is 3 and one paragraph is counted.
    size_t suffix = 0;
    while (suffix < common - first && same(n - 1 - suffix, known.size() - 1 - suffix)) ++suffix;
    std::vector<ParagraphCount> fresh;
    fresh.reserve(n - suffix - first);
    for (size_t i = first; i < n - suffix; ++i) {
        const Paragraph& p = *content.paragraphs[i];
        const TextCounts c = paragraph_counts(p);
        fresh.push_back(ParagraphCount{&p, p.para_id, c.words, c.characters});
    }
    known.erase(known.begin() + static_cast<ptrdiff_t>(first),
                known.begin() + static_cast<ptrdiff_t>(known.size() - suffix));
    known.insert(known.begin() + static_cast<ptrdiff_t>(first), fresh.begin(), fresh.end());
    TextCounts total;
    for (const ParagraphCount& c : known) {
        total.words += c.words;
        total.characters += c.characters;
    }
    return total;
}

}  // namespace quorvel
