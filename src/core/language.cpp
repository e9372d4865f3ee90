/*
 * Defines the language value; while it is undecided, tr gives Indonesian.
 */
#include "core/language.h"

namespace quorvel {

std::atomic<uint8_t> UiLanguage{kLanguageUndecided};

}  // namespace quorvel
