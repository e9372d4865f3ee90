/*
 * Answers character questions and maps case through ICU, one code point at a time, so no mapping
 * depends on its neighbours. Properties below kLatinEnd come from a table built on first use; case
 * work has its own short path for ASCII. Comparison lowers both sides with the same lower_of that
 * full_lower uses, so characters that compare equal also lower to the same result.
 */
#include "core/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

bool icu_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }

bool icu_alphanumeric(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(c);
    // Other numbers count too, so U+00BD (one half) is alphanumeric though not alphabetic.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Latin code points answer from a table filled from the same properties once, since counts and
// word moves ask for every character of a document.
constexpr char32_t kLatinEnd = 0x250;
constexpr uint8_t kWhiteSpaceBit = 1;
constexpr uint8_t kAlphanumericBit = 2;

const std::array<uint8_t, kLatinEnd>& latin_table() {
    // Initialised once even if several threads ask first together; afterwards it is only read.
    static const std::array<uint8_t, kLatinEnd> table = [] {
        std::array<uint8_t, kLatinEnd> t{};
        for (char32_t cp = 0; cp < kLatinEnd; ++cp)
            t[cp] = static_cast<uint8_t>((icu_white_space(cp) ? kWhiteSpaceBit : 0) |
                                         (icu_alphanumeric(cp) ? kAlphanumericBit : 0));
        return t;
    }();
    return table;
}

}  // namespace

bool is_white_space(char32_t cp) {
    if (cp < kLatinEnd) return (latin_table()[cp] & kWhiteSpaceBit) != 0;
    return icu_white_space(cp);
}

bool is_alphanumeric(char32_t cp) {
    if (cp < kLatinEnd) return (latin_table()[cp] & kAlphanumericBit) != 0;
    return icu_alphanumeric(cp);
}

namespace {

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// The mapping of one code point into a fixed buffer; 0 when ICU cannot map it.
int32_t map_case(CaseMapper mapper, char32_t cp, char32_t (&out)[8]) {
    // Two units hold a surrogate pair; a value above U+10FFFF sets err and counts as unmappable.
    UChar src[2];
    int32_t src_len = 0;
    UBool err = false;
    U16_APPEND(src, src_len, 2, static_cast<UChar32>(cp), err);
    if (err) return 0;
    UChar dest[16];
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: full mappings without language-specific rules.
    const int32_t n = mapper(dest, 16, src, src_len, "", &status);
    // A result too long for dest is a failure status too.
    if (U_FAILURE(status) || n <= 0) return 0;
    int32_t count = 0;
    // The bound of 8 protects out; U16_NEXT moves i by one or two units.
    for (int32_t i = 0; i < n && count < 8;) {
        UChar32 c;
        U16_NEXT(dest, i, n, c);
        out[count++] = static_cast<char32_t>(c);
    }
    return count;
}

int32_t lower_of(char32_t cp, char32_t (&out)[8]) {
    if (cp < 0x80) {
        out[0] = cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
        return 1;
    }
    const int32_t n = map_case(u_strToLower, cp, out);
    // Falls back to the character itself, so callers get at least one code point.
    if (n == 0) {
        out[0] = cp;
        return 1;
    }
    return n;
}

}  // namespace

bool equal_ignoring_case(char32_t a, char32_t b) {
    if (a == b) return true;
    if (a < 0x80 && b < 0x80) {
        auto fold = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        return fold(a) == fold(b);
    }
    char32_t la[8], lb[8];
    const int32_t na = lower_of(a, la);
    const int32_t nb = lower_of(b, lb);
    // Compares whole mappings: U+0130 lowers to two code points and so differs from i, while the
    // Kelvin sign U+212A lowers to k and equals K.
    return na == nb && std::equal(la, la + na, lb);
}

// Both ranges must hold n code points; n = 0 gives true.
bool equal_ignoring_case(const char32_t* a, const char32_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!equal_ignoring_case(a[i], b[i])) return false;
    return true;
}

// The result can be longer than the text: U+00DF becomes SS.
CodePoints full_upper(const CodePoints& text) {
    CodePoints out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(cp >= 'a' && cp <= 'z' ? cp - 32 : cp);
            continue;
        }
        char32_t mapped[8];
        const int32_t n = map_case(u_strToUpper, cp, mapped);
        if (n == 0) out.push_back(cp);
        else out.insert(out.end(), mapped, mapped + n);
    }
    return out;
}

// Capital sigma gives the ordinary small sigma even at a word's end, since ICU sees it alone.
void append_full_lower(CodePoints& out, char32_t cp) {
    char32_t mapped[8];
    const int32_t n = lower_of(cp, mapped);
    out.insert(out.end(), mapped, mapped + n);
}

CodePoints full_lower(const CodePoints& text) {
    CodePoints out;
    out.reserve(text.size());
    for (char32_t cp : text) append_full_lower(out, cp);
    return out;
}

std::string trim_white_space(std::string_view utf8) {
    const CodePoints cps = utf8_to_code_points(utf8);
    size_t b = 0, e = cps.size();
    while (b < e && is_white_space(cps[b])) ++b;
    while (e > b && is_white_space(cps[e - 1])) --e;
    // Valid text with nothing to trim is returned byte for byte; malformed text is rebuilt from
    // its code points even when nothing is trimmed.
    if (b == 0 && e == cps.size() && is_valid_utf8(utf8)) return std::string(utf8);
    return code_points_to_utf8(cps.data() + b, e - b);
}

}  // namespace quorvel
