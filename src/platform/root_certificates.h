#pragma once
// The public root certificates the HTTPS client trusts, built into the program from the
// distribution's public set; the system's certificate store (with any locally added root) is
// never read.
#include <cstddef>
#include <string_view>

namespace quorvel {

// Every root as PEM, one after the other.
std::string_view built_in_root_certificates();
// How many certificates the blob holds.
size_t built_in_root_certificate_count();

}  // namespace quorvel
