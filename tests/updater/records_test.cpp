/*
 * Pins how text from the update server is read: version numbers, the release record, the list of
 * release notes and the checksum file, along with the digest and file name helpers. Most tests run
 * a table of inputs through one function and put the input into the failure message. Everything
 * happens in memory, without a server. The version rules come first because filtering the notes
 * depends on them: they decide which entries are kept and in what order.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "platform/sha256.h"
#include "updater/installer_download.h"
#include "updater/release_records.h"
#include "updater/version_compare.h"

namespace quorvel {
namespace {

TEST(Versions, ComparedPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // True means a is newer than b. Missing parts count as 0, so 1.2 equals 1.2.0, and parts
    // compare as numbers, so 1.10 is above 1.9. Only a lower-case v is skipped: V1.3 starts with a
    // part that reads as 0, which puts it below 0.9.
    const Case cases[] = {
        {"1.2", "1.2.0", false},        {"1.2.0", "1.2", false},   {"v1.10", "1.9", true},
        {"1.2.0-beta", "1.2.0", false}, {"2", "1.9.9", true},      {"", "0", false},
        {"abc", "0", false},            {"1.3.0", "1.2.0", true},  {" 1.2.0 ", "1.2.0", false},
        {"vv1.3", "1.2", true},         {"V1.3", "0.9", false},    {"1.2.0.1", "1.2", true},
        {"99999999999999999999.1", "0.1", false},  // a part beyond 64 bits counts 0
        {"1.", "1.0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    // Empty text still gives one part, so the result is not an empty list.
    EXPECT_EQ(parse_version(""), std::vector<uint64_t>{0});
    EXPECT_EQ(parse_version("1.2."), (std::vector<uint64_t>{1, 2, 0}));
    // The largest 64-bit value is kept; it is a larger one that falls back to 0.
    EXPECT_EQ(parse_version("18446744073709551615"), std::vector<uint64_t>{UINT64_MAX});
    // The leading digits count and the rest of the part is ignored.
    EXPECT_EQ(parse_version_part("7rc1"), 7u);
}

TEST(ReleaseRecord, ObjectAndArrayForms) {
    struct Case {
        const char* text;
        const char* version;  // null: an error is expected
        const char* url;      // null: none
        // Empty by default, which find() locates in any message, so the successful rows can leave
        // it out.
        const char* error_has = "";
    };
    // A repeated key is an error for the known keys, even when both values are null. Unknown keys
    // are skipped with whatever they hold, repeats included. The array form needs exactly two
    // values, and a null address means none.
    const Case cases[] = {
        {R"({"versi":"1.3.0","url_pemasang":"https://x/y.exe"})", "1.3.0", "https://x/y.exe"},
        {" \t\r\n{\"versi\":\"1.3.0\",\"lain\":{\"a\":1,\"a\":2}}\n ", "1.3.0", nullptr},
        {R"({"versi":"1.3.0","url_pemasang":null})", "1.3.0", nullptr},
        {R"(["1.4", "https://a/b"])", "1.4", "https://a/b"},
        {R"(["1.4", null])", "1.4", nullptr},
        {R"({"versi":"1.3.0","versi":"1.4.0"})", nullptr, nullptr, "duplicate key \"versi\""},
        {R"({"x":1,"x":2,"url_pemasang":null,"url_pemasang":null,"versi":"1"})", nullptr, nullptr,
         "duplicate key \"url_pemasang\""},
        {R"({"url_pemasang":"https://a"})", nullptr, nullptr, "missing key \"versi\""},
        {R"(["1.4"])", nullptr, nullptr, "Release"},
        {R"("1.4")", nullptr, nullptr, "Release"},
        {R"(42)", nullptr, nullptr, "Release"},
        {R"({"versi":3})", nullptr, nullptr, "versi"},
        {R"({"versi":"1.3"} x)", nullptr, nullptr, "invalid JSON"},
        {R"({"versi":"1.3")", nullptr, nullptr, "invalid JSON"},
        {"", nullptr, nullptr, "invalid JSON"},
        {"\xEF\xBB\xBF{\"versi\":\"1.3\"}", nullptr, nullptr, "byte-order mark"},
    };
    for (const Case& c : cases) {
        auto r = parse_release(c.text);
        if (c.version) {
            ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().message();
            EXPECT_EQ(r->version, c.version);
            EXPECT_EQ(r->installer_url, c.url ? std::optional<std::string>(c.url) : std::nullopt) << c.text;
        } else {
            ASSERT_FALSE(r.has_value()) << c.text;
            EXPECT_NE(r.error().message().find(c.error_has), std::string::npos) << c.text << " -> " << r.error().message();
        }
    }
}

TEST(ReleaseNotes, ListReadAndFiltered) {
    // Object and array entries may be mixed in one list, and extra keys are ignored.
    auto list = parse_notes_list(R"([
        {"versi":"1.1.0","en":["old"],"id":["lama"]},
        {"versi":"1.3.0","en":["a","b"],"id":["x"],"extra":true},
        ["1.2.5",["fix"],[]],
        {"versi":"1.2.0","en":[],"id":[]},
        {"versi":"1.4.0","en":["later"],"id":["nanti"]},
        {"versi":"v1.3","en":["same, second"],"id":[]}
    ])");
    ASSERT_TRUE(list.has_value()) << list.error().message();
    ASSERT_EQ(list->size(), 6u);
    EXPECT_EQ((*list)[2], (Notes{"1.2.5", {"fix"}, {}}));
    // The lower bound is excluded and the upper one included: of six entries 1.1.0, 1.2.0 and
    // 1.4.0 drop out, and the rest come newest first.
    const auto kept = filter_release_notes(*list, "1.2.0", "1.3.0");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].version, "1.3.0");  // equal versions keep their file order
    EXPECT_EQ(kept[1].version, "v1.3");
    EXPECT_EQ(kept[2].version, "1.2.5");
    EXPECT_EQ(clone_notes(kept), kept);
}

TEST(ReleaseNotes, OneBadEntrySpoilsTheFile) {
    const char* bad[] = {
        R"([{"versi":"1.3.0","en":["a"]}])",                    // no "id"
        R"([{"versi":"1.3.0","en":["a"],"id":[1]}])",           // not strings
        R"([{"versi":"1.3.0","en":[],"id":[],"en":[]}])",       // repeated key
        R"([["1.3.0",[]]])",                                    // two values
        R"({"versi":"1.3.0","en":[],"id":[]})",                 // not a list
        R"([{"versi":"1.3.0","en":[],"id":[]}, 5])",
        "\xEF\xBB\xBF[]",
    };
    for (const char* text : bad) EXPECT_FALSE(parse_notes_list(text).has_value()) << text;
    // The first entry is sound and the second repeats "id"; the error has to name that key.
    auto dup = parse_notes_list(R"([{"versi":"1","en":[],"id":[]},{"versi":"2","id":[],"en":[],"id":[]}])");
    ASSERT_FALSE(dup.has_value());
    EXPECT_NE(dup.error().message().find("\"id\""), std::string::npos);
    auto missing = parse_notes_list(R"([{"versi":"1","en":[]}])");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("\"id\""), std::string::npos);
    // The outer list is fine here, but a bare string is no entry, so the error names the expected
    // type.
    auto type = parse_notes_list(R"(["1.3"])");
    ASSERT_FALSE(type.has_value());
    EXPECT_NE(type.error().message().find("Notes"), std::string::npos);
}

TEST(ReleaseRecord, LargeAnswersReadInLinearTimeAndBoundedDepth) {
    // Many small objects under a skipped key: read in one pass, not once per object.
    std::string wide = R"({"versi":"1.3.0","lain":[)";
    for (int i = 0; i < 400'000; ++i) wide += "{},";
    wide += "{}]}";
    const auto started = std::chrono::steady_clock::now();
    auto release = parse_release(wide);
    ASSERT_TRUE(release.has_value()) << release.error().message();
    EXPECT_EQ(release->version, "1.3.0");
    // Takes what follows the opening bracket up to, but not including, the final brace. The result
    // is a well-formed list, so it is refused for its contents and not its syntax.
    auto list = parse_notes_list("[" + std::string(wide.begin() + 1 + wide.find('['), wide.end() - 1));
    EXPECT_FALSE(list.has_value());  // empty objects are no Notes
    // The bound covers both readings of the 400001 objects.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

    // Nesting beyond any record's needs stops the reading before it builds a tree of it.
    const std::string deep(1'000'000, '[');
    auto deep_release = parse_release(deep);
    auto deep_notes = parse_notes_list(deep);
    ASSERT_FALSE(deep_release.has_value());
    ASSERT_FALSE(deep_notes.has_value());
    for (const Error& e : {deep_release.error(), deep_notes.error()})
        EXPECT_NE(e.message().find("nested deeper than 128"), std::string::npos) << e.message();
    // A skipped value may still nest a fair way.
    const std::string nested = R"({"versi":"1.3.0","lain":)" + std::string(120, '[') + std::string(120, ']') + "}";
    EXPECT_TRUE(parse_release(nested).has_value());
}

TEST(InstallerChecksum, FirstTokenOfSixtyFourHexDigits) {
    const std::string digits(64, 'a');
    // Upper-case digits are folded to lower case, the form hex_lower produces, so the two can be
    // compared as text.
    EXPECT_EQ(parse_installer_checksum(std::string(64, 'A')), digits);
    // Only the first token counts, so the file name that checksum tools write after it does no
    // harm.
    EXPECT_EQ(parse_installer_checksum("\n " + digits + "  setup-1.3.0.exe\n"), digits);
    EXPECT_FALSE(parse_installer_checksum(""));
    EXPECT_FALSE(parse_installer_checksum("   \n"));
    EXPECT_FALSE(parse_installer_checksum(std::string(63, 'a')));
    // A digit too many is refused, not cut off.
    EXPECT_FALSE(parse_installer_checksum(std::string(65, 'a')));
    EXPECT_FALSE(parse_installer_checksum(std::string(63, 'a') + "g"));
}

TEST(InstallerChecksum, FileNamesAndDigestText) {
    EXPECT_EQ(installer_file_name("https://h/apps/office/quorvel/windows/setup-1.3.0.exe"), "setup-1.3.0.exe");
    // Nothing follows the last slash, so a fixed name takes its place.
    EXPECT_EQ(installer_file_name("https://h/apps/office/quorvel/windows/"), "quorvel-installer.exe");
    EXPECT_EQ(new_download_buffer(), std::vector<uint8_t>(65536, 0));
    Sha256 sha;
    // Fed in two pieces, the digest must equal the well-known one of "abc" in a single piece.
    sha.update(reinterpret_cast<const uint8_t*>("ab"), 2);
    sha.update(reinterpret_cast<const uint8_t*>("c"), 1);
    EXPECT_EQ(hex_lower(sha.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Small bytes keep their leading zero: 0x0F gives "0f", so four bytes always give eight
    // characters.
    const uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
    EXPECT_EQ(hex_lower(bytes), "000fa0ff");
}

}  // namespace
}  // namespace quorvel
