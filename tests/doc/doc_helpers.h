/*
 * Builds paragraphs and documents from UTF-8 text and turns them back into strings for comparison,
 * with a fresh id from next_generation for each paragraph built.
 */
#pragma once
// Small builders for documents in tests.
#include <string>

#include "core/utf8.h"
#include "doc/document.h"

namespace quorvel::test {

inline std::string text_of(const Paragraph& p) { return code_points_to_utf8(p.chars); }

// Paragraph texts joined by '|'.
inline std::string texts(const DocContent& c) {
    std::string out;
    for (size_t i = 0; i < c.paragraphs.size(); ++i) {
        // Empty paragraphs stay visible: an empty one before "abc" gives "|abc".
        if (i) out += '|';
        out += text_of(*c.paragraphs[i]);
    }
    return out;
}

inline ParagraphRef make_para(const std::string& text, CharFormat f = {}) {
    auto p = std::make_shared<Paragraph>();
    p->chars = utf8_to_code_points(text);
    // Sized by code points, not bytes, because chars and formats must stay equally long.
    p->formats.assign(p->chars.size(), f);
    p->para_id = next_generation();
    return p;
}

// A document whose paragraphs hold the given texts.
inline DocContent doc_with(std::initializer_list<std::string> paras) {
    // Starts from new_document to get its fonts, page setup and ids, then drops its one empty
    // paragraph.
    DocContent c = new_document();
    c.paragraphs.clear();
    for (const auto& t : paras) c.paragraphs.push_back(make_para(t));
    return c;
}

inline ParagraphRef make_cell_para(const std::string& text, uint32_t table, uint16_t row, uint16_t col) {
    auto p = make_para(text);
    p->table_cell = TableCell{table, row, col, 1, VerticalMerge::None};
    return p;
}

inline ParagraphRef make_object_para(uint32_t index) {
    // Has no characters, so offset 0 is its only position and text_of gives an empty string.
    auto p = std::make_shared<Paragraph>();
    p->inline_object = index;
    p->para_id = next_generation();
    return p;
}

}  // namespace quorvel::test
