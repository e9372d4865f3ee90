#pragma once
// Header and footer bodies named by the main part's last section, for display.
#include <cstdint>
#include <memory>
#include <vector>

#include "doc/document.h"
#include "docx/package_extras.h"
#include "docx/parts.h"
#include "docx/styles.h"

namespace quorvel {

struct HeaderFooterInputs {
    const std::vector<HeaderFooterRef>& refs;
    const PartContext& main_part;
    const StyleSheet& styles;
    const NumberingDefs& numbering;
    const ThemeFonts& theme;
    PageSetup page_setup;
    uint32_t header_distance = 708;
    uint32_t footer_distance = 708;
    bool title_page = false;
    bool even_odd = false;
};

// Slot of a reference kind: 2 for "even", 1 for "first", 0 for anything else.
size_t header_footer_slot(std::string_view kind);

// The bodies that could be read, or null when none could; failing parts are passed over.
std::shared_ptr<const HeaderFooters> read_header_footers(const HeaderFooterInputs& in);

}  // namespace quorvel
