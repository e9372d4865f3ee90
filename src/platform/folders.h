#pragma once
// The user's folders, in the roles the Windows names give them, and the program's path.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/error.h"

namespace quorvel {

struct Folders {
    // %APPDATA%: APPDATA when set, else XDG_CONFIG_HOME, else ~/.config.
    std::optional<std::filesystem::path> app_data;
    // %LOCALAPPDATA%: LOCALAPPDATA when set, else XDG_STATE_HOME, else ~/.local/state.
    std::optional<std::filesystem::path> local_app_data;
    // %TEMP%: TMPDIR when set, else /tmp.
    std::filesystem::path temp = "/tmp";
};

// Read from the environment now. Empty variables count as unset; relative XDG values
// are ignored, as the XDG rules ask. A folder is none when not even a home is known.
Folders system_folders();

// A folder of our own inside temp, "<name>-<uid>" so that users sharing /tmp do not
// collide, made 0700 when missing. An existing one must be a real folder (not a link)
// owned by this user with no access for others; anything else is refused, so that
// nobody can plant files where we look for them.
Result<std::filesystem::path> private_temp_folder(const std::filesystem::path& temp, std::string_view name);

// The running executable's own path.
Result<std::filesystem::path> executable_path();

}  // namespace quorvel
