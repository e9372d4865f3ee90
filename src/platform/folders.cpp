/*
 * Works out the user's configuration, state and temporary folders from the environment, prepares a
 * private temporary folder and finds the running program's path. Each lookup tries its sources in
 * a fixed order and gives none when all of them fail, while the operations on the file system
 * return an error with the system's message and a translated context.
 */
#include "platform/folders.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/language.h"

namespace quorvel {
namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> xdg_path(const char* name) {
    auto value = env_path(name);
    // A relative value is dropped here, so the lookup moves on to the home folder.
    if (value && value->is_absolute()) return value;
    return std::nullopt;
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = env_path("HOME")) return home;
    std::vector<char> buffer(16384);
    // The strings of the entry lie inside buffer, so the path has to be copied out before this
    // function returns.
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with a null found means that the user has no entry, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> first_of(const char* windows_name, const char* xdg_name,
                                              const char* home_relative) {
    if (auto value = env_path(windows_name)) return value;
    if (auto value = xdg_path(xdg_name)) return value;
    // With HOME set to "/home/u", ".config" gives "/home/u/.config". Nothing is created or checked
    // here.
    if (auto home = home_folder()) return *home / home_relative;
    return std::nullopt;
}

std::unexpected<Error> system_error(int code, std::string context) {
    Error error(std::strerror(code));
    error.add_context(std::move(context));
    return std::unexpected(std::move(error));
}

}  // namespace

Folders system_folders() {
    Folders folders;
    folders.app_data = first_of("APPDATA", "XDG_CONFIG_HOME", ".config");
    folders.local_app_data = first_of("LOCALAPPDATA", "XDG_STATE_HOME", ".local/state");
    if (auto tmp = env_path("TMPDIR")) folders.temp = *tmp;
    return folders;
}

Result<std::filesystem::path> private_temp_folder(const std::filesystem::path& temp, std::string_view name) {
    std::filesystem::path folder = temp / fmt::format("{}-{}", name, geteuid());
    std::string shown = folder.string();
    // An existing entry is not an error yet; the checks below decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_error(errno, fmt::format(fmt::runtime(tr("cannot create {}", "tidak bisa membuat {}")), shown));
    // lstat does not follow a link, so a link fails the directory test even when it points to a
    // folder.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        return system_error(errno, fmt::format(fmt::runtime(tr("cannot read {}", "tidak bisa membaca {}")), shown));
    // The mask 077 covers the bits of group and others: mode 0700 leaves 0 and passes, 0750 leaves
    // 050 and is refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0)
        return fail(fmt::format(fmt::runtime(tr("{} is not a private folder of this user",
                                                "{} bukan folder pribadi pengguna ini")),
                                shown));
    return folder;
}

Result<std::filesystem::path> executable_path() {
    std::vector<char> buffer(512);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return system_error(errno, tr("cannot find the program's own path", "tidak bisa menemukan lokasi program"));
        // readlink cuts a long path silently and adds no NUL. A result that fills the buffer may
        // therefore be cut, so 512 bytes are accepted only up to 511, and otherwise the buffer
        // doubles and the call is repeated.
        if (size_t(n) < buffer.size()) return std::filesystem::path(std::string(buffer.data(), size_t(n)));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace quorvel
