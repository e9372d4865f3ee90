#pragma once
// The generated styles, numbering and comments parts.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "doc/document.h"
#include "docx/package_extras.h"

namespace quorvel {

// The style id paragraphs refer to; empty for Normal, which they never name.
std::string_view paragraph_style_id(StyleKind style);

// The same text for every document but for its default language.
std::string write_styles_xml(const DocumentLanguage& language = {});
// Bullets as numId 1; numbered list k as numId k + 1, each restarting at 1.
std::string write_numbering_xml(uint32_t numbered_lists);
// The started comments the map still holds, in ascending id order.
std::string write_comments_xml(const std::map<uint16_t, Comment>& comments, const std::set<uint16_t>& started);

}  // namespace quorvel
