/*
 * Checks how the interface language is chosen. decide_language asks the settings file first, then
 * the ini file, and falls back on the system's language id, which always gives an answer. The
 * parsers for the two files return no value for whatever they do not recognise, and that is what
 * passes the question on to the next source. The parsers are tested on plain strings first, then
 * the order of sources with real files in a temporary folder.
 */
#include "app/language_decision.h"

#include <gtest/gtest.h>

#include "app_test_helpers.h"

namespace quorvel {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr auto En = Language::English;
constexpr auto Id = Language::Indonesian;

struct TextCase {
    const char* name;
    std::string text;
    // No value means the text was not recognised, which is different from falling back to English.
    std::optional<Language> expected;
};

TEST(ParseLanguage, TrimsFoldsAsciiCaseAndMatchesFourWords) {
    const TextCase cases[] = {
        {"en", "en", En},
        {"english with capital", "English", En},
        {"id upper with blanks", "  ID  ", Id},
        {"indonesian mixed case", "InDoNeSiAn", Id},
        {"unicode white space", "\u00A0\u3000id\u2029\t", Id},
        {"german", "de", std::nullopt},
        {"empty", "", std::nullopt},
        {"blank inside", "e n", std::nullopt},
        {"non-ascii case is not folded", "\u0130D", std::nullopt},
        {"prefix only", "indo", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_language(c.text), c.expected) << c.name;
}

TEST(LanguageFromSettings, OnlyAStringUnderLanguageInOneObject) {
    // The whole text must be one valid JSON object, so anything after it, a byte-order mark before
    // it or a single invalid UTF-8 byte in another value rejects a language entry that is fine by
    // itself. The key is matched exactly, but the value goes through the same trimming and case
    // folding as above.
    const TextCase cases[] = {
        {"upper ID with blanks", R"({"language": " ID "})", Id},
        {"English", R"({"author": "Ana", "language": "English"})", En},
        {"white space around", " \r\n\t{\"language\":\"id\"}\n ", Id},
        {"unknown code", R"({"language": "de"})", std::nullopt},
        {"number", R"({"language": 1})", std::nullopt},
        {"null", R"({"language": null})", std::nullopt},
        {"nested object", R"({"language": {"code": "id"}})", std::nullopt},
        {"top-level array", R"(["language", "id"])", std::nullopt},
        {"array of object", R"([{"language": "id"}])", std::nullopt},
        {"second value after it", R"({"language": "id"} {})", std::nullopt},
        {"trailing garbage", R"({"language": "id"}x)", std::nullopt},
        {"byte-order mark", "\xEF\xBB\xBF{\"language\": \"id\"}", std::nullopt},
        {"key case matters", R"({"Language": "id"})", std::nullopt},
        {"not UTF-8", "{\"language\": \"id\", \"x\": \"\xE9\"}", std::nullopt},
        {"not JSON", "language=id", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(language_from_settings_text(c.text), c.expected) << c.name;
}

TEST(LanguageFromIni, FirstRecognisedLanguageLineWins) {
    // A line with an unknown value does not end the search: "de" is passed over and the next line
    // gives English. In "language==id" the value is "=id", which matches no word, and quotes are
    // not removed. One byte that is not UTF-8 rejects the whole text, even when the language line
    // itself is fine.
    const TextCase cases[] = {
        {"plain", "language=id", Id},
        {"blanks and CR LF", "  Language   =   id  \r\nother=1\r\n", Id},
        {"key in any case", "LANGUAGE=English\n", En},
        {"unrecognised first, english second", "language=de\nLanguage = english\n", En},
        {"section header is skipped", "[general]\nlanguage=id\n", Id},
        {"comment line is not a key", ";language=id\n", std::nullopt},
        {"blank instead of =", "language id\n", std::nullopt},
        {"shorter key", "lang=id\n", std::nullopt},
        {"two = signs", "language==id\n", std::nullopt},
        {"quoted value", "language=\"id\"\n", std::nullopt},
        {"last line without line end", "x=1\nlanguage=en", En},
        {"lone CR inside the line stays", "language=i\rd\n", std::nullopt},
        {"legacy code page", "nama=Andr\xE9\nlanguage=id\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(language_from_ini_text(c.text), c.expected) << c.name;
}

TEST(LanguageFromUiLanguageId, PrimaryLanguageIndonesianOnly) {
    EXPECT_EQ(language_from_ui_language_id(0x0421), Id);  // Indonesian (Indonesia)
    EXPECT_EQ(language_from_ui_language_id(0x0021), Id);
    EXPECT_EQ(language_from_ui_language_id(0x0409), En);  // English (United States)
    EXPECT_EQ(language_from_ui_language_id(0x043E), En);  // Malay (Malaysia)
    EXPECT_EQ(language_from_ui_language_id(0x0000), En);
    // 0x7C21 & 0x3FF is 0x021, the same primary language as in 0x0421, whose upper bits name the
    // region.
    EXPECT_EQ(language_from_ui_language_id(0x7C21), Id);  // only the low 10 bits count
}

TEST(DecideLanguage, SourcesInOrder) {
    TempDir dir;
    auto settings = dir / "settings.json";
    auto ini = dir / "quorvel.ini";

    LanguageSources none;
    none.settings_file = dir / "missing.json";
    none.ini_file = dir / "missing.ini";
    // An Indonesian id and then a Malay one show that the answer follows the system once both
    // files are missing.
    none.ui_language_id = 0x0421;
    EXPECT_EQ(decide_language(none), Id) << "no files, Indonesian system";
    none.ui_language_id = 0x043E;
    EXPECT_EQ(decide_language(none), En) << "no files, Malay system";

    // The system id is English here, so an Indonesian answer can only come from one of the files.
    LanguageSources both{settings, ini, 0x0409};
    write_file(settings, R"({"language": "id"})");
    write_file(ini, "language=en\n");
    EXPECT_EQ(decide_language(both), Id) << "settings.json wins over quorvel.ini";

    write_file(settings, R"({"language": "de"})");
    EXPECT_EQ(decide_language(both), En) << "unknown code goes on to quorvel.ini";

    write_file(settings, R"(["id"])");
    write_file(ini, "language=id\n");
    EXPECT_EQ(decide_language(both), Id) << "array goes on to quorvel.ini";

    write_file(ini, "language=caf\xE9\n");
    // The settings file still holds the array, so both files fail and the English id is used.
    EXPECT_EQ(decide_language(both), En) << "ini not UTF-8: the system decides";

    // The system id is now Indonesian, so English proves that the ini file was read.
    LanguageSources no_settings{std::nullopt, ini, 0x0421};
    write_file(ini, "language=en\n");
    EXPECT_EQ(decide_language(no_settings), En) << "no settings path: quorvel.ini still read";

    // A folder where a file should be reads as nothing.
    std::filesystem::create_directories(dir / "folder.json");
    LanguageSources folder{dir / "folder.json", std::nullopt, 0x0421};
    EXPECT_EQ(decide_language(folder), Id);
}

}  // namespace
}  // namespace quorvel
