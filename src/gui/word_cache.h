#pragma once
// Shaped words, in font units, shared by every size and zoom: a table per thread in front of one
// shared by all threads.
#include <hb.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "gui/font_registry.h"

namespace quorvel::shaping_detail {

struct WordGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;  // code point index within the word
    int32_t x_advance = 0, x_offset = 0, y_offset = 0;  // font units
};

// Valid until the thread's next call.
std::span<const WordGlyph> shaped_word(hb_buffer_t* buf, const FontFace& face, hb_script_t script,
                                       std::u32string_view text);

}  // namespace quorvel::shaping_detail
