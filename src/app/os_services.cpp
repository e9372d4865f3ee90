#include "app/os_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <SDL.h>

#include "core/utf8.h"

namespace quorvel {

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

namespace {

std::optional<std::filesystem::path> folder_from(const char* primary, const char* xdg, const char* home_suffix) {
    if (std::getenv(primary) != nullptr) {
        auto v = env_text(primary);
        if (!v) return std::nullopt;
        return std::filesystem::path(*v);
    }
    if (const char* x = std::getenv(xdg); x != nullptr && *x != '\0') {
        auto v = env_text(xdg);
        if (!v) return std::nullopt;
        return std::filesystem::path(*v);
    }
    auto home = env_text("HOME");
    if (!home || home->empty()) return std::nullopt;
    return std::filesystem::path(*home) / home_suffix;
}

}  // namespace

std::optional<std::filesystem::path> roaming_data_folder() { return folder_from("APPDATA", "XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> local_data_folder() {
    return folder_from("LOCALAPPDATA", "XDG_STATE_HOME", ".local/state");
}

std::optional<std::filesystem::path> executable_folder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    std::filesystem::path folder = exe.parent_path();
    if (folder.empty()) return std::nullopt;
    return folder;
}

uint16_t user_ui_language_id() {
    constexpr uint16_t kEnglishUs = 0x0409;
    constexpr uint16_t kIndonesian = 0x0421;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string_view v(value);
        std::string_view lang = v.substr(0, v.find_first_of("_.@"));
        return (lang == "id" || lang == "in") ? kIndonesian : kEnglishUs;
    }
    return kEnglishUs;
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void show_message_box(std::string_view caption, std::string_view text) {
    std::string c(caption), t(text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), nullptr) != 0) {
        std::fprintf(stderr, "%s\n%s\n", c.c_str(), t.c_str());
    }
}

}  // namespace quorvel
