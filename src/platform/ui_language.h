#pragma once
// Stand-in for the Windows user-interface language, read from the POSIX locale.
#include <cstdint>
#include <string_view>

namespace quorvel {

// Windows language ids; the primary language is the low 10 bits.
inline constexpr uint16_t kLangIdEnglishUs = 0x0409;
inline constexpr uint16_t kLangIdIndonesian = 0x0421;
inline constexpr uint16_t kPrimaryLangIndonesian = 0x21;

// The language id of a locale name such as "id_ID.UTF-8": Indonesian's for the
// primary language "id" (or its old code "in"), English's for anything else.
uint16_t language_id_of_locale(std::string_view locale);

// The first set one of LC_ALL, LC_MESSAGES and LANG, as language_id_of_locale reads it.
uint16_t user_default_ui_language();

}  // namespace quorvel
