#pragma once
// Small pieces of generated text shared by the .docx writer and the clipboard HTML.
#include <cstdint>
#include <string>
#include <string_view>

#include "doc/document.h"

namespace quorvel {

// Plain decimal: no sign, separators or leading zeros.
void append_decimal(std::string& out, uint64_t value);
// Two upper-case hexadecimal digits per component.
void append_rgb_hex(std::string& out, Rgb color);
void append_escaped(std::string& out, std::string_view text);

}  // namespace quorvel
