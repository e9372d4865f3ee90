#pragma once
#include <string>
#include <string_view>

namespace quorvel {

// Removes NUL characters, which C-string interfaces would take for the end of the text.
inline std::string without_nul(std::string_view text) {
    std::string out(text);
    std::erase(out, '\0');
    return out;
}

}  // namespace quorvel
