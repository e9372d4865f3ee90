#include "core/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace quorvel {

bool is_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }

bool is_alphanumeric(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void append_full_lower(CodePoints& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        return;
    }
    UChar src[2];
    int32_t src_len = 0;
    UBool err = false;
    U16_APPEND(src, src_len, 2, static_cast<UChar32>(cp), err);
    if (err) {
        out.push_back(cp);
        return;
    }
    UChar dest[16];
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: full mappings without language-specific rules.
    const int32_t n = u_strToLower(dest, 16, src, src_len, "", &status);
    if (U_FAILURE(status) || n <= 0) {
        out.push_back(cp);
        return;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(dest, i, n, c);
        out.push_back(static_cast<char32_t>(c));
    }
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
    if (b == 0 && e == cps.size() && is_valid_utf8(utf8)) return std::string(utf8);
    return code_points_to_utf8(cps.data() + b, e - b);
}

}  // namespace quorvel
