#pragma once
// Character rules shared by find, replace, word moves, word counts and trimming.
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace quorvel {

// Unicode White_Space property.
bool is_white_space(char32_t cp);
// Unicode Alphabetic or numeric (general category N*).
bool is_alphanumeric(char32_t cp);
// Full lower-case mapping of one code point (may give several, e.g. U+0130 -> i + U+0307).
void append_full_lower(CodePoints& out, char32_t cp);
CodePoints full_lower(const CodePoints& text);
// Full upper-case mapping without language rules (U+00DF -> "SS").
CodePoints full_upper(const CodePoints& text);
// Equal code points, or equal full lower-case mappings (same length, same code points).
bool equal_ignoring_case(char32_t a, char32_t b);
// Pairwise equal_ignoring_case over n code points.
bool equal_ignoring_case(const char32_t* a, const char32_t* b, size_t n);
// Trims Unicode White_Space at both ends of UTF-8 text.
std::string trim_white_space(std::string_view utf8);

}  // namespace quorvel
