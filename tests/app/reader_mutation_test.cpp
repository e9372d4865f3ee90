// Damaged text files and settings files, mutated at random from small valid seeds: the readers
// must give a document or a default, never crash, and what they give must survive writing and
// reading back.
#include <gtest/gtest.h>

#include <chrono>

#include "app/language_decision.h"
#include "app/open_file.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "app_test_helpers.h"
#include "mutate.h"

namespace quorvel {
namespace {

using namespace quorvel::test;
namespace fs = std::filesystem;

std::vector<std::u32string> paragraph_texts(const DocContent& content) {
    std::vector<std::u32string> out;
    for (size_t i = 0; i < content.size(); ++i) {
        const Paragraph& p = content.para(i);
        out.emplace_back(p.chars.begin(), p.chars.end());
    }
    return out;
}

TEST(PlainTextMutation, MutatedTextImportsAndSurvivesExport) {
    using namespace std::string_literals;
    const std::vector<std::string> seeds = {
        "Hello\r\nworld\n",
        "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\tline\r\n",
        "\xFF\xFE" "a\0\r\0\n\0=\xD8\0\xDE"s,  // UTF-16 little-endian with a surrogate pair
        "\xFE\xFF\0b\0\r\0\n\xD8=\xDE\0"s,     // and big-endian
        "caf\xE9 latin\r\n",
        "",
        "\r\n\r\n\r",
    };
    const std::vector<std::string> tokens = {
        "\r\n", "\r", "\n", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xD8\x3D\xDE\x00"s, "\x3D\xD8"s,
        "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC3", "\t", "\0"s, "\xEE\x80\x80", "\xF4\x90\x80\x80",
    };
    Rng rng(1226);
    for (size_t s = 0; s < seeds.size(); ++s) {
        for (int round = 0; round < 300; ++round) {
            const std::string bytes = mutated(seeds[s], rng, tokens);
            const std::string label = "seed " + std::to_string(s) + " round " + std::to_string(round);
            const DocContent content = import_plain_text(bytes);
            ASSERT_GE(content.size(), 1u) << label;
            for (size_t i = 0; i < content.size(); ++i) {
                const Paragraph& p = content.para(i);
                ASSERT_EQ(p.chars.size(), p.formats.size()) << label;
                for (char32_t c : p.chars) {
                    ASSERT_NE(c, U'\n') << label;
                    ASSERT_TRUE(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) << label << " U+" << std::hex << uint32_t(c);
                }
            }
            // Saved as text and opened again: the same paragraphs and one empty line after them.
            auto texts = paragraph_texts(content);
            texts.emplace_back();
            ASSERT_EQ(paragraph_texts(import_plain_text(export_plain_text(content))), texts) << label;
        }
    }
}

const std::vector<std::string>& json_tokens() {
    static const std::vector<std::string> t = {
        "{", "}", "[", "]", ",", ":", "\"", "\\", "\\u0000", "\\uD800", "\\uDC00\\uD800", "\"author\":", "\"language\":",
        "\"id\"", "null", "true", "1e999", "-0", "123456789012345678901234567890", "[[[[[[[[", "]]]]]]]]", "{\"a\":{\"b\":",
        "\xEF\xBB\xBF", "\xC3", "\xED\xA0\x80", " \t\r\n", "/*c*/",
    };
    return t;
}

class SettingsMutation : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path settings = dir / "settings.json";
    fs::path recent = dir / "terakhir.json";
    fs::path copy = dir / "copy.json";
};

TEST_F(SettingsMutation, MutatedSettingsParseOrCountAsDamaged) {
    const std::vector<std::string> seeds = {
        "{\n  \"author\": \"Ana\",\n  \"language\": \"id\"\n}",
        R"({"zeta": 12.5, "language": "en", "Zulu": [1, {"b": null, "a": []}], "e": {}, "s": "caf\u00e9 \"q\""})",
        "{}",
        "[1, 2]",
    };
    Rng rng(4108);
    const auto started = std::chrono::steady_clock::now();
    for (size_t s = 0; s < seeds.size(); ++s) {
        for (int round = 0; round < 400; ++round) {
            const std::string text = mutated(seeds[s], rng, json_tokens());
            const std::string label = "seed " + std::to_string(s) + " round " + std::to_string(round) + ": " + text;
            const std::optional<nlohmann::json> object = parse_json_object(text);
            (void)language_from_settings_text(text);
            if (object) {
                // What was read is written so that it reads back the same.
                ASSERT_TRUE(object->is_object()) << label;
                const std::optional<nlohmann::json> again = parse_json_object(format_json(*object));
                ASSERT_TRUE(again) << label;
                EXPECT_EQ(*again, *object) << label;
            }
            // Each file write is synced, so the merge runs on a share of the rounds only.
            if (round % 8 != 0) continue;
            testing::write_file(settings, text);
            merge_setting(settings, "author", "Ana");
            const auto written = testing::read_file(settings);
            ASSERT_TRUE(written) << label;
            const std::optional<nlohmann::json> merged = parse_json_object(*written);
            ASSERT_TRUE(merged) << label;
            EXPECT_EQ(merged->value("author", ""), "Ana") << label;
            if (object) {
                nlohmann::json expected = *object;
                expected["author"] = "Ana";
                EXPECT_EQ(*merged, expected) << label;
            } else {
                EXPECT_EQ(merged->size(), 1u) << label;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 60.0);
}

TEST_F(SettingsMutation, MutatedRecentListsLoadOrGiveNothing) {
    const std::vector<std::string> seeds = {
        "[\n  \"/home/a/report.docx\",\n  \"/tmp/notes.txt\"\n]",
        "[]",
        R"([ "C:\\Users\\a.docx" , "/x/caf\u00e9.docx" ])",
    };
    Rng rng(10);
    for (size_t s = 0; s < seeds.size(); ++s) {
        for (int round = 0; round < 120; ++round) {
            const std::string text = mutated(seeds[s], rng, json_tokens());
            const std::string label = "seed " + std::to_string(s) + " round " + std::to_string(round) + ": " + text;
            testing::write_file(recent, text);
            const std::vector<std::string> paths = load_recent_files_from(recent);
            // A list that loaded is written and loads back unchanged.
            save_recent_files_to(copy, paths);
            EXPECT_EQ(load_recent_files_from(copy), paths) << label;
        }
    }
}

// A valid file nested far deeper than any settings need: reading it must neither recurse nor
// keep it, and writing a setting replaces it (keeping the old text as the backup).
TEST_F(SettingsMutation, DeepNestingCountsAsAFileThatDoesNotParse) {
    constexpr size_t kDepth = 100000;
    const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
    const std::string deep_object = "{\"author\": \"Ana\", \"x\": " + deep + "}";
    EXPECT_FALSE(parse_json_object(deep_object));
    EXPECT_FALSE(language_from_settings_text("{\"language\": \"id\", \"x\": " + deep + "}"));
    testing::write_file(settings, deep_object);
    merge_setting(settings, "language", "id");
    EXPECT_EQ(testing::read_file(settings), "{\n  \"language\": \"id\"\n}");
    EXPECT_EQ(testing::read_file(dir / "settings.json.bak"), deep_object);

    testing::write_file(recent, "[\"/a\", " + deep + "]");
    EXPECT_TRUE(load_recent_files_from(recent).empty());

    // Shallow nesting, and brackets inside strings, are no cause for refusal.
    const std::string shallow = "{\"x\": " + std::string(20, '[') + std::string(20, ']') + ", \"author\": \"" +
                                std::string(1000, '[') + "\"}";
    EXPECT_TRUE(parse_json_object(shallow));
    testing::write_file(recent, "[\"" + std::string(1000, '{') + "\"]");
    EXPECT_EQ(load_recent_files_from(recent), std::vector<std::string>{std::string(1000, '{')});
}

}  // namespace
}  // namespace quorvel
