#include "updater/installer_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "core/language.h"
#include "platform/folders.h"
#include "platform/sha256.h"

namespace quorvel {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The system's text alone: the file names stay out of what the window shows.
Error system_error(int code) { return Error(std::strerror(code)); }

// A file descriptor closed when it goes.
struct FileHandle {
    int fd = -1;
    ~FileHandle() { close(); }
    int close() {
        if (fd < 0) return 0;
        const int rc = ::close(fd);
        fd = -1;
        return rc;
    }
};

}  // namespace

std::vector<uint8_t> new_download_buffer() { return std::vector<uint8_t>(kDownloadBufferSize, 0); }

std::string hex_lower(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

std::optional<std::string> parse_installer_checksum(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && is_space(text[start])) ++start;
    size_t end = start;
    while (end < text.size() && !is_space(text[end])) ++end;
    std::string token(text.substr(start, end - start));
    if (token.size() != 64) return std::nullopt;
    for (char& c : token) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return token;
}

std::string installer_file_name(std::string_view address) {
    const size_t slash = address.rfind('/');
    std::string name(slash == std::string_view::npos ? address : address.substr(slash + 1));
    return name.empty() ? "quorvel-installer.exe" : name;
}

Result<std::filesystem::path> download_installer(const HttpsClient& client, const std::string& address,
                                                 const std::filesystem::path& temp_folder, uint64_t max_size) {
    // 1-2. The checksum first: without a valid one nothing is fetched. Its address is the
    // installer's path plus ".sha256", never text pasted after a query or a fragment.
    const std::string context_checksum = tr("fetching the installer checksum", "mengambil checksum pemasang");
    const auto checksum_url = https_url_with_path_suffix(address, ".sha256");
    if (!checksum_url)
        return fail(fmt::format("{}: {}", tr("unknown installer address", "alamat pemasang tidak dikenal"), address));
    auto checksum_body = with_context(client.get(*checksum_url), context_checksum);
    if (!checksum_body) return std::unexpected(checksum_body.error());
    auto checksum_text = read_text(**checksum_body);
    if (!checksum_text) return std::unexpected(checksum_text.error());
    checksum_body->reset();
    const auto expected = parse_installer_checksum(*checksum_text);
    if (!expected) return fail(tr("invalid installer checksum", "checksum pemasang tidak valid"));

    // 3-4. The private download folder, with any missing parent; failures as the system's error.
    const std::string name = installer_file_name(address);
    std::error_code made;
    std::filesystem::create_directories(temp_folder, made);
    if (made) return std::unexpected(system_error(made.value()));
    auto folder = private_temp_folder(temp_folder, "Quorvel");
    if (!folder) return std::unexpected(Error(folder.error().chain.back()));
    const std::filesystem::path target = *folder / name;
    const std::filesystem::path part = *folder / (name + ".part");

    // 5. The installer itself, no longer than the cap or than the server says it is.
    const std::string context_download = tr("downloading the installer", "mengunduh pemasang");
    auto body = with_context(client.get(address), context_download);
    if (!body) return std::unexpected(body.error());
    auto too_long = [&](uint64_t limit) {
        Error error(fmt::format(fmt::runtime(tr("the answer is longer than {} bytes", "jawaban lebih dari {} bita")), limit));
        return std::unexpected(std::move(error.add_context(context_download)));
    };
    uint64_t limit = max_size;
    if (const auto announced = (*body)->announced_size()) {
        if (*announced > max_size) return too_long(max_size);
        limit = *announced;
    }

    // 6. A fresh partial file; an existing one of that name is emptied.
    FileHandle file;
    file.fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file.fd < 0)
        return std::unexpected(system_error(errno));

    // 7. Stream through one buffer into the file and the digest together.
    Sha256 digest;
    std::vector<uint8_t> buffer = new_download_buffer();
    uint64_t received = 0;
    for (;;) {
        auto n = (*body)->read(buffer.data(), buffer.size());
        if (!n) return std::unexpected(n.error());  // the partial file stays; the next try overwrites it
        if (*n == 0) break;
        received += *n;
        if (received > limit) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return too_long(limit);
        }
        digest.update(buffer.data(), *n);
        size_t written = 0;
        while (written < *n) {
            const ssize_t w = ::write(file.fd, buffer.data() + written, *n - written);
            if (w < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(system_error(errno));
            }
            written += static_cast<size_t>(w);
        }
    }
    body->reset();

    // 8-9. Only a matching file goes on.
    if (file.close() != 0) return std::unexpected(system_error(errno));
    const auto sum = digest.finish();
    if (hex_lower(sum) != *expected) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return fail(tr("installer checksum mismatch — download discarded",
                       "checksum pemasang tidak cocok — unduhan dibuang"));
    }

    // 10. The final name, replacing an earlier installer.
    if (::rename(part.c_str(), target.c_str()) != 0) return std::unexpected(system_error(errno));
    return target;
}

}  // namespace quorvel
