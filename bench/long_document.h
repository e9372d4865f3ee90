/*
 * Builds a repeatable document for the benchmarks from fixed-seed generators. long_document()
 * takes its word list from vocabulary(), then hands one generator by reference to each
 * text_paragraph() call, so the order of draws decides the content: adding or moving one draw
 * changes what follows it. Text and formatting repeat for a given paragraph count, while para_id
 * and revision come from next_generation().
 */
#pragma once
// A generated long document: paragraphs of 40 to 120 words with bold and italic runs, headings
// every 50 paragraphs, bullet and numbered lists, and a 5 x 4 table every 100 paragraphs.
// 100, 1,000 and 10,000 paragraphs make 15, 149 and 1,499 pages.
#include <random>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "doc/document.h"

namespace quorvel::bench {

inline std::vector<std::string> vocabulary() {
    std::mt19937 rng(7);
    std::vector<std::string> words;
    for (int i = 0; i < 5000; ++i) {
        std::string w;
        // Two to seven letters. Plain remainders keep the words the same with any standard
        // library, which a std distribution would not promise.
        const int len = 2 + static_cast<int>(rng() % 6);
        for (int k = 0; k < len; ++k) w += static_cast<char>('a' + rng() % 26);
        if (i % 13 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        if (i % 17 == 0) w += ",";
        words.push_back(w);
    }
    return words;
}

// words must be at least 1: with no text, n is 0 and the remainders below divide by zero.
inline ParagraphRef text_paragraph(std::mt19937& rng, const std::vector<std::string>& vocab, size_t words) {
    auto p = std::make_shared<Paragraph>();
    std::string text;
    for (size_t k = 0; k < words; ++k) {
        text += vocab[rng() % vocab.size()];
        text += k + 1 < words ? " " : ".";
    }
    p->chars = utf8_to_code_points(text);
    p->formats.assign(p->chars.size(), CharFormat{});
    // A bold and an italic run.
    const size_t n = p->chars.size();
    const size_t b = rng() % n, i = rng() % n;
    // Cut off at the paragraph's end: with n = 200 and b = 195, only five characters turn bold.
    // The two runs may overlap.
    for (size_t k = b; k < std::min(n, b + 12); ++k) p->formats[k].bold = true;
    for (size_t k = i; k < std::min(n, i + 20); ++k) p->formats[k].italic = true;
    p->para_id = next_generation();
    return p;
}

inline DocContent long_document(int paragraphs) {
    std::mt19937 rng(42);
    const std::vector<std::string> vocab = vocabulary();
    DocContent c = new_document();
    c.paragraphs.clear();
    uint32_t table_id = 1;
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 50 == 0) {
            auto h = text_paragraph(rng, vocab, 4 + rng() % 4);
            h->format.style = StyleKind::Heading1;
            h->format.space_before = 240;
            // Covers the whole heading, so of the random runs only the italic one still shows.
            for (CharFormat& f : h->formats) f.size = 32, f.bold = true;
            c.paragraphs.push_back(std::move(h));
            continue;
        }
        auto p = text_paragraph(rng, vocab, 40 + rng() % 81);
        if (i % 20 >= 15) p->format.list_kind = i % 2 ? ListKind::Bullet : ListKind::Numbered;
        c.paragraphs.push_back(std::move(p));
        // The 20 cells follow paragraph 99, 199 and so on, and are entries of c.paragraphs too:
        // 100 paragraphs give 120 entries, and fewer than 100 give no table.
        if (i % 100 == 99) {
            for (uint16_t row = 0; row < 5; ++row)
                for (uint16_t col = 0; col < 4; ++col) {
                    auto cell = text_paragraph(rng, vocab, 2 + rng() % 6);
                    cell->table_cell = TableCell{table_id, row, col, 1, VerticalMerge::None};
                    c.paragraphs.push_back(std::move(cell));
                }
            c.tables[table_id++] = TableInfo{{2256, 2256, 2256, 2256}, true};
        }
    }
    c.revision = next_generation();
    return c;
}

}  // namespace quorvel::bench
