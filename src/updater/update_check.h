#pragma once
// One update check: ask for the latest release, read the notes, and offer, download or notify.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/error.h"
#include "updater/update_messages.h"
#include "updater/update_settings.h"

namespace quorvel {

// An installer this thread downloaded and verified.
struct PreparedInstaller {
    std::string version;
    std::filesystem::path path;
};

// Kept by the update thread from one check to the next.
struct UpdateCheckState {
    std::optional<PreparedInstaller> prepared;
    bool installed = false;
};

// Asks the window for a frame; safe from any thread.
using RepaintRequest = std::function<void()>;

// Sends its own messages (each followed by a repaint request) and returns the failure that
// the user should hear of as an error.
Result<void> check_for_update(UpdateCheckState& check, bool manual, const Sender<UpdateMessage>& messages,
                              const RepaintRequest& repaint, const UpdateSettings& settings);

// The address lies in the download folder (byte for byte) and holds no "..", no query, no
// fragment, no control character and no percent-encoded dot.
bool is_known_installer_address(std::string_view address, std::string_view download_folder);

}  // namespace quorvel
