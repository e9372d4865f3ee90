/*
 * Tells an installed copy from a portable one, starts the installer with its command line, and
 * remembers a refused version in a small text file. The checks that read the disk answer false
 * when the folder or the marker cannot be read, so such a failure looks like a portable copy or an
 * unblocked version. A refusal is recognised by the text in the error chain, not by a separate
 * code field.
 */
#include "updater/installer_launch.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/utf8.h"
#include "core/ascii.h"
#include "platform/folders.h"

namespace quorvel {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }


}  // namespace

bool has_uninstaller(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return false;
    // A failing increment sets ec and moves the iterator to the end, so a listing that breaks off
    // midway leaves the loop and gives false.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        const std::string raw = it->path().filename().string();
        const std::string name = ascii_lower(code_points_to_utf8(utf8_to_code_points(raw)));
        // "UNINS000.EXE" passes after lowering; "unins000.dat" does not.
        if (name.starts_with("unins") && name.ends_with(".exe")) return true;
    }
    return false;
}

bool is_installed() {
#ifdef _WIN32
    auto exe = executable_path();
    if (!exe || !exe->has_parent_path()) return false;
    return has_uninstaller(exe->parent_path());
#else
    return false;
#endif
}

std::vector<std::string> installer_arguments(Language language) {
    return {"/SILENT",      "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
            "/ALLUSERS",    "/RELAUNCH=1",       std::string("/LANG=") + (language == Language::Indonesian ? "id" : "en")};
}

Result<void> start_installer(ProcessLauncher& launcher, const std::filesystem::path& installer, Language language) {
    return with_context(launcher.start(installer, installer_arguments(language)),
                        tr("starting the installer", "menjalankan pemasang"));
}

bool is_blocked_by_app_control(const Error& error) {
    // The closing parenthesis is part of the search text, so "(os error 45510)" does not match.
    const std::string code = fmt::format("(os error {})", kAppControlRefusal);
    for (const std::string& part : error.chain) {
        if (part.find(code) != std::string::npos) return true;
    }
    return false;
}

std::optional<std::filesystem::path> update_blocked_path() {
    auto local = system_folders().local_app_data;
    if (!local) return std::nullopt;
    return *local / "Quorvel" / "pembaruan-diblokir.txt";
}

bool is_update_blocked(const std::optional<std::filesystem::path>& marker, std::string_view version) {
    if (!marker) return false;
    std::ifstream in(*marker, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    std::string s = text.str();
    if (!is_valid_utf8(s)) return false;
    size_t start = 0, end = s.size();
    while (start < end && is_space(s[start])) ++start;
    while (end > start && is_space(s[end - 1])) --end;
    // Only the marker is trimmed: "1.4.0\r\n" blocks "1.4.0", but "1.4" does not, since text is
    // compared and not version order.
    return std::string_view(s).substr(start, end - start) == version;
}

bool is_update_blocked(std::string_view version) { return is_update_blocked(update_blocked_path(), version); }

void record_blocked_version(const std::optional<std::filesystem::path>& marker, std::string_view version) {
    if (!marker) return;
    std::error_code ec;
    std::filesystem::create_directories(marker->parent_path(), ec);
    // Truncation drops the earlier version, so the marker holds one at a time. If the folder could
    // not be made, the open fails and the write does nothing.
    std::ofstream out(*marker, std::ios::binary | std::ios::trunc);
    out.write(version.data(), static_cast<std::streamsize>(version.size()));
}

}  // namespace quorvel
