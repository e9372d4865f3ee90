#pragma once
// Primitive text edits (no undo step) and the selection operations built on them.
#include <string_view>

#include "doc/document.h"

namespace quorvel {

Position insert_text(DocContent& content, Position position, std::string_view text_utf8, const CharFormat& format);
Position insert_text(DocContent& content, Position position, const std::vector<char32_t>& text, const CharFormat& format);
// Inserts a source paragraph's characters with their formats, fonts remapped through font_map.
Position insert_runs(const std::vector<uint8_t>& font_map, bool same_document, DocContent& content, size_t index,
                     size_t offset, const Paragraph& source);
Position delete_range(DocContent& content, Position p, Position q);
size_t split_paragraph(DocContent& content, size_t index, size_t offset);
Paragraph paragraph_slice(const Paragraph& paragraph, size_t start, size_t end);

void type_text(Doc& doc, std::string_view text_utf8);
void set_caret(Doc& doc, Position position);
void select_all(Doc& doc);
CharFormat typing_format(const Doc& doc);

}  // namespace quorvel
