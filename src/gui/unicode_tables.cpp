#include "gui/unicode_tables.h"

namespace quorvel::shaping_detail {

namespace {

QuickProperties quick_properties() {
    QuickProperties t{};
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    for (char32_t c = 0; c < kQuickProperties; ++c) {
        t.category[c] = hb_unicode_general_category(funcs, c);
        t.script[c] = hb_unicode_script(funcs, c);
    }
    return t;
}

}  // namespace

// Made before main, so no look-up pays for a guard.
const QuickProperties g_quick = quick_properties();

}  // namespace quorvel::shaping_detail
