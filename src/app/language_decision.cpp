/*
 * Finds the starting language by asking a chain of sources. The text parsers return nothing for
 * malformed input or an unknown value, which decide_language takes as the cue to try the next
 * source; the language id comes last because it gives an answer for any number. Only the overload
 * without arguments looks up the running process's own paths and language.
 */
#include "app/language_decision.h"

#include <string>

#include <nlohmann/json.hpp>

#include "app/os_services.h"
#include "app/settings.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "platform/folders.h"
#include "platform/ui_language.h"

namespace quorvel {

std::optional<Language> parse_language(std::string_view text) {
    std::string t = trim_white_space(text);
    for (char& c : t) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (t == "en" || t == "english") return Language::English;
    if (t == "id" || t == "indonesian") return Language::Indonesian;
    return std::nullopt;
}

std::optional<Language> language_from_settings_text(std::string_view bytes) {
    std::optional<nlohmann::json> object = parse_json_object(bytes);
    if (!object) return std::nullopt;
    auto it = object->find("language");
    // A "language" that is a number or null counts as no answer, and get_ref below needs a string.
    if (it == object->end() || !it->is_string()) return std::nullopt;
    return parse_language(it->get_ref<const std::string&>());
}

std::optional<Language> language_from_ini_text(std::string_view bytes) {
    // One invalid byte rejects the whole text, even if the language line itself is readable.
    if (!is_valid_utf8(bytes)) return std::nullopt;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        bool has_newline = end != std::string_view::npos;
        std::string_view line = bytes.substr(start, has_newline ? end - start : std::string_view::npos);
        start = has_newline ? end + 1 : bytes.size();
        if (has_newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);

        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = trim_white_space(line.substr(0, eq));
        // The length of "language", which also keeps the index in the loop below within the
        // literal. A line such as "; language=en" fails here, its key being 10 bytes long.
        if (key.size() != 8) continue;
        bool matches = true;
        for (size_t i = 0; i < key.size(); ++i) {
            char c = key[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != "language"[i]) matches = false;
        }
        if (!matches) continue;
        // An unknown value does not end the search: "language=fr" followed by "language=id" gives
        // Indonesian.
        if (auto lang = parse_language(line.substr(eq + 1))) return lang;
    }
    return std::nullopt;
}

Language language_from_ui_language_id(uint16_t language_id) {
    // The upper bits hold the regional variant: 0x0421 leaves 0x21, Indonesian, and 0x0409 leaves
    // 0x09, which falls to English.
    return (language_id & 0x3FF) == kPrimaryLangIndonesian ? Language::Indonesian : Language::English;
}

Language decide_language(const LanguageSources& sources) {
    if (sources.settings_file) {
        if (auto text = read_file_bytes(*sources.settings_file)) {
            if (auto lang = language_from_settings_text(*text)) return *lang;
        }
    }
    if (sources.ini_file) {
        if (auto text = read_file_bytes(*sources.ini_file)) {
            if (auto lang = language_from_ini_text(*text)) return *lang;
        }
    }
    return language_from_ui_language_id(sources.ui_language_id);
}

Language decide_language() {
    LanguageSources sources;
    sources.settings_file = settings_path();
    // Without a known executable path ini_file stays empty and that source is skipped.
    if (auto exe = executable_path(); exe && exe->has_parent_path()) sources.ini_file = exe->parent_path() / "quorvel.ini";
    sources.ui_language_id = user_default_ui_language();
    return decide_language(sources);
}

}  // namespace quorvel
