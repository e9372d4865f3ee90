#pragma once
// Finding installed font files through fontconfig.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct FontFileMatch {
    std::string path;
    int index = 0;
    std::vector<std::string> families;  // every family name the file gives itself
    bool bold = false;                  // weight is bold (and not merely heavier than regular)
    bool regular_weight = false;        // weight is regular (book/normal)
    bool italic = false;                // slant is italic or oblique
};

// fontconfig's best match for a family in a weight and slant. fontconfig always answers with
// something; callers decide from the returned family and style whether it is what they asked for.
std::optional<FontFileMatch> match_font_file(std::string_view family, bool bold, bool italic);

// True when `family` equals one of the match's family names, ASCII case ignored.
bool match_has_family(const FontFileMatch& match, std::string_view family);

}  // namespace quorvel
