#include <gtest/gtest.h>

#include <string>

#include "xml/attributes.h"

using namespace quorvel;

namespace {

std::string attr(std::string_view attributes, std::string_view name) {
    auto v = xml_attr(attributes, name);
    return v ? "=" + v->str() : "<none>";
}

}  // namespace

TEST(XmlAttr, FindsByLocalName) {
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
    const std::string attrs = " a='plain' b='x&lt;y'";
    auto a = xml_attr(attrs, "a");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->is_owned());
    EXPECT_EQ(a->view().data(), attrs.data() + 4);
    auto b = xml_attr(attrs, "b");
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, "x<y");
}

TEST(IsAttributeList, OnlyTextThatReadsBackAsTheSameAttributes) {
    struct Case {
        const char* text;
        bool list;
    };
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
    EXPECT_FALSE(attr_u64(" cx=\"-1\"", "cx"));
    EXPECT_FALSE(attr_u32(" w:other=\"1\"", "val"));
}

TEST(ParseHexColor, SixHexDigitsAfterHashes) {
    const HexColor expected{0x2F, 0x54, 0x96};
    EXPECT_EQ(parse_hex_color("2F5496"), expected);
    EXPECT_EQ(parse_hex_color("#2F5496"), expected);
    EXPECT_EQ(parse_hex_color("##2f5496"), expected);
    EXPECT_EQ(parse_hex_color(" 2F5496 "), expected);
    EXPECT_EQ(parse_hex_color("+12345"), (HexColor{0x01, 0x23, 0x45}));
    for (const char* bad : {"2F549", "2F54960", "auto", "", "#", "2G5496", "-12345", "++1234", "2F 496"}) {
        EXPECT_FALSE(parse_hex_color(bad)) << bad;
    }
}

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
