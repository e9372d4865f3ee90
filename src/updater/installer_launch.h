#pragma once
// The updater's contact with the local system: installed or portable, the installer's command
// line, and the marker of a version whose installer application control refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/language.h"
#include "platform/process.h"

namespace quorvel {

// The Windows code of an application-control refusal (ERROR_SYSTEM_INTEGRITY_POLICY_VIOLATION).
inline constexpr int kAppControlRefusal = 4551;

// True when the folder holds an entry (file or folder) named "unins*.exe", in any letter case.
bool has_uninstaller(const std::filesystem::path& folder);
// Whether this copy updates itself through the installer. Only a Windows copy with its
// uninstaller beside it does; this build cannot run the Windows installer, so it is portable.
bool is_installed();

// "/SILENT" ... "/RELAUNCH=1", "/LANG=id" or "/LANG=en".
std::vector<std::string> installer_arguments(Language language);
// Starts the installer without waiting; a failure carries the context "starting the installer".
Result<void> start_installer(ProcessLauncher& launcher, const std::filesystem::path& installer, Language language);
// Some error of the chain is the system's refusal with code 4551, written "(os error 4551)".
bool is_blocked_by_app_control(const Error& error);

// %LOCALAPPDATA%/Quorvel/pembaruan-diblokir.txt; none without a local data folder.
std::optional<std::filesystem::path> update_blocked_path();
// The marker's text, trimmed, equals the version byte for byte.
bool is_update_blocked(const std::optional<std::filesystem::path>& marker, std::string_view version);
bool is_update_blocked(std::string_view version);
// Writes the version as the marker's whole content; failures are ignored.
void record_blocked_version(const std::optional<std::filesystem::path>& marker, std::string_view version);

}  // namespace quorvel
