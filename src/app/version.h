/*
 * Holds the version text that the up-to-date message shows.
 */
#pragma once

namespace quorvel {
inline constexpr const char* kVersion = "1.2.0";
}
