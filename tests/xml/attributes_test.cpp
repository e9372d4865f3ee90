/*
 * Pins down how attribute text from an XML start tag is read: lookup by local name, the strict
 * check for a well-formed list, and the typed readers for numbers, lengths, colours and on/off
 * values. The typed readers take the same raw text and a name, apart from parse_hex_color, which
 * takes a bare value, and read_on_off, which looks at val by itself. Bad input gives an empty
 * result instead of an error, except in read_on_off, where it counts as on. Most tests are tables,
 * and each failure prints the input that caused it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "xml/attributes.h"

using namespace quorvel;

namespace {

// The equals sign in front keeps an empty value, shown as "=", apart from a missing attribute.
std::string attr(std::string_view attributes, std::string_view name) {
    auto v = xml_attr(attributes, name);
    return v ? "=" + v->str() : "<none>";
}

}  // namespace

TEST(XmlAttr, FindsByLocalName) {
    // Names compare by the part after the prefix and with case, so asking for r:id finds nothing.
    // The first match wins when two prefixes share a local name. An unquoted value ends the
    // search, which is why b is not found after a=1. A stray x hides val but not w:val, because
    // the colon sets the local name off from what stands before it. A no-break space counts as
    // white space.
    struct Case { const char* attrs; const char* name; const char* expected; } cases[] = {
        {" w:val=\"1\"  w:type = 'page'", "val", "=1"},
        {" w:val=\"1\"  w:type = 'page'", "type", "=page"},
        {" r:id=\"rId5\"", "id", "=rId5"},
        {" r:id=\"rId5\"", "r:id", "<none>"},
        {" a=1 b=\"2\"", "a", "<none>"},
        {" a=1 b=\"2\"", "b", "<none>"},
        {" x w:val=\"3\"", "val", "=3"},
        {" x val=\"3\"", "val", "<none>"},
        {" w:val=\"A&amp;B\"", "val", "=A&B"},
        {" a='x\"y > z' b=\"it's\"", "a", "=x\"y > z"},
        {" a='x\"y > z' b=\"it's\"", "b", "=it's"},
        {" w:val=\"1\" val=\"2\"", "val", "=1"},
        {" w:val=\"\"", "val", "="},
        {" w:val=\"open", "val", "<none>"},
        {" w:val=", "val", "<none>"},
        {"", "val", "<none>"},
        {"\xC2\xA0" "val\xC2\xA0=\xC2\xA0'x'", "val", "=x"},
        {" Val='x'", "val", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(attr(c.attrs, c.name), c.expected) << c.attrs << " / " << c.name;
}

TEST(XmlAttr, ValueIsAViewUnlessDecoded) {
    // Kept in a named string because the result for a points into it and must not outlive it.
    const std::string attrs = " a='plain' b='x&lt;y'";
    auto a = xml_attr(attrs, "a");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->is_owned());
    // The value starts after the space, the name, the equals sign and the quote, so at offset 4.
    // Equal pointers prove that nothing was copied.
    EXPECT_EQ(a->view().data(), attrs.data() + 4);
    // The entity has to be decoded, and the decoded text x<y occurs nowhere in the input to point
    // at.
    auto b = xml_attr(attrs, "b");
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, "x<y");
}

TEST(IsAttributeList, OnlyTextThatReadsBackAsTheSameAttributes) {
    struct Case {
        const char* text;
        bool list;
    };
    // Stricter than xml_attr, which still finds values in damaged text. Every name needs white
    // space before it and a quoted value after it, and a raw < inside a value is refused while >
    // is allowed. Empty or blank text is a list of no attributes.
    const Case cases[] = {
        {"", true},
        {"  ", true},
        {" a=\"1\"", true},
        {" a:b='x\"y' c = \"2\" ", true},
        {"\ta=\"&amp;>\"", true},
        {"a=\"1\"", false},  // no white space before the name
        {" a=\"1\"b=\"2\"", false},
        {" a=1", false},
        {" a=\"1", false},
        {" a", false},
        {" =\"1\"", false},
        {" a\"b=\"1\"", false},
        {" a=\"<\"", false},
        {" a=\"1\" /", false},
        {" a==\"1\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_attribute_list(c.text), c.list) << c.text;
}

TEST(TypedAttributes, ReadWholeDecimalNumbersInRange) {
    EXPECT_EQ(attr_u16(" w:val=\" 42 \"", "val"), 42);
    EXPECT_EQ(attr_u16(" w:val=\"+7\"", "val"), 7);
    // White space around the number and a single plus sign are accepted, but the rest must be
    // decimal digits up to the end. 70000 is refused because it exceeds 65535; it is not cut down
    // to 16 bits.
    for (const char* bad : {"4.5", "-1", "70000", "", "+", "4 2", "0x10", "++1"}) {
        const std::string attrs = std::string(" w:val=\"") + bad + "\"";
        EXPECT_FALSE(attr_u16(attrs, "val")) << bad;
    }
    EXPECT_EQ(attr_u16(" w:val=\"65535\"", "val"), 65535);
    EXPECT_EQ(attr_i32(" w:val=\"-720\"", "val"), -720);
    EXPECT_EQ(attr_i32(" w:val=\"+5\"", "val"), 5);
    EXPECT_EQ(attr_i32(" w:val=\"-2147483648\"", "val"), INT32_MIN);
    EXPECT_FALSE(attr_i32(" w:val=\"2147483648\"", "val"));
    EXPECT_FALSE(attr_i32(" w:val=\"-\"", "val"));
    EXPECT_EQ(attr_u8(" w:val=\"255\"", "val"), 255);
    EXPECT_FALSE(attr_u8(" w:val=\"256\"", "val"));
    EXPECT_EQ(attr_u32(" w:val=\"4294967295\"", "val"), 4294967295u);
    EXPECT_FALSE(attr_u32(" w:val=\"4294967296\"", "val"));
    EXPECT_EQ(attr_u64(" cx=\"18446744073709551615\"", "cx"), UINT64_MAX);
    EXPECT_FALSE(attr_u64(" cx=\"18446744073709551616\"", "cx"));
    // A minus sign is refused, not wrapped round to a huge value as strtoull would do.
    EXPECT_FALSE(attr_u64(" cx=\"-1\"", "cx"));
    // A missing attribute gives the same empty result as a malformed one, so a caller cannot tell
    // them apart.
    EXPECT_FALSE(attr_u32(" w:other=\"1\"", "val"));
}

TEST(MeasureAttributes, UniversalMeasuresRoundToTheNearestUnit) {
    // A point is 20 twips or 2 half points, an inch 72 points and a pica 12. So 8.5in is 612
    // points, which makes 12240 twips and 1224 half points. A bare whole number is already in the
    // reader's own unit and comes back unchanged from both. The last row overflows 32 bits in
    // either unit.
    struct Case { const char* value; std::optional<int64_t> twips; std::optional<int64_t> half_points; } cases[] = {
        {"612", 612, 612},
        {" 612pt ", 12240, 1224},
        {"8.5in", 12240, 1224},
        {"2.54cm", 1440, 144},
        {"25.4mm", 1440, 144},
        {"1pc", 240, 24},
        {"1pi", 240, 24},
        {"10.5pt", 210, 21},
        {"0.03pt", 1, 0},      // 0.6 twips rounds up, 0.06 half points down
        {".5in", 720, 72},
        {"+1pt", 20, 2},
        {"-1pt", -20, -2},
        {"1PT", std::nullopt, std::nullopt},  // units are lower case
        {"1px", std::nullopt, std::nullopt},
        {"1e2pt", std::nullopt, std::nullopt},
        {"1.2.3pt", std::nullopt, std::nullopt},
        {"pt", std::nullopt, std::nullopt},
        {".pt", std::nullopt, std::nullopt},
        {"1 pt", std::nullopt, std::nullopt},
        {"4.5", std::nullopt, std::nullopt},  // a bare fraction has no unit
        {"99999999in", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string attrs = std::string(" w:w=\"") + c.value + "\"";
        const auto twips = attr_twips_i32(attrs, "w");
        const auto half = attr_half_points_i32(attrs, "w");
        // Widened to the table's 64-bit type, so that a missing result and a number can be
        // compared in one step.
        EXPECT_EQ(twips ? std::optional<int64_t>(*twips) : std::nullopt, c.twips) << c.value;
        EXPECT_EQ(half ? std::optional<int64_t>(*half) : std::nullopt, c.half_points) << c.value;
    }
    // Unsigned readers refuse negative lengths and keep their own ranges.
    EXPECT_FALSE(attr_twips_u32(" w:w=\"-1pt\"", "w"));
    EXPECT_EQ(attr_twips_u32(" w:w=\"11in\"", "w"), 15840u);
    // 3276 points are 65520 twips and just fit into 16 bits; 3277 points would be 65540.
    EXPECT_EQ(attr_twips_u16(" w:w=\"3276pt\"", "w"), 65520u);
    EXPECT_FALSE(attr_twips_u16(" w:w=\"3277pt\"", "w"));
    EXPECT_EQ(attr_half_points_u16(" w:val=\"11pt\"", "val"), 22u);
    EXPECT_FALSE(attr_half_points_u16(" w:other=\"11pt\"", "val"));
}

TEST(ParseHexColor, SixHexDigitsAfterHashes) {
    const HexColor expected{0x2F, 0x54, 0x96};
    EXPECT_EQ(parse_hex_color("2F5496"), expected);
    EXPECT_EQ(parse_hex_color("#2F5496"), expected);
    EXPECT_EQ(parse_hex_color("##2f5496"), expected);
    EXPECT_EQ(parse_hex_color(" 2F5496 "), expected);
    // One plus sign is accepted as one of the six characters, and the five digits after it are
    // read as 012345. A minus sign or a second plus is refused below.
    EXPECT_EQ(parse_hex_color("+12345"), (HexColor{0x01, 0x23, 0x45}));
    for (const char* bad : {"2F549", "2F54960", "auto", "", "#", "2G5496", "-12345", "++1234", "2F 496"}) {
        EXPECT_FALSE(parse_hex_color(bad)) << bad;
    }
}

// An absent val means on, as the bare element switches the property on. The four words must match
// exactly: unlike the number readers, this one neither trims nor ignores case, so " 0" and "OFF"
// leave the property on.
TEST(ReadOnOff, OnlyFourWordsTurnAPropertyOff) {
    EXPECT_TRUE(read_on_off(""));
    EXPECT_TRUE(read_on_off(" w:other=\"0\""));
    for (const char* off : {"0", "off", "none", "false"}) {
        EXPECT_FALSE(read_on_off(std::string(" w:val=\"") + off + "\"")) << off;
    }
    for (const char* on : {"1", "on", "true", "", "False", "OFF", " 0", "0 "}) {
        EXPECT_TRUE(read_on_off(std::string(" w:val=\"") + on + "\"")) << on;
    }
}
