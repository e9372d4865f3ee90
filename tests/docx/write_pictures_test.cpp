/*
 * Checks how pictures and other embedded objects become runs of document XML, and what their media
 * parts are called. The run tests build a DocContent, pass an object's index and a
 * DocxWriteContext to write_picture_run, and compare the text it appends. The context is the state
 * shared between calls: it records which objects need a media part and the number each one
 * received, so the order of calls decides the numbers.
 */
#include "docx/write_pictures.h"

#include <gtest/gtest.h>

#include "write_test_helpers.h"

namespace quorvel {
namespace {

using test::add_picture;
using test::contains;

// Picture number 0 appears in both ids (100000 + 0), in the two names and in the relationship id.
// The size is written twice in EMU, 12700 to the point, so 1905000 by 952500 is 150 by 75 points.
const std::string kPictureRun0 =
    R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
    R"(<wp:extent cx="1905000" cy="952500"/><wp:docPr id="100000" name="Gambar 0"/><wp:cNvGraphicFramePr>)"
    R"(<a:graphicFrameLocks xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" noChangeAspect="1"/>)"
    R"(</wp:cNvGraphicFramePr><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
    R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
    R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr>)"
    R"(<pic:cNvPr id="100000" name="quorvel-0.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>)"
    R"(<a:blip r:embed="rIdQuoImg0"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>)"
    R"(<a:off x="0" y="0"/><a:ext cx="1905000" cy="952500"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/>)"
    R"(</a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";

TEST(PicturePartNames, FromIndexAndExtension) {
    const PicturePartNames names = picture_part_names(7, "jpeg");
    EXPECT_EQ(names.part_name, "word/media/quorvel-7.jpeg");
    EXPECT_EQ(names.relationship_id, "rIdQuoImg7");
}

TEST(WritePictureRun, NewPicture) {
    DocContent content = new_document();
    add_picture(content, "png", test::png_bytes());
    DocxWriteContext context;
    std::string out;
    write_picture_run(out, content, 0, context);
    EXPECT_EQ(out, kPictureRun0);
    EXPECT_EQ(context.used_pictures, std::set<uint32_t>{0});
    // Shown twice: the same run, still one used picture.
    std::string again;
    // The output string is new but the context is not, so the number given by the first call has
    // to be reused.
    write_picture_run(again, content, 0, context);
    EXPECT_EQ(again, kPictureRun0);
    EXPECT_EQ(context.used_pictures.size(), 1u);
}

// An object whose owner_doc_id equals the document's doc_id goes out as its raw_xml without
// further escaping, so &amp; stays as it is. The run_level object is wrapped in w:r, the equation
// is not. Neither needs a new media part, even though the drawing carries picture bytes.
TEST(WritePictureRun, KeptMarkupOfTheDocumentsOwnObjects) {
    DocContent content = new_document();
    auto drawing = std::make_shared<EmbeddedObject>();
    drawing->raw_xml = "<w:drawing>&amp;</w:drawing>";
    drawing->run_level = true;
    drawing->owner_doc_id = content.doc_id;
    drawing->picture = PictureData{"png", std::make_shared<const std::string>(test::png_bytes())};
    auto equation = std::make_shared<EmbeddedObject>();
    equation->raw_xml = "<m:oMath/>";
    equation->owner_doc_id = content.doc_id;
    equation->kind = ObjectKind::Equation;
    content.objects = {drawing, equation};

    DocxWriteContext context;
    std::string out;
    write_picture_run(out, content, 0, context);
    EXPECT_EQ(out, "<w:r><w:drawing>&amp;</w:drawing></w:r>");
    out.clear();
    write_picture_run(out, content, 1, context);
    EXPECT_EQ(out, "<m:oMath/>");
    EXPECT_TRUE(context.used_pictures.empty());
}

