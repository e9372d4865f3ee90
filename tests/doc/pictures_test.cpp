/*
 * Checks how a picture enters a document: its size on the page, the paragraph it lands in, the
 * undo step it leaves and what a refused file must not touch. Builders at the top write small
 * image files in memory, some cut short or oversized, so that a test can reach a chosen stage:
 * format detection, header check, pixel cap or decoder. Most tests then make a Doc with doc_of,
 * hand the bytes to insert_picture and read the outcome from shape, the caret, the object list and
 * the undo stack. Error texts depend on the interface language, which the fixture resets around
 * each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/language.h"
#include "doc/editing.h"
#include "doc/pictures.h"
#include "doc/undo.h"
#include "doc_helpers.h"
#include "platform/picture_fixtures.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

void put_be32(std::string& s, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) s += static_cast<char>((v >> shift) & 0xFF);
}
// Least significant byte first, as BMP, GIF and "II" TIFF files store numbers. Bits above the low
// 16 are dropped, so callers may pass wider values.
void put_le16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put_le32(std::string& s, uint32_t v) {
    put_le16(s, v & 0xFFFF);
    put_le16(s, v >> 16);
}

// The signature and header chunk of a PNG: enough to tell its size, not to decode it.
std::string png_header(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // The chunk length counts the data alone: 4 bytes of width, 4 of height and the 5 below make
    // 13. The chunk type and the CRC are not included.
    put_be32(s, 13);
    s += "IHDR";
    put_be32(s, w);
    put_be32(s, h);
    // The explicit length keeps the zero bytes; built from the bare literal, the string would stop
    // after two bytes.
    s += std::string("\x08\x02\x00\x00\x00", 5);
    put_be32(s, 0);  // CRC, not checked for the size
    return s;
}

// The headers of a BMP with no pixels behind them.
std::string bmp_header(uint32_t w, uint32_t h) {
    std::string s = "BM";
    put_le32(s, 54);
    put_le32(s, 0);
    put_le32(s, 54);
    put_le32(s, 40);
    put_le32(s, w);
    put_le32(s, h);
    put_le16(s, 1);
    put_le16(s, 24);
    // The fields above come to 30 bytes, and 24 zeros fill the headers up to the 54 announced.
    s.append(24, '\0');
    return s;
}

// A GIF screen of w × h that ends before any frame: its header passes, its decode fails
// before any pixel buffer is made.
std::string gif_without_frame(uint16_t w, uint16_t h) {
    std::string s = "GIF89a";
    put_le16(s, w);
    put_le16(s, h);
    // The length is needed here too: the literal begins with a zero byte and would otherwise give
    // an empty string. Its last byte is the GIF trailer, which ends the file before any image
    // block.
    s += std::string("\x00\x00\x00\x3B", 4);
    return s;
}

// tiny_gif's 3 × 2 frame on a screen of w × h: a large picture that is cheap to decode.
std::string gif_on_screen(uint16_t w, uint16_t h) {
    std::string s = tiny_gif();
    put_le(s, 6, w, 2);
    put_le(s, 8, h, 2);
    return s;
}

// A whole grey TIFF, uncompressed, one strip.
std::string tiff_file(uint16_t w, uint16_t h) {
    std::string s("II\x2A\x00", 4);
    put_le32(s, 8);
    // Pixels start after 8 bytes of file header, 2 for the entry count, 8 entries of 12 bytes and
    // 4 for the next directory's offset: 110. Adding an entry means raising the 8 in 8 * 12 and
    // the count written next, or the strip offset would point at the wrong bytes.
    const uint32_t data_at = 8 + 2 + 8 * 12 + 4;
    put_le16(s, 8);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        put_le16(s, tag);
        put_le16(s, type);
        put_le32(s, 1);
        // The value has a four-byte slot. A type 3 value is 16 bits wide, so it goes first and two
        // zero bytes pad it. An entry is thus 12 bytes either way, which data_at relies on.
        if (type == 3) {
            put_le16(s, value);
            put_le16(s, 0);
        } else {
            put_le32(s, value);
        }
    };
    entry(256, 3, w);
    entry(257, 3, h);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, data_at);
    entry(278, 3, h);
    // Widened before multiplying: two uint16_t operands are promoted to int, which 65535 × 65535
    // would overflow.
    entry(279, 4, uint32_t{w} * h);
    put_le32(s, 0);
    s.append(size_t{w} * h, '\x80');
    return s;
}

// A real w × h PNG of the test pattern.
std::string png_of(int w, int h) { return png_bytes(w, h, pattern(w, h)); }

// Paragraph texts joined by '|', an object paragraph as [index].
std::string shape(const DocContent& d) {
    std::string out;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i) out += '|';
        const Paragraph& p = d.para(i);
        if (p.inline_object) out += '[' + std::to_string(*p.inline_object) + ']';
        out += text_of(p);
    }
    return out;
}

// Anchor and caret are set together, so nothing is selected; a test that wants a selection moves
// doc.caret afterwards.
Doc doc_of(DocContent content, Position caret) {
    Doc doc = make_doc(std::move(content));
    doc.anchor = doc.caret = caret;
    return doc;
}

// The interface language outlives a test. Resetting it on both sides keeps a test that switches
// language and then stops at a failed ASSERT from passing Indonesian on to the next one.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { set_ui_language(Language::English); }
    void TearDown() override { set_ui_language(Language::English); }
};

}  // namespace

TEST_F(PictureTest, SizeAtNinetySixPixelsPerInchWithinTheTextWidth) {
    PageSetup a4;  // margins 1440: text width 9026 twips
    PageSetup narrow;
    narrow.width = 3000;  // margins leave 120 twips: taken as one inch
    PageSetup crossed;
    crossed.left = 9000;  // margins wider than the page
    crossed.right = 9000;
    // At 96 pixels and 914400 units to the inch, a pixel is 9525 units, so 96 × 48 gives 914400 ×
    // 457200. The A4 limit is 9026 twips × 635 = 5731510. A width of 2000 pixels would need
    // 19050000, so it is cut to the limit and the height follows the ratio: 5731510 × 1000 / 2000
    // = 2865755. A width of 592 needs 5638800 and fits.
    struct Case {
        PageSetup page;
        uint32_t w, h;
        PictureExtent expect;
    } cases[] = {
        {a4, 96, 48, {914400, 457200}},
        {a4, 2000, 1000, {5731510, 2865755}},
        {a4, 592, 10, {5638800, 95250}},  // just under the limit: unchanged
        {narrow, 192, 96, {914400, 457200}},
        {crossed, 192, 96, {914400, 457200}},
        {narrow, 96, 96, {914400, 914400}},
        {a4, 10000000, 1, {5731510, 1}},  // a height scaled to nothing stays 1
        {a4, UINT32_MAX, UINT32_MAX, {5731510, 5731510}},
    };
    // In the last case 4294967295 × 9525 is far beyond 32 bits, so the arithmetic has to be wider
    // than its inputs for equal sides to stay equal.
    for (const auto& c : cases) EXPECT_EQ(picture_extent(c.page, c.w, c.h), c.expect) << c.w << "x" << c.h;
}

TEST_F(PictureTest, InsertedObjectRecord) {
    Doc doc = doc_of(new_document(), {0, 0});
    const std::string png = png_of(96, 48);
    ASSERT_TRUE(insert_picture(doc, "logo.png", png));
    ASSERT_EQ(doc.content.objects.size(), 1u);
    const EmbeddedObject& o = *doc.content.objects[0];
    ASSERT_TRUE(o.picture);
    EXPECT_EQ(o.picture->extension, "png");
    EXPECT_EQ(*o.picture->bytes, png);
    EXPECT_EQ(o.cx, 914400u);
    EXPECT_EQ(o.cy, 457200u);
    EXPECT_TRUE(o.text.empty());
    EXPECT_FALSE(o.raw_xml);
    EXPECT_EQ(o.v_align, kAlignInline);
    EXPECT_EQ(o.h_align, 0u);
    EXPECT_EQ(o.h_offset, 0);
    EXPECT_EQ(o.v_offset, 0);
    EXPECT_EQ(o.h_relative, 0u);
    EXPECT_EQ(o.v_relative, 0u);
    EXPECT_EQ(o.owner_doc_id, doc.content.doc_id);
    EXPECT_TRUE(o.run_level);
    EXPECT_EQ(o.kind, ObjectKind::Picture);
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    EXPECT_TRUE(doc.modified());
}

TEST_F(PictureTest, WidePictureIsScaledToTheTextWidth) {
    Doc doc = doc_of(new_document(), {0, 0});
    ASSERT_TRUE(insert_picture(doc, "wide.bmp", bmp_bytes(2000, 1000, pattern(2000, 1000), 24)));
    EXPECT_EQ(doc.content.objects[0]->cx, 5731510u);
    EXPECT_EQ(doc.content.objects[0]->cy, 2865755u);
}

// The picture gets a paragraph of its own. An empty paragraph is taken over, and text is split at
// the caret. At the end of text, or after another object, an empty paragraph follows the picture;
// at the start of text none is put in front of it.
TEST_F(PictureTest, WhereThePictureLands) {
    struct Case {
        const char* name;
        std::vector<ParagraphRef> paragraphs;
        Position caret;
        const char* expect;
        uint64_t caret_paragraph;
    };
    Case cases[] = {
        {"empty paragraph", {make_para("a"), make_para("")}, {1, 0}, "a|[1]", 1},
        {"start of text", {make_para("abc")}, {0, 0}, "[1]|abc", 0},
        {"middle of text", {make_para("abcd")}, {0, 2}, "ab|[1]|cd", 1},
        {"end of text", {make_para("ab")}, {0, 2}, "ab|[1]|", 1},
        {"object paragraph", {make_object_para(0)}, {0, 0}, "[0]|[1]|", 1},
        {"caret past the end", {make_para("ab")}, {7, 9}, "ab|[1]|", 1},
    };
    const std::string png = png_of(10, 10);
    for (auto& c : cases) {
        DocContent content = new_document();
        content.paragraphs = c.paragraphs;
        // A placeholder fills slot 0, so the inserted picture must get index 1 and the object
        // paragraph case has an object to point at.
        content.objects.push_back(std::make_shared<const EmbeddedObject>());  // object 0
        Doc doc = doc_of(std::move(content), c.caret);
        doc.typing_format = CharFormat{};
        ASSERT_TRUE(insert_picture(doc, "p.png", png)) << c.name;
        EXPECT_EQ(shape(doc.content), c.expect) << c.name;
        EXPECT_EQ(doc.caret, (Position{c.caret_paragraph, 0})) << c.name;
        EXPECT_EQ(doc.anchor, doc.caret) << c.name;
        EXPECT_FALSE(doc.typing_format) << c.name;
        EXPECT_EQ(doc.content.objects.size(), 2u) << c.name;
        EXPECT_EQ(doc.undo_stack.size(), 1u) << c.name;
        undo(doc);
        EXPECT_EQ(doc.content.objects.size(), 1u) << c.name;
    }
}

// The paragraph mark takes the format of the character before the caret, or of the first character
// at offset 0. With 'a' bold and 'b' italic, offsets 0 and 1 give bold and offset 2 gives italic.
// List kind and page break are dropped, while list level, alignment and spacing are kept.
TEST_F(PictureTest, NewPictureParagraphTakesFormatsOfItsPlace) {
    CharFormat bold, italic;
    bold.bold = true;
    italic.italic = true;
    auto item = make_para("ab", bold);
    item->formats[1] = italic;
    item->format.list_kind = ListKind::Bullet;
    item->format.list_level = 2;
    item->format.page_break_before = true;
    item->format.alignment = Alignment::Right;
    item->format.space_before = 120;
    struct Case {
        uint64_t offset;
        bool bold, italic;
    } cases[] = {{0, true, false}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        DocContent content = new_document();
        // Paragraphs are held by pointer, so each case gets its own copy; sharing item could let
        // one case change the next.
        content.paragraphs = {std::make_shared<Paragraph>(*item)};
        Doc doc = doc_of(std::move(content), {0, c.offset});
        ASSERT_TRUE(insert_picture(doc, "p.gif", tiny_gif()));
        const Paragraph& pic = doc.content.para(doc.caret.paragraph);
        ASSERT_TRUE(pic.inline_object);
        EXPECT_EQ(pic.mark_format.bold, c.bold) << c.offset;
        EXPECT_EQ(pic.mark_format.italic, c.italic) << c.offset;
        EXPECT_EQ(pic.format.list_kind, ListKind::None);
        EXPECT_EQ(pic.format.list_level, 2u);
        EXPECT_FALSE(pic.format.page_break_before);
        EXPECT_EQ(pic.format.alignment, Alignment::Right);
        EXPECT_EQ(pic.format.space_before, 120u);
        EXPECT_TRUE(pic.chars.empty());
        EXPECT_TRUE(pic.anchored.empty());
        EXPECT_NE(pic.para_id, 0u);
    }
}

TEST_F(PictureTest, PictureInATableCellStaysInTheCell) {
    DocContent content = new_document();
    content.paragraphs = {make_cell_para("left", 3, 0, 0), make_cell_para("right", 3, 0, 1)};
    Doc doc = doc_of(std::move(content), {1, 2});
    ASSERT_TRUE(insert_picture(doc, "p.png", png_of(1, 1)));
    EXPECT_EQ(shape(doc.content), "left|ri|[0]|ght");
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(doc.content.para(i).table_cell);
        EXPECT_EQ(doc.content.para(i).table_cell->column, 1u) << i;
        EXPECT_EQ(doc.content.para(i).table_cell->table_id, 3u) << i;
    }
}

TEST_F(PictureTest, SelectionIsReplacedInTheSameUndoStep) {
    // With the caret moved to 5 below, "llo" is selected. Removing it and inserting the picture
    // must be one step, or a single undo would stop half way at "he world".
    Doc doc = doc_of(doc_with({"hello world"}), {0, 2});
    doc.caret = Position{0, 5};
    ASSERT_TRUE(insert_picture(doc, "p.png", png_of(8, 8)));
    EXPECT_EQ(shape(doc.content), "he|[0]| world");
    EXPECT_EQ(doc.caret, (Position{1, 0}));
    ASSERT_EQ(doc.undo_stack.size(), 1u);
    undo(doc);
    EXPECT_EQ(shape(doc.content), "hello world");
    EXPECT_TRUE(doc.content.objects.empty());
}

// The file name plays no part: "wrong.png" with BMP bytes inside is stored as "bmp", and a name
// without an extension works as well.
TEST_F(PictureTest, ExtensionComesFromTheDetectedFormat) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* extension;
    } cases[] = {
        {"photo.JPG", jpeg_bytes(4, 3, pattern(4, 3)), "jpeg"},
        {"scan.Tif", tiff_file(2, 2), "tiff"},
        {"a.png", png_of(2, 2), "png"},
        {"noextension", png_of(2, 2), "png"},
        {".hidden", bmp_bytes(2, 2, pattern(2, 2)), "bmp"},
        {"..", tiny_gif(), "gif"},
        {"misnamed.txt", jpeg_bytes(4, 3, pattern(4, 3)), "jpeg"},
        {"wrong.png", bmp_bytes(2, 2, pattern(2, 2)), "bmp"},
        {"trailing.", tiff_file(1, 1), "tiff"},
    };
    for (const auto& c : cases) {
        Doc doc = doc_of(new_document(), {0, 0});
        auto done = insert_picture(doc, c.name, c.bytes);
        ASSERT_TRUE(done) << c.name << ": " << done.error().message();
        EXPECT_EQ(doc.content.objects[0]->picture->extension, c.extension) << c.name;
    }
}

// Refusals come from different stages, and the reason shows which. huge.bmp has 100001 × 1000 =
// 100001000 pixels, just over the cap of 100000000. cut.png keeps 20 bytes, which end after the
// width, while bare.png has a full header and fails later for want of data.
TEST_F(PictureTest, FailuresLeaveTheDocumentAlone) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // a piece of the decoder's text
    } cases[] = {
        {"notes.png", "just some text, no picture", "not a picture"},
        {"empty.png", "", "not a picture"},
        {"cut.png", png_header(4, 4).substr(0, 20), "damaged"},
        {"huge.png", png_header(20000, 10000), "too large"},
        {"huge.bmp", bmp_header(100001, 1000), "too large"},
        {"zero.png", png_header(0, 5), "damaged"},
        {"bare.png", png_header(4, 4), "damaged"},  // a sound header and no image data
        {"empty.gif", gif_without_frame(4, 4), "without a frame"},
        {"table.jpg", std::string("\xFF\xD8\xFF\xC4\x00\x16\x01\xFF\x10", 9), "damaged"},  // cut inside its header
        {"frame.jpg", std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x00\x00\x05", 11), "damaged"},  // height 0
    };
    for (const auto& c : cases) {
        Doc doc = doc_of(doc_with({"keep"}), {0, 2});
        const uint64_t revision = doc.content.revision;
        auto done = insert_picture(doc, c.name, c.bytes);
        ASSERT_FALSE(done) << c.name;
        const std::string message = done.error().message();
        // rfind with a start of 0 can match at index 0 alone, so this is a starts-with test.
        EXPECT_EQ(message.rfind(std::string("Could not insert ") + c.name + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(shape(doc.content), "keep");
        EXPECT_TRUE(doc.content.objects.empty());
        EXPECT_EQ(doc.content.revision, revision);
        EXPECT_TRUE(doc.undo_stack.empty());
        EXPECT_EQ(doc.caret, (Position{0, 2}));
    }
}

TEST_F(PictureTest, PixelCapIsInclusive) {
    // The cap is checked on the header before anything is decoded or allocated: exactly
    // 10000 × 10000 goes on to the decoder (and fails there, as this one has no frame), one
    // row more is refused as too large on its header alone.
    Doc doc = doc_of(doc_with({"keep"}), {0, 2});
    auto edge = insert_picture(doc, "edge.gif", gif_without_frame(10000, 10000));
    ASSERT_FALSE(edge);
    EXPECT_NE(edge.error().message().find("without a frame"), std::string::npos) << edge.error().message();
    auto over = insert_picture(doc, "over.png", png_header(10000, 10001));
    ASSERT_FALSE(over);
    EXPECT_NE(over.error().message().find("too large"), std::string::npos) << over.error().message();
    EXPECT_TRUE(doc.content.objects.empty());

    // A large picture that decodes is taken at its own size, far past the side pictures are
    // shown at; a whole 100-megapixel one would take 400 MB to decode in a test.
    ASSERT_TRUE(insert_picture(doc, "wide.gif", gif_on_screen(10000, 250)));
    ASSERT_EQ(doc.content.objects.size(), 1u);
    EXPECT_EQ(doc.content.objects[0]->cx, 5731510u);
    // 250 × 5731510 / 10000 is 143287.75, and the fraction is cut off.
    EXPECT_EQ(doc.content.objects[0]->cy, 143287u);
}

TEST_F(PictureTest, HostilePicturesAreRefusedAndLeaveTheDocumentAlone) {
    for (const char* hex : kHostilePictures) {
        Doc doc = doc_of(doc_with({"keep"}), {0, 2});
        const uint64_t revision = doc.content.revision;
        auto done = insert_picture(doc, "hostile.jpg", from_hex(hex));
        ASSERT_FALSE(done) << hex;
        const std::string message = done.error().message();
        EXPECT_EQ(message.rfind("Could not insert hostile.jpg: ", 0), 0u) << message;
        EXPECT_NE(message.find("damaged"), std::string::npos) << message;
        EXPECT_EQ(shape(doc.content), "keep") << hex;
        EXPECT_TRUE(doc.content.objects.empty()) << hex;
        EXPECT_EQ(doc.content.revision, revision) << hex;
        EXPECT_TRUE(doc.undo_stack.empty()) << hex;
        EXPECT_EQ(doc.caret, (Position{0, 2})) << hex;
    }
}

// The {} in "a{}.png" further down must come through unchanged: the name is put into the message
// as text and must not be read as a placeholder itself.
TEST_F(PictureTest, FailureTextFollowsTheInterfaceLanguage) {
    set_ui_language(Language::Indonesian);
    Doc doc = doc_of(new_document(), {0, 0});
    auto done = insert_picture(doc, "catatan.png", "teks");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message().rfind("Tidak bisa menyisipkan catatan.png: ", 0), 0u) << done.error().message();
    // So does a picture whose data fails to decode.
    auto bare = insert_picture(doc, "kosong.png", png_header(4, 4));
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().message().rfind("Tidak bisa menyisipkan kosong.png: ", 0), 0u) << bare.error().message();
    // A reading failure from the caller takes the same form.
    EXPECT_EQ(picture_insert_error("a{}.png", Error("tidak ada")).message(), "Tidak bisa menyisipkan a{}.png: tidak ada");
    set_ui_language(Language::English);
    EXPECT_EQ(picture_insert_error("a.png", Error("No such file")).message(), "Could not insert a.png: No such file");
}
