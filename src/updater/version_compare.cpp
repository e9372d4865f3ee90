/*
 * Decides which of two version strings is newer by turning each into a list of numbers and
 * comparing the first position where they differ. No input is rejected: a part without a readable
 * number counts as 0.
 */
#include "updater/version_compare.h"

#include <algorithm>

namespace quorvel {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

uint64_t parse_version_part(std::string_view part) {
    uint64_t value = 0;
    size_t i = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(part[i] - '0');
        // Tests before multiplying whether value * 10 + digit would pass UINT64_MAX.
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

std::vector<uint64_t> parse_version(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    while (!s.empty() && s.front() == 'v') s.remove_prefix(1);
    std::vector<uint64_t> parts;
    for (;;) {
        const size_t dot = s.find('.');
        // Runs at least once, so an empty string gives {0}, and " v1.2.0 " gives {1, 2, 0}.
        parts.push_back(parse_version_part(s.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        s.remove_prefix(dot + 1);
    }
    return parts;
}

bool compare_versions(std::string_view a, std::string_view b) {
    std::vector<uint64_t> x = parse_version(a);
    std::vector<uint64_t> y = parse_version(b);
    const size_t n = std::max(x.size(), y.size());
    x.resize(n, 0);
    y.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) return x[i] > y[i];
    }
    // Equal versions are not newer: "1.2" is padded to {1, 2, 0} and matches "1.2.0".
    return false;
}

}  // namespace quorvel
