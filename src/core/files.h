#pragma once
// Whole-file reads; failures give none.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quorvel {

std::optional<std::vector<uint8_t>> read_file_as_bytes(const std::filesystem::path& path);

}  // namespace quorvel
