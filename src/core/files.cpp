/*
 * Reads in binary mode, so no line-end translation alters the bytes; an empty file gives an empty
 * vector, not none.
 */
#include "core/files.h"

#include <fstream>
#include <iterator>

namespace quorvel {

std::optional<std::vector<uint8_t>> read_file_as_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace quorvel
