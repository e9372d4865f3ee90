#pragma once
// Character properties the shaper asks of every code point, with HarfBuzz's answers for the
// Latin blocks kept in a table.
#include <hb.h>

#include <array>

#include "core/unicode.h"

namespace quorvel::shaping_detail {

// HarfBuzz's answers for the Latin blocks, asked once: the shaper asks them of every code point.
inline constexpr char32_t kQuickProperties = 0x250;

struct QuickProperties {
    std::array<hb_unicode_general_category_t, kQuickProperties> category;
    std::array<hb_script_t, kQuickProperties> script;
};

extern const QuickProperties g_quick;

inline hb_unicode_general_category_t category(char32_t c) {
    if (c < kQuickProperties) return g_quick.category[c];
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
}

inline hb_script_t script_of(char32_t c) {
    if (c < kQuickProperties) return g_quick.script[c];
    return hb_unicode_script(hb_unicode_funcs_get_default(), c);
}

inline bool is_mark(char32_t c) {
    const auto gc = category(c);
    return gc == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || gc == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           gc == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// A row may end after this character. No-break spaces and the line feed (a forced break) are not.
inline bool breaks_after(char32_t c) {
    return c != '\n' && c != 0xA0 && c != 0x2007 && c != 0x202F && is_white_space(c);
}

inline hb_script_t strong_script(char32_t c) {
    const hb_script_t s = script_of(c);
    if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) return HB_SCRIPT_INVALID;
    return s;
}

// Segments of a run shaped separately: words, and each white space character between them.
inline bool splits_words(char32_t c) { return c == U' ' || c == 0xA0 || c == 0x3000; }

}  // namespace quorvel::shaping_detail
