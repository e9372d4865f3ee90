#pragma once
// settings.json and terakhir.json in the per-user folder, and the recent-files list.
// Every failure here is silent: the program then works with defaults.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/language.h"

namespace quorvel {

// <roaming data folder>/Quorvel/settings.json; none without that folder.
std::optional<std::filesystem::path> settings_path();
// <roaming data folder>/Quorvel/terakhir.json.
std::optional<std::filesystem::path> recent_files_path();

// The text as one JSON object: valid UTF-8, no byte-order mark, white space around it and nothing else,
// nested no deeper than a small limit.
std::optional<nlohmann::json> parse_json_object(std::string_view bytes);
// Two-space indentation, keys in ascending byte order, no line end after the last bracket.
std::string format_json(const nlohmann::json& value);

// Sets one key of the settings file to a string, keeping every other member. A file that is
// not a JSON object is kept as settings.json.bak before it is replaced.
void merge_setting(const std::filesystem::path& file, const std::string& key, const std::string& value);
void save_author(std::string_view author);
void save_language(Language language);
// The stored "author" string, when settings.json has one.
std::optional<std::string> stored_author();

std::vector<std::string> load_recent_files_from(const std::filesystem::path& file);
// Writes nothing when a path is not valid UTF-8.
void save_recent_files_to(const std::filesystem::path& file, const std::vector<std::string>& paths);
std::vector<std::string> load_recent_files();
void save_recent_files(const std::vector<std::string>& paths);

inline constexpr size_t kMaxRecentFiles = 10;
// Moves path to the front (dropping equal entries), keeps 10, and saves the list.
void add_recent_file(std::vector<std::string>& list, const std::string& path);
// Removes every entry equal to path; writes nothing.
void forget_recent_file(std::vector<std::string>& list, std::string_view path);

enum class PathStyle : uint8_t { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// Component-wise equality without asking the file system: repeated separators, a trailing
// separator and "." components other than a leading one are ignored; ".." is not resolved.
// Posix: "/" is the only separator. Windows: "/" and "\" alike, drive letters in any case.
bool paths_equal(std::string_view a, std::string_view b, PathStyle style = kNativePathStyle);

}  // namespace quorvel
