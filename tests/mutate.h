#pragma once
// Seeded random damage for the bounded mutation tests of the readers: the same runs every time,
// so a failure names its seed's round and repeats.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quorvel::test {

using Rng = std::mt19937_64;

inline size_t pick(Rng& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

// One change to s: a flipped byte, an edge value, a deleted, repeated or inserted range, a cut,
// or one of the tokens (pieces of the format that reach its less travelled rules).
inline void mutate(std::string& s, Rng& rng, const std::vector<std::string>& tokens = {}) {
    static constexpr uint8_t kEdgeBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 0x10, 0x20, 0x40, 0xC3, 0xEF};
    const size_t at = pick(rng, s.size() + 1);
    switch (pick(rng, tokens.empty() ? 6 : 8)) {
        case 0:  // flip a byte
            if (!s.empty()) s[pick(rng, s.size())] = static_cast<char>(rng());
            break;
        case 1:  // an edge value
            if (!s.empty()) s[pick(rng, s.size())] = static_cast<char>(kEdgeBytes[pick(rng, std::size(kEdgeBytes))]);
            break;
        case 2:  // delete a range
            s.erase(at, std::min(s.size() - at, pick(rng, 16) + 1));
            break;
        case 3: {  // repeat a range
            const std::string piece = s.substr(at, pick(rng, 32) + 1);
            for (size_t i = pick(rng, 4) + 1; i > 0; --i) s.insert(at, piece);
            break;
        }
        case 4:  // cut off the end
            s.resize(at);
            break;
        case 5:  // random bytes
            for (size_t i = pick(rng, 8) + 1; i > 0; --i) s.insert(at, 1, static_cast<char>(rng()));
            break;
        default:  // a token
            s.insert(at, tokens[pick(rng, tokens.size())]);
            break;
    }
}

// A few changes at once.
inline std::string mutated(std::string s, Rng& rng, const std::vector<std::string>& tokens = {}) {
    for (size_t n = pick(rng, 4) + 1; n > 0; --n) mutate(s, rng, tokens);
    return s;
}

}  // namespace quorvel::test
