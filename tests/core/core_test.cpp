/*
 * Checks the base helpers: results that gather error context, UTF-8 conversion, the UI language
 * switch and Unicode character rules. UTF-8 has two decoders with different contracts: one reads a
 * single sequence and returns 0 on failure, the other reads a whole string and puts U+FFFD in
 * place of bad input. The language test changes a process-wide variable, so it ends by setting
 * English again.
 */
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/language.h"
#include "core/unicode.h"
#include "core/utf8.h"

using namespace quorvel;

TEST(Error, ChainReadsOutermostFirst) {
    Result<int> r = fail("file not found");
    r = with_context(std::move(r), "reading settings");
    r = with_context(std::move(r), "starting");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "starting: reading settings: file not found");
    Result<int> ok = 5;
    // A success passes through with its value, and the context text is not used.
    EXPECT_EQ(*with_context(std::move(ok), "x"), 5);
}

TEST(Utf8, DecodesAndReplacesInvalidBytes) {
    // The number of replacements is part of the contract. C0 cannot start a sequence, so its
    // continuation byte is counted separately, while the encoded surrogate has a proper three-byte
    // shape and is replaced as one.
    struct Case { std::string in; CodePoints out; } cases[] = {
        {"abc", {U'a', U'b', U'c'}},
        {"\xC3\xA9", {0xE9}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xFF", {0xFFFD}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},      // overlong: the lead byte and the stray continuation
        {"\xE2\x82", {0xFFFD}},               // truncated at the end
        {"\xED\xA0\x80", {0xFFFD}},           // surrogate
        {"a\xE2" "b", {U'a', 0xFFFD, U'b'}},  // broken sequence resumes at the next byte
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_code_points(c.in), c.out) << c.in;
    char32_t cp = 0;
    // The result is the number of bytes used, here E2 82 AC from offset 1. A real sequence has at
    // least one byte, so 0 is free to mean failure.
    EXPECT_EQ(decode_utf8_at("a\xE2\x82\xAC", 1, cp), 3u);
    EXPECT_EQ(cp, 0x20ACu);
    EXPECT_EQ(decode_utf8_at("\xE2\x82", 0, cp), 0u);  // truncated
    EXPECT_EQ(decode_utf8_at("\xC0\xAF", 0, cp), 0u);  // overlong
    EXPECT_EQ(decode_utf8_at("x", 1, cp), 0u);          // past the end
    EXPECT_TRUE(is_valid_utf8("h\xC3\xA9llo"));
    EXPECT_FALSE(is_valid_utf8("h\xE9llo"));
    // A surrogate cannot be encoded, so D800 comes out as EF BF BD, which is U+FFFD.
    EXPECT_EQ(code_points_to_utf8(CodePoints{0x1F600, U'x', 0xD800}), "\xF0\x9F\x98\x80x\xEF\xBF\xBD");
}

// Long ASCII stretches are taken several bytes at a time: a sequence at any place around such a
// stretch, valid, cut short or bad, decodes as it does on its own.
TEST(Utf8, SequencesAroundLongAsciiRunsDecodeAsAlone) {
    const std::vector<std::pair<std::string, CodePoints>> pieces{
        {"\xC3\xA9", {0xE9}}, {"\xE2\x82\xAC", {0x20AC}}, {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE9", {0xFFFD}},    {"\xE2\x82", {0xFFFD}},       {"\x80", {0xFFFD}}};
    for (const auto& [piece, decoded] : pieces) {
        // Validity is read off the expected output, so a piece that really encodes U+FFFD must not
        // be added here: it would be taken for a bad one.
        const bool valid = decoded != CodePoints{0xFFFD};
        // Lengths 0 to 17 put the piece at every offset within an eight-byte block and just past
        // two whole blocks.
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{16}}) {
                const std::string text = std::string(before, 'a') + piece + std::string(after, 'b');
                CodePoints expected(before, U'a');
                expected.insert(expected.end(), decoded.begin(), decoded.end());
                expected.insert(expected.end(), after, U'b');
                EXPECT_EQ(utf8_to_code_points(text), expected) << before << " " << after;
                EXPECT_EQ(is_valid_utf8(text), valid) << before << " " << after;
            }
        }
    }
    EXPECT_TRUE(is_valid_utf8(std::string(40, 'x')));
    EXPECT_EQ(utf8_to_code_points(std::string(19, 'x')), CodePoints(19, U'x'));
}

TEST(Language, TrFollowsUiLanguage) {
    set_ui_language(Language::English);
    EXPECT_STREQ(tr("Open", "Buka"), "Open");
    UiLanguage = 1;
    EXPECT_STREQ(tr("Open", "Buka"), "Buka");
    UiLanguage = 2;  // undecided counts as "not English"
    EXPECT_STREQ(tr("Open", "Buka"), "Buka");
    set_ui_language(Language::English);
}

TEST(Unicode, WhiteSpaceAndFullLowerCase) {
    EXPECT_TRUE(is_white_space(U' '));
    EXPECT_TRUE(is_white_space(0x00A0));
    EXPECT_TRUE(is_white_space(0x3000));
    EXPECT_FALSE(is_white_space(U'x'));
    // One code point can become two, so the output may be longer than the input.
    EXPECT_EQ(full_lower(CodePoints{0x0130}), (CodePoints{U'i', 0x0307}));
    EXPECT_EQ(full_lower(CodePoints{0x212A}), (CodePoints{U'k'}));
    EXPECT_EQ(full_lower(CodePoints{0x00DF}), (CodePoints{0x00DF}));
    EXPECT_EQ(full_lower(CodePoints{U'A', 0x00C9}), (CodePoints{U'a', 0x00E9}));
    // The no-break space is two bytes in UTF-8 and is removed whole, while the inner space stays.
    EXPECT_EQ(trim_white_space("\xC2\xA0 hi there\t\n"), "hi there");
}
