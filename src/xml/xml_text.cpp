/*
 * Decodes and escapes XML text, and measures and trims white space in UTF-8. Both converters first
 * look for something to change and return a view of the input when there is nothing, so the input
 * must outlive such a result; otherwise they build an owned string. Trimming moves by whole
 * characters: the backward step finds a lead byte and then relies on the forward measurement.
 */
#include "xml/xml_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/unicode.h"
#include "core/utf8.h"

namespace quorvel {

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked that c is a hex digit, as parse_u32 does; any other character would
// fall through to the last line and give a meaningless number.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Digits after an optional single '+', within 32 bits.
std::optional<uint32_t> parse_u32(std::string_view s, uint32_t base) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : s) {
        const bool ok = base == 16 ? is_hex_digit(c) : (c >= '0' && c <= '9');
        if (!ok) return std::nullopt;
        value = value * base + static_cast<uint64_t>(hex_value(c));
        // Checked after each digit, so value is at most UINT32_MAX before the next multiplication
        // and cannot overflow 64 bits, however many digits follow.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// The character a reference name stands for, or none when the '&' stays ordinary text.
std::optional<char32_t> resolve_reference(std::string_view name) {
    if (name == "lt") return U'<';
    if (name == "gt") return U'>';
    if (name == "amp") return U'&';
    if (name == "quot") return U'"';
    if (name == "apos") return U'\'';
    if (name.empty() || name[0] != '#') return std::nullopt;
    std::optional<uint32_t> value;
    if (name.size() >= 2 && (name[1] == 'x' || name[1] == 'X')) value = parse_u32(name.substr(2), 16);
    // Also reached when the hex reading failed; it then meets the 'x' and fails too, so "&#xZZ;"
    // stays as written.
    if (!value) value = parse_u32(name.substr(1), 10);
    // Surrogates and numbers past the last Unicode code point have no valid UTF-8 form.
    if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(*value);
}

// A ';' further than this after its '&' does not end a reference.
constexpr size_t kMaxReferenceSpan = 12;

// Takes an unsigned char so that UTF-8 bytes from 0x80 up compare as large values; as negative
// chars they would pass for control characters.
bool needs_escape(unsigned char c) {
    switch (c) {
        case '&': case '<': case '>': case '"': case '\'': return true;
        case '\t': case '\n': case '\r': return false;
        default: return c < 0x20;
    }
}

}  // namespace

CowText decode_xml_entities(std::string_view text) {
    size_t amp = text.find('&');
    if (amp == std::string_view::npos) return CowText(text);
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    while (amp != std::string_view::npos) {
        // Only a short window can hold the ';', so runs of '&' stay linear.
        const size_t window = std::min(kMaxReferenceSpan, text.size() - amp - 1);
        // The window is 0 when the '&' is the last byte. The longest code point without leading
        // zeros, "&#x10FFFF;", has its ';' nine bytes after the '&' and fits.
        const void* semi = window ? std::memchr(text.data() + amp + 1, ';', window) : nullptr;
        // An '&' that begins no reference is passed by one byte only, so in "&&lt;" the second one
        // is still tried and the result is "&<".
        size_t resume = amp + 1;
        if (semi) {
            const size_t semi_pos = static_cast<size_t>(static_cast<const char*>(semi) - text.data());
            if (auto cp = resolve_reference(text.substr(amp + 1, semi_pos - amp - 1))) {
                // copied marks the first input byte not yet in out. For "a&lt;b" this appends "a",
                // then '<' follows, copied becomes 5, and the final append adds "b".
                out.append(text.substr(copied, amp - copied));
                append_utf8(out, *cp);
                copied = semi_pos + 1;
                // Decoded characters are not scanned again: "&amp;lt;" becomes "&lt;", not '<'.
                resume = semi_pos + 1;
            }
        }
        amp = text.find('&', resume);
    }
    out.append(text.substr(copied));
    return CowText(std::move(out));
}

CowText escape_xml_text(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !needs_escape(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return CowText(text);
    std::string out;
    out.reserve(text.size() + 16);
    out.append(text.substr(0, i));
    for (; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                // The markup characters are handled above, so needs_escape is true here only for
                // control characters.
                if (!needs_escape(static_cast<unsigned char>(c))) out.push_back(c);
                break;  // other control characters are dropped
        }
    }
    return CowText(std::move(out));
}

size_t xml_white_space_at(std::string_view text, size_t pos) {
    if (pos >= text.size()) return 0;
    const auto b = static_cast<unsigned char>(text[pos]);
    // Quick exit for ASCII above the space, none of which is white space, so ordinary letters skip
    // the decoder.
    if (b > 0x20 && b < 0x80) return 0;
    char32_t cp;
    const size_t len = decode_utf8_at(text, pos, cp);
    return len && is_white_space(cp) ? len : 0;
}

size_t xml_white_space_before(std::string_view text, size_t end) {
    if (end == 0 || end > text.size()) return 0;
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) return xml_white_space_at(text, end - 1);
    // Walk back to the lead byte of the last character (at most four bytes).
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const size_t len = xml_white_space_at(text, start);
    // The character found must end exactly at end. For the bytes C2 A0, a no-break space, start +
    // 2 matches; for 20 A0 the walk stops at the space, whose length 1 falls short, and the result
    // is 0.
    return start + len == end ? len : 0;
}

std::string_view trim_xml_white_space(std::string_view text) {
    size_t begin = 0;
    while (size_t n = xml_white_space_at(text, begin)) begin += n;
    size_t end = text.size();
    // Text that is all white space has begin at its end already, so the loop does not run and the
    // result is empty.
    while (end > begin) {
        const size_t n = xml_white_space_before(text, end);
        if (!n) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

}  // namespace quorvel
