/*
 * Exercises entity decoding, text escaping, white-space trimming and prefix stripping on byte
 * strings, comparing exact output. Decoding and escaping yield a CowText whose view may point into
 * the input, so the tests also pin down when no copy is made. A randomized round trip ties the two
 * together: decoding must undo escaping.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xml/xml_text.h"

using namespace quorvel;

TEST(DecodeXmlEntities, ReferencesAndWhatStaysAsWritten) {
    // Anything that fails to decode stays byte for byte, and scanning resumes right after its
    // ampersand, so "&a&amp;" gives "&a&". 4294967296 is 2^32, which would wrap to 0 in 32 bits
    // and pass as "&#0;". The NUL result needs an explicit length because a plain literal would
    // end there.
    struct Case { std::string in; std::string out; } cases[] = {
        {"a &lt; b", "a < b"},
        {"&gt;&amp;&quot;&apos;", ">&\"'"},
        {"&#65;&#x42;&#X43;&#+68;&#x+45;", "ABCDE"},
        {"&#x-41;", "&#x-41;"},
        {"&#-65;", "&#-65;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#+;", "&#+;"},
        {"&#xD800;", "&#xD800;"},
        {"&#x110000;", "&#x110000;"},
        {"&#4294967296;", "&#4294967296;"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&nbsp;", "&nbsp;"},
        {"&foo;", "&foo;"},
        {"&LT;", "&LT;"},
        {"&;", "&;"},
        {std::string("&#0;"), std::string("\0", 1)},
        {"&amp", "&amp"},
        {"x&", "x&"},
        {"&a&amp;", "&a&"},
        {"&#x00000000041;", "&#x00000000041;"},  // ';' 13 bytes on
        {"&#x000000041;", "A"},                  // ';' 12 bytes on
        {"&abcdefghijk&lt;", "&abcdefghijk<"},
        {"&#x4\xC3\xA9;", "&#x4\xC3\xA9;"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_xml_entities(c.in).view(), c.out) << c.in;
}

TEST(DecodeXmlEntities, ReturnsInputWithoutAmpersand) {
    const std::string text = "plain text <not markup>";
    CowText decoded = decode_xml_entities(text);
    EXPECT_FALSE(decoded.is_owned());
    EXPECT_EQ(decoded.view().data(), text.data());
}

// No time is asserted; quadratic scanning would show only as a very slow run. The lone ';' at the
// end of mixed punishes an unbounded search from each ampersand.
TEST(DecodeXmlEntities, LongRunsOfAmpersandsStayLinear) {
    const std::string run(4 << 20, '&');
    EXPECT_EQ(decode_xml_entities(run).view(), run);
    std::string mixed;
    for (int i = 0; i < 200000; ++i) mixed += "&&&&&&&&&&&&&&&&&&&&x";
    mixed += ";";
    EXPECT_EQ(decode_xml_entities(mixed).view(), mixed);
}

TEST(EscapeXmlText, EscapesMarkupAndDropsControls) {
    EXPECT_EQ(escape_xml_text("a<b & 'c'").view(), "a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(escape_xml_text("\"x\">").view(), "&quot;x&quot;&gt;");
    // The literals are split because a hex escape takes every following hex digit: "\x01b" would
    // be the single byte 0x1B.
    EXPECT_EQ(escape_xml_text("a\x01" "b\x1B" "c").view(), "abc");
    EXPECT_EQ(escape_xml_text(std::string("a\0b", 3)).view(), "ab");
    const std::string kept = "tab\tlf\ncr\r del\x7F \xC3\xA9";
    CowText same = escape_xml_text(kept);
    EXPECT_FALSE(same.is_owned());
    EXPECT_EQ(same.view().data(), kept.data());
}

TEST(EscapeXmlText, DecodingTheEscapedTextGivesItBack) {
    std::mt19937 rng(7);
    // Holds no control that escaping drops, or the round trip would lose bytes. \xC3 and \xA9 are
    // drawn separately, so malformed UTF-8 must survive too.
    const std::string alphabet = "<>&\"';#x1aZ \t\n\r\xC3\xA9";
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const size_t length = rng() % 40;
        for (size_t i = 0; i < length; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
        // Both temporaries last until the full expression ends, which keeps the nested views
        // valid.
        EXPECT_EQ(decode_xml_entities(escape_xml_text(text).view()).view(), text) << text;
    }
}

TEST(XmlWhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_xml_white_space(" \t\xC2\xA0" "a b\xE2\x80\xA8\xE3\x80\x80"), "a b");
    EXPECT_EQ(trim_xml_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // zero-width space is not White_Space
    EXPECT_EQ(trim_xml_white_space("\xA0" "a\xA0"), "\xA0" "a\xA0");           // stray continuation bytes
    EXPECT_EQ(trim_xml_white_space("  "), "");
    EXPECT_EQ(local_name("w:p"), "p");
    EXPECT_EQ(local_name("a:b:c"), "c");
    EXPECT_EQ(local_name("plain"), "plain");
}
