/*
 * Checks how a locale name maps to a language id, and which environment variable supplies that
 * name. Both tests run a table of cases through one function, with English as the expected result
 * when nothing points to Indonesian.
 */
#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include "platform/scoped_env.h"

using namespace quorvel;

TEST(UiLanguage, LocaleNamesGiveLanguageIds) {
    struct Case {
        const char* locale;
        uint16_t id;
    };
    // The language part must match as a whole but in any letter case: "ID_id.utf8" is Indonesian,
    // while "ind" falls back to English.
    const Case cases[] = {
        {"id_ID.UTF-8", kLangIdIndonesian}, {"id", kLangIdIndonesian},       {"in_ID", kLangIdIndonesian},
        {"ID_id.utf8", kLangIdIndonesian},  {"id_ID@euro", kLangIdIndonesian}, {"en_US.UTF-8", kLangIdEnglishUs},
        {"ms_MY.UTF-8", kLangIdEnglishUs},  {"C", kLangIdEnglishUs},          {"POSIX", kLangIdEnglishUs},
        {"", kLangIdEnglishUs},             {"ind", kLangIdEnglishUs},        {"de_DE", kLangIdEnglishUs},
    };
    for (const Case& c : cases) EXPECT_EQ(language_id_of_locale(c.locale), c.id) << c.locale;
    // The low ten bits of a language id hold the primary language.
    EXPECT_EQ(kLangIdIndonesian & 0x3FF, kPrimaryLangIndonesian);
}

TEST(UiLanguage, FirstSetVariableDecides) {
    using Env = std::vector<std::pair<const char*, std::optional<std::string>>>;
    struct Case {
        Env env;
        uint16_t id;
    };
    // Every case names all three variables, so the locale of the machine cannot decide. An empty
    // LC_ALL counts as not set.
    const Case cases[] = {
        {{{"LC_ALL", "id_ID.UTF-8"}, {"LC_MESSAGES", "en_US"}, {"LANG", "en_US"}}, kLangIdIndonesian},
        {{{"LC_ALL", "en_GB"}, {"LC_MESSAGES", "id_ID"}, {"LANG", "id_ID"}}, kLangIdEnglishUs},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "id_ID"}, {"LANG", "en_US"}}, kLangIdIndonesian},
        {{{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "in_ID"}}, kLangIdIndonesian},
        {{{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}}, kLangIdEnglishUs},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        for (const auto& [name, value] : c.env) env.set(name, value);
        EXPECT_EQ(user_default_ui_language(), c.id);
    }
}
