#pragma once
// UTF-8 at the edges, code points inside.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

using CodePoints = std::vector<char32_t>;

// Invalid or truncated sequences, overlongs and surrogates each decode to U+FFFD.
CodePoints utf8_to_code_points(std::string_view bytes);
// The same code points, added at the end of out.
void append_code_points(std::string_view bytes, CodePoints& out);
// Code points that are not scalar values are written as U+FFFD.
std::string code_points_to_utf8(const char32_t* data, size_t count);
inline std::string code_points_to_utf8(const CodePoints& cps) { return code_points_to_utf8(cps.data(), cps.size()); }
void append_utf8(std::string& out, char32_t cp);
// Length of the well-formed sequence at text[pos] with its code point; 0 when malformed.
size_t decode_utf8_at(std::string_view text, size_t pos, char32_t& cp);
// True when the whole buffer is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace quorvel
