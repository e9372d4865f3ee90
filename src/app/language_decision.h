#pragma once
// Which interface language the program starts in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/language.h"

namespace quorvel {

// "en"/"english" or "id"/"indonesian", after trimming white space and folding ASCII case.
std::optional<Language> parse_language(std::string_view text);

// The "language" string of a settings.json text; nothing unless the whole text is one JSON object.
std::optional<Language> language_from_settings_text(std::string_view bytes);
// The first recognised "language = value" line of a quorvel.ini text.
std::optional<Language> language_from_ini_text(std::string_view bytes);
// Indonesian when the primary language (low 10 bits) is LANG_INDONESIAN, English otherwise.
Language language_from_ui_language_id(uint16_t language_id);

struct LanguageSources {
    std::optional<std::filesystem::path> settings_file;
    std::optional<std::filesystem::path> ini_file;
    uint16_t ui_language_id = 0x0409;
};

// Asks settings.json, then quorvel.ini, then the system language; the first answer wins.
Language decide_language(const LanguageSources& sources);
// The sources of this process: settings_path(), quorvel.ini beside the executable, the user's language.
Language decide_language();

}  // namespace quorvel
