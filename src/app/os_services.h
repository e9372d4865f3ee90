#pragma once
// Environment and file reading as start-up and the settings need them.
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel {

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);
// The whole content of a regular file (links followed); none when missing, not a regular file or unreadable.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace quorvel
