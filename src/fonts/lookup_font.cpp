/*
 * Maps a font name found in a document to a registered family for the wanted style. The loaded
 * table is searched for the name itself first; if that fails, keywords in the name pick a
 * substitute family, which is looked up in the same table, and the table's first entry is the last
 * resort.
 */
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

bool is_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The keyword as a whole word of the lower-cased name: "cascadia code" has it, "unicode" does not.
bool contains_word(const std::string& s, std::string_view word) {
    // A hit inside a longer word does not end the search: in "unicode code" the hit at 3 follows a
    // letter and is passed over, and the one at 8 counts.
    for (size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !is_word_char(s[at - 1])) && (end == s.size() || !is_word_char(s[end]))) return true;
    }
    return false;
}

}  // namespace

std::string_view substitute_font_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    // Fixed-width keywords come first, so "Arial Monospaced" gives Courier New, not Arial.
    if (contains_any(lower, {"courier", "mono", "consol"}) || contains_word(lower, "code")) return "Courier New";
    if (contains_any(lower, {"times", "garamond", "book"})) return "Times New Roman";
    // "PT Serif" ends here, while "MS Sans Serif" holds both words and falls through to Calibri.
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
    // Italic Tahoma gives v = 2; that face has no file, so its entry draws upright and the slant
    // is asked for.
    const int v = (bold ? 1 : 0) + (italic ? 2 : 0);
    return FontChoice{entry->faces[v], italic && !entry->has_face[v]};
}

FontChoice lookup_font(std::string_view name, bool bold, bool italic) {
    return lookup_font_in(loaded_font_families(), name, bold, italic);
}

}  // namespace quorvel
