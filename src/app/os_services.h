#pragma once
// The few operating-system services that start-up and the fatal report need.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);
// %APPDATA%: APPDATA, else XDG_CONFIG_HOME, else ~/.config. None when the chosen value is not UTF-8.
std::optional<std::filesystem::path> roaming_data_folder();
// %LOCALAPPDATA%: LOCALAPPDATA, else XDG_STATE_HOME, else ~/.local/state.
std::optional<std::filesystem::path> local_data_folder();
// The folder of the running executable.
std::optional<std::filesystem::path> executable_folder();
// A Windows language id standing for the user's interface language: Indonesian (0x0421) when
// LC_ALL, LC_MESSAGES or LANG (the first one set) names "id" or "in", else English (0x0409).
uint16_t user_ui_language_id();
// The whole content of a regular file (links followed); none when missing, not a regular file or unreadable.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);
// A modal error box captioned caption; the text goes to the error stream when no box can show.
void show_message_box(std::string_view caption, std::string_view text);

}  // namespace quorvel
