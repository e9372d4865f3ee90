/*
 * Turns the POSIX locale variables into a Windows language id, either Indonesian or US English.
 */
#include "platform/ui_language.h"

#include <cstdlib>

namespace quorvel {

uint16_t language_id_of_locale(std::string_view locale) {
    // Cuts at the first separator, so "id_ID.UTF-8" gives "id". Without a separator find_first_of
    // returns npos and substr keeps the whole name: "C" stays "C" and ends as English.
    std::string_view primary = locale.substr(0, locale.find_first_of("_.@-"));
    auto is = [&](std::string_view code) {
        if (primary.size() != code.size()) return false;
        for (size_t i = 0; i < code.size(); ++i) {
            char c = primary[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != code[i]) return false;
        }
        return true;
    };
    return is("id") || is("in") ? kLangIdIndonesian : kLangIdEnglishUs;
}

uint16_t user_default_ui_language() {
    // POSIX precedence: the first variable that is set and not empty decides.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return language_id_of_locale(value);
    }
    return kLangIdEnglishUs;
}

}  // namespace quorvel
