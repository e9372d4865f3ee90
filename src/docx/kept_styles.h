#pragma once
// Style definitions that kept header and footer parts need from the opened package's styles
// part: the saved styles part is generated, and without them those parts change their look.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The w:style elements, ready to stand before the end tag of the generated styles part
// (`generated_styles`), for the style ids that `parts` name (pStyle, rStyle, tblStyle) and the
// generated part lacks, each with its basedOn ancestors. An ancestor that the generated part
// defines under the same id is copied under a new id, and a paragraph style chain ends at a
// copy of the original document defaults, so that the parts keep the properties they had.
// Copies declare the namespaces they use and name no default, link or missing next style.
// Empty when nothing is needed or the styles part cannot be read.
std::string styles_for_kept_parts(std::string_view styles_text, std::string_view generated_styles,
                                  const std::vector<std::string_view>& parts);

}  // namespace quorvel
