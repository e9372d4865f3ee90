#pragma once
// Packages in the Strict conformance class: the same markup under other namespace names. The
// writer's generated parts are Transitional, so whatever an opened Strict package keeps for a
// save is turned Transitional too; other programs then read one consistent package.
#include <string>
#include <string_view>

#include "docx/package_extras.h"

namespace quorvel {

// True when the main part's root attributes declare the Strict main namespace.
bool is_strict_root(std::string_view root_attributes);

// The text with each Strict namespace name and relationship type replaced by its Transitional
// one; other text is unchanged.
std::string transitional_names(std::string_view text);

// Root attributes (less the conformance mark), relationship types and the kept XML parts made
// Transitional.
void make_transitional(PackageExtras& extras);

}  // namespace quorvel