// Markup owned by another document is not copied. An object with picture data is rebuilt from its
// bytes, cx and cy, while the text box has none and writes nothing.
TEST(WritePictureRun, ObjectsFromAnotherDocument) {
    DocContent content = new_document();
    auto pasted_picture = std::make_shared<EmbeddedObject>();
    pasted_picture->raw_xml = "<w:drawing/>";
    pasted_picture->run_level = true;
    pasted_picture->owner_doc_id = content.doc_id + 1;
    pasted_picture->picture = PictureData{"png", std::make_shared<const std::string>(test::png_bytes())};
    pasted_picture->cx = 1905000;
    pasted_picture->cy = 952500;
    auto pasted_box = std::make_shared<EmbeddedObject>();
    pasted_box->raw_xml = "<w:pict/>";
    pasted_box->owner_doc_id = content.doc_id + 1;
    pasted_box->kind = ObjectKind::TextBox;
    content.objects = {pasted_picture, pasted_box};

    DocxWriteContext context;
    std::string out;
    write_picture_run(out, content, 0, context);
    EXPECT_EQ(out, kPictureRun0);
    out.clear();
    write_picture_run(out, content, 1, context);
    write_picture_run(out, content, 2, context);  // past the list
    EXPECT_EQ(out, "");
    EXPECT_EQ(context.used_pictures, std::set<uint32_t>{0});
}

TEST(MediaExtension, StoredOrFromTheBytes) {
    struct Case {
        const char* stored;
        std::string bytes;
        const char* ext;
    };
    // The rows pin down the order of choice: a usable stored extension, the text after the last
    // dot, the type found in the bytes, and at last bin. For word/media.d/image1 the text after
    // the dot is d/image1, which its slash rules out, and zz is no known picture, so the result is
    // bin.
    const Case cases[] = {
        {"png", test::png_bytes(), "png"},
        {"jpeg", test::png_bytes(), "jpeg"},  // a clean stored extension is kept
        {"emf", "not a picture", "emf"},
        {"x3d", "", "x3d"},
        {"", test::png_bytes(), "png"},
        {"", "????", "bin"},
        {"word/media/image1", test::jpeg_bytes(), "jpeg"},  // a path without '.'
        {"word/media.d/image1", "zz", "bin"},
        {"media/photo.gif", "zz", "gif"},
        {"photo.", test::png_bytes(), "png"},
        {"PNG", test::png_bytes(), "png"},
        {"p&g", test::jpeg_bytes(), "jpeg"},
        {"abcdefghijk", "zz", "bin"},  // 11 long
        {"abcdefghij", "zz", "abcdefghij"},
    };
    for (const Case& c : cases) {
        PictureData picture{c.stored, std::make_shared<const std::string>(c.bytes)};
        EXPECT_EQ(media_extension(picture), c.ext) << c.stored;
    }
    // Null bytes must not be dereferenced; they lead to the last choice.
    EXPECT_EQ(media_extension(PictureData{"", nullptr}), "bin");
}

// A number is free only if both its part name, with this picture's extension, and its relationship
// id are unused. Object 2 is written after object 3 and therefore gets 5, not 4.
TEST(WritePictureRun, NamesAvoidKeptPartsAndRelationships) {
    DocContent content = new_document();
    for (int i = 0; i < 4; ++i) add_picture(content, "png", test::png_bytes());
    DocxWriteContext context;
    context.kept_names = {"word/media/quorvel-1.png", "rIdQuoImg2", "word/media/quorvel-0.jpeg"};
    std::string out;
    write_picture_run(out, content, 0, context);  // only another extension holds 0
    write_picture_run(out, content, 1, context);  // 1 and 2 are taken
    write_picture_run(out, content, 3, context);  // 3 went to object 1
    write_picture_run(out, content, 2, context);
    EXPECT_EQ(context.picture_numbers, (std::map<uint32_t, uint64_t>{{0, 0}, {1, 3}, {3, 4}, {2, 5}}));
    EXPECT_TRUE(contains(out, R"(<wp:docPr id="100003" name="Gambar 3"/>)"));
    EXPECT_TRUE(contains(out, R"(<pic:cNvPr id="100003" name="quorvel-3.png"/>)"));
    EXPECT_TRUE(contains(out, R"(<a:blip r:embed="rIdQuoImg3"/>)"));
    // The closing quote keeps a longer id such as rIdQuoImg10 from matching.
    EXPECT_FALSE(contains(out, "rIdQuoImg1\""));
    EXPECT_FALSE(contains(out, "rIdQuoImg2\""));
}

}  // namespace
}  // namespace quorvel
