#include "fonts/lookup_font.h"

#include <string>

#include "core/ascii.h"

namespace quorvel {

namespace {

bool contains_any(const std::string& s, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (s.find(w) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string_view substitute_font_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    if (contains_any(lower, {"courier", "mono", "consol", "code"})) return "Courier New";
    if (contains_any(lower, {"times", "garamond", "book"})) return "Times New Roman";
    if (lower.find("serif") != std::string::npos && lower.find("sans") == std::string::npos) return "Times New Roman";
    if (contains_any(lower, {"cambria", "georgia", "palatino"})) return "Cambria";
    if (contains_any(lower, {"arial", "helvetica", "liberation sans"})) return "Arial";
    return "Calibri";
}

FontChoice lookup_font_in(std::span<const LoadedFontFamily> table, std::string_view name, bool bold, bool italic) {
    if (table.empty()) return FontChoice{FontFamily::proportional(), italic};
    const LoadedFontFamily* entry = nullptr;
    for (const LoadedFontFamily& f : table) {
        if (ascii_iequal(f.name, name)) {
            entry = &f;
            break;
        }
    }
    if (!entry) {
        const std::string_view substitute = substitute_font_name(name);
        entry = &table.front();
        for (const LoadedFontFamily& f : table) {
            if (f.name == substitute) {
                entry = &f;
                break;
            }
        }
    }
    const int v = (bold ? 1 : 0) + (italic ? 2 : 0);
    return FontChoice{entry->faces[v], italic && !entry->has_face[v]};
}

FontChoice lookup_font(std::string_view name, bool bold, bool italic) {
    return lookup_font_in(loaded_font_families(), name, bold, italic);
}

}  // namespace quorvel
