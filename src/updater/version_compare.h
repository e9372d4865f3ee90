#pragma once
// Version strings as the update service writes them: numbers between full stops.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

// The number at the start of one part: its leading ASCII digits, 0 when there are none or they
// overflow 64 bits.
uint64_t parse_version_part(std::string_view part);
// Trimmed, leading lower-case "v"s dropped, split at every "."; one number per part.
std::vector<uint64_t> parse_version(std::string_view s);
// True when a is newer than b (missing parts count 0).
bool compare_versions(std::string_view a, std::string_view b);

}  // namespace quorvel
