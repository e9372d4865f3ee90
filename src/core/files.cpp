/*
 * Reads whole files into memory and manages temporary files that sit beside a base path. New
 * temporaries are named by adding random letters to the base, and the later sweep finds leftovers
 * by that same prefix, so both must be given the same base. Failures come back as empty results or
 * are passed over, not thrown by this code's own checks.
 */
#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace quorvel {

std::optional<std::vector<uint8_t>> read_file_as_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

namespace {

// n may be at most 16, the size of the byte buffer.
std::string random_letters(size_t n) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[16] = {};
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at got.
    while (got < n) {
        const ssize_t r = ::getrandom(bytes + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    if (got < n) {
        // No random source: the clock, the process and a counter still differ per attempt.
        static unsigned counter = 0;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
        for (size_t i = got; i < n; ++i, x = x * 6364136223846793005ull + 1442695040888963407ull)
            bytes[i] = static_cast<unsigned char>(x >> 56);
    }
    std::string out(n, 'x');
    // The array's size counts its closing NUL, hence the minus one: 62 letters, and byte 200 gives
    // index 14, 'o'.
    for (size_t i = 0; i < n; ++i) out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    return out;
}

std::pair<std::string, std::string> folder_and_name(const std::string& base) {
    const size_t slash = base.rfind('/');
    if (slash == std::string::npos) return {".", base};
    // "/a" must give "/" and "a"; the plain substr would leave the folder empty.
    return {slash == 0 ? "/" : base.substr(0, slash), base.substr(slash + 1)};
}

}  // namespace

std::optional<CreatedTemporary> create_unique_file(const std::string& base, unsigned mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base + random_letters(10);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return CreatedTemporary{fd, std::move(path)};
        // Only a taken name is worth another try.
        if (errno != EEXIST) return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

void remove_stale_files(const std::string& base, std::chrono::seconds age) {
    const auto [folder, prefix] = folder_and_name(base);
    // A base ending in a slash leaves an empty prefix, which would match every name in the folder.
    if (prefix.empty()) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t limit = ::time(nullptr) - static_cast<time_t>(age.count());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        struct stat info {};
        // A link is judged by its own type and time, not its target's.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) continue;  // never a folder
        if (info.st_mtime >= limit) continue;
        (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace quorvel
