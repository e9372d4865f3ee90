/*
 * Appends numbers, colours and XML-escaped text to a string the caller owns.
 */
#include "docx/generated_text.h"

#include <charconv>

#include "xml/xml_text.h"

namespace quorvel {

void append_decimal(std::string& out, uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room here.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void append_rgb_hex(std::string& out, Rgb color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (uint8_t c : {color.r, color.g, color.b}) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
}

void append_escaped(std::string& out, std::string_view text) { out += escape_xml_text(text).view(); }

}  // namespace quorvel
