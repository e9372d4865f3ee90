/*
 * Joins an error's chain into one text; an empty chain gives an empty string.
 */
#include "core/error.h"

namespace quorvel {

std::string Error::message() const {
    std::string out;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i) out += ": ";
        out += chain[i];
    }
    return out;
}

}  // namespace quorvel
