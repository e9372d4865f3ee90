#pragma once
// Whole-file reads; failures give none. Temporary files beside a file that is replaced.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

std::optional<std::vector<uint8_t>> read_file_as_bytes(const std::filesystem::path& path);

struct CreatedTemporary {
    int fd = -1;  // open for writing; the caller closes it
    std::string path;
};
// Creates "<base><random letters>" exclusively (never following a link), trying new names while
// one is taken, so that two writers beside one file never share a temporary file. The mode is
// masked by the umask as open's is. Fails with errno set.
std::optional<CreatedTemporary> create_unique_file(const std::string& base, unsigned mode);

// Removes the files and links of the folder of `base` whose names begin with the file name of
// `base` and that were last changed more than `age` ago: leftovers of killed runs. Newer ones
// may belong to a writer still at work and stay. Failures are ignored.
void remove_stale_files(const std::string& base, std::chrono::seconds age = std::chrono::hours(24));

}  // namespace quorvel
