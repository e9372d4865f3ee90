#pragma once
// File names, extensions and file identity as the open and save roads use them.
#include <optional>
#include <string>
#include <string_view>

#include "core/ascii.h"

namespace quorvel {

// The last component, ignoring trailing separators and "." components; none for "..", or
// a path with no component.
std::optional<std::string_view> path_file_name(std::string_view path);
// After the name's last full stop, unless that full stop is its first character.
std::optional<std::string_view> path_extension(std::string_view path);
// path_extension, ASCII lower-cased.
std::optional<std::string> lower_extension(std::string_view path);
// The file name without its extension; none when there is no file name.
std::optional<std::string_view> path_stem(std::string_view path);

// The file name for titles and messages, invalid UTF-8 shown as U+FFFD; the whole path when
// it has no file name.
std::string display_file_name(std::string_view path);
// The whole path for messages, invalid UTF-8 shown as U+FFFD.
std::string display_path(std::string_view path);

// Equal paths, or two paths naming the same existing file (through a link, "..", or a
// second hard link).
bool same_file(std::string_view a, std::string_view b);

}  // namespace quorvel
