#pragma once
// One entry of a menu or popup: a selectable as wide as the menu over text drawn as given (titles
// and paths may hold anything), with the shortcut text at the right end in the weak text colour,
// well apart from the label.
#include <string_view>

namespace quorvel {

// True when the enabled entry was clicked; the caller closes the menu.
bool menu_entry(std::string_view label, std::string_view shortcut, bool enabled);

}  // namespace quorvel
