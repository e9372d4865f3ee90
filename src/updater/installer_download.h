#pragma once
// Fetching an installer next to its published SHA-256 checksum; only a matching file keeps its name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "platform/https_client.h"

namespace quorvel {

inline constexpr size_t kDownloadBufferSize = 65536;

std::vector<uint8_t> new_download_buffer();
// Two lower-case hexadecimal digits per byte.
std::string hex_lower(std::span<const uint8_t> bytes);
// The first white-space-separated token, lowered, when it is exactly 64 hexadecimal digits.
std::optional<std::string> parse_installer_checksum(std::string_view text);
// The address's text after its last "/", or "quorvel-installer.exe" when that is empty.
std::string installer_file_name(std::string_view address);

// Downloads `address` into the private folder "Quorvel" inside temp_folder (through a ".part"
// file) and returns the verified installer's path. An answer longer than max_size bytes, or than
// the size its server announced, fails and leaves no partial file.
Result<std::filesystem::path> download_installer(const HttpsClient& client, const std::string& address,
                                                 const std::filesystem::path& temp_folder, uint64_t max_size);

}  // namespace quorvel
