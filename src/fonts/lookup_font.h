#pragma once
// Which registered family draws a document font name, and whether its italic must be slanted.
#include <span>
#include <string_view>

#include "fonts/system_fonts.h"
#include "gui/font_registry.h"

namespace quorvel {

struct FontChoice {
    FontFamily family;
    bool synthetic_italic = false;  // italic asked for, and the face got is upright
};

// Against the process-wide table of loaded families.
FontChoice lookup_font(std::string_view name, bool bold, bool italic);
// Against a given table: an exact name (ASCII case ignored), else a keyword substitute, else the
// table's first family; an empty table gives the default proportional family.
FontChoice lookup_font_in(std::span<const LoadedFontFamily> table, std::string_view name, bool bold, bool italic);

// The substitute family name for a name that matches no loaded family.
std::string_view substitute_font_name(std::string_view name);

}  // namespace quorvel
