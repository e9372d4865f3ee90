/*
 * Asks fontconfig for the nearest installed font and copies the answer into a plain struct, so
 * callers never handle fontconfig objects. One mutex serialises the queries. The caller is
 * expected to check the answer, using match_has_family for the name and the style flags for the
 * rest.
 */
#include "gui/font_files.h"

#include "core/ascii.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace quorvel {

namespace {

std::mutex& fc_mutex() {
    static std::mutex m;
    return m;
}


}  // namespace

std::optional<FontFileMatch> match_font_file(std::string_view family, bool bold, bool italic) {
    std::lock_guard lock(fc_mutex());
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch needs a pattern that has been through both steps: the configured substitution
    // rules, then defaults for properties left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return std::nullopt;

    std::optional<FontFileMatch> out;
    FcChar8* file = nullptr;
    // The strings read here belong to `found`, so they are copied before it is destroyed. A match
    // without a file path gives no result.
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
        FontFileMatch m;
        m.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) m.index = index;
        FcChar8* fam = nullptr;
        // A font may carry several family names, for example in different languages; the loop
        // stops at the first index without one.
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
            m.families.emplace_back(reinterpret_cast<const char*>(fam));
        int weight = 0;
        if (FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch) {
            // Exact comparison: a semibold font leaves both flags false.
            m.bold = weight == FC_WEIGHT_BOLD;
            m.regular_weight = weight == FC_WEIGHT_REGULAR || weight == FC_WEIGHT_BOOK;
        }
        int slant = 0;
        if (FcPatternGetInteger(found, FC_SLANT, 0, &slant) == FcResultMatch)
            m.italic = slant == FC_SLANT_ITALIC || slant == FC_SLANT_OBLIQUE;
        out = std::move(m);
    }
    FcPatternDestroy(found);
    return out;
}

bool match_has_family(const FontFileMatch& match, std::string_view family) {
    for (const auto& f : match.families)
        if (ascii_iequal(f, family)) return true;
    return false;
}

}  // namespace quorvel
