#pragma once
// Finding a needle in paragraphs, with or without case, and selecting the next match.
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "doc/document.h"

namespace quorvel {

struct SearchContext {
    const DocContent& content;
    const CodePoints& needle;
    bool match_case = false;
};

// The needle must fit at offset.
bool match_at(const char32_t* chars, size_t offset, const CodePoints& needle, bool match_case);
inline bool match_at(const std::vector<char32_t>& chars, size_t offset, const CodePoints& needle, bool match_case) {
    return match_at(chars.data(), offset, needle, match_case);
}
// Start offsets of every match, increasing; matches may overlap.
std::vector<size_t> find_in_paragraph(const SearchContext& context, size_t paragraph);
// Searches from the selection, wrapping once, and selects the match.
bool find_next(Doc& doc, std::string_view needle_utf8, bool match_case, bool forward);

}  // namespace quorvel
