/*
 * Converts between UTF-8 bytes and code points, replacing malformed input instead of failing.
 * decode_one alone judges a multi-byte sequence, and its callers differ in how they use the
 * verdict: append_code_points keeps the U+FFFD it yields, decode_utf8_at returns 0, and
 * is_valid_utf8 stops. The two whole-buffer scans let ascii_run_end pass over plain ASCII first.
 * All encoding goes through append_utf8.
 */
#include "core/utf8.h"

#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

// Decodes one sequence at bytes[i]; returns its length (at least 1) and sets ok.
size_t decode_one(std::string_view s, size_t i, char32_t& cp, bool& ok) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    ok = false;
    cp = 0xFFFD;
    if (b0 < 0x80) {
        cp = b0;
        ok = true;
        return 1;
    }
    if (b0 == 0xC0 || b0 == 0xC1 || b0 > 0xF4) return 1;  // never valid lead bytes
    size_t need;
    char32_t value;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        need = 1, value = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        need = 2, value = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        need = 3, value = b0 & 0x07, min = 0x10000;
    } else {
        return 1;
    }
    // On a bad byte or the end of input, j counts the bytes accepted so far, and the offending
    // byte is left for the next call. E2 82 41 gives one U+FFFD for the first two bytes, then 41
    // decodes as A.
    size_t j = 1;
    for (; j <= need; ++j) {
        if (i + j >= s.size()) return j;
        const auto b = static_cast<unsigned char>(s[i + j]);
        if ((b & 0xC0) != 0x80) return j;
        value = (value << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 carries the value 0, below the 0x800 that three bytes
    // must reach. All bytes of the sequence are then skipped as one error.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return j;
    cp = value;
    ok = true;
    return j;
}

// Where the run of ASCII bytes from i ends, eight bytes at a time.
size_t ascii_run_end(std::string_view s, size_t i) {
    while (i + 8 <= s.size()) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        // Some byte of this word has its top bit set. The byte loop below finds which one, so byte
        // order does not matter here.
        if ((word & 0x8080808080808080ull) != 0) break;
        i += 8;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace

CodePoints utf8_to_code_points(std::string_view bytes) {
    CodePoints out;
    // Each code point uses up at least one byte, so this is enough for the whole result.
    out.reserve(bytes.size());
    append_code_points(bytes, out);
    return out;
}

void append_code_points(std::string_view bytes, CodePoints& out) {
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t ascii_end = ascii_run_end(bytes, i);
        for (; i < ascii_end; ++i) out.push_back(static_cast<unsigned char>(bytes[i]));
        if (i == bytes.size()) break;
        char32_t cp;
        bool ok;
        i += decode_one(bytes, i, cp, ok);
        out.push_back(cp);
    }
}

size_t decode_utf8_at(std::string_view text, size_t pos, char32_t& cp) {
    if (pos >= text.size()) return 0;
    bool ok;
    char32_t value;
    const size_t n = decode_one(text, pos, value, ok);
    if (!ok) return 0;
    // cp is written only on success; after a 0 the caller's value is unchanged.
    cp = value;
    return n;
}

bool is_valid_utf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        i = ascii_run_end(bytes, i);
        if (i == bytes.size()) break;
        char32_t cp;
        bool ok;
        i += decode_one(bytes, i, cp, ok);
        if (!ok) return false;
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    // Must come before the length is chosen: the replacement then takes the three-byte branch and
    // is written as EF BF BD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string code_points_to_utf8(const char32_t* data, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) append_utf8(out, data[i]);
    return out;
}

}  // namespace quorvel
