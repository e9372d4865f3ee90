#pragma once
// Arithmetic on sizes read from files, where 64-bit products can overflow.
#include <cstdint>
#include <limits>

namespace quorvel {

// a * b / d rounded down, exact for every input; a quotient above the 64-bit range saturates.
// d must not be 0.
inline uint64_t mul_div_floor(uint64_t a, uint64_t b, uint64_t d) {
    const unsigned __int128 q = static_cast<unsigned __int128>(a) * b / d;
    return q > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(q);
}

inline uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

inline uint64_t saturating_mul(uint64_t a, uint64_t b) {
    return mul_div_floor(a, b, 1);
}

}  // namespace quorvel
