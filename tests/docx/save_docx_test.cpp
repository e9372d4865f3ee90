/*
 * Saves small documents with save_docx and checks the package that results: which entries it holds
 * and in what order, the text of the content types and relationships, and the zip headers. Most
 * tests build a DocContent, pass it through save and unpack the bytes with read_package, which
 * gives the names in archive order and the bytes by name. Tests that set package_extras show how
 * parts, relationships and content types kept from an opened file are merged with generated ones,
 * and who wins when both claim the same name or id. Expected text is put together from the
 * constants at the top, so a change in the generated text must be repeated there.
 */
#include "docx/save_docx.h"

#include <gtest/gtest.h>

#include <cstring>

#include "docx/package_extras.h"
#include "write_test_helpers.h"

namespace quorvel {
namespace {

using test::add_picture;
using test::contains;
using test::count_of;
using test::make_object_para;
using test::make_para;
using test::read_package;

// Defaults stand in order of extension, followed by one override for each generated part. Picture
// defaults are sorted in among them, so "jpg" and "png" land before "rels" and the tests can
// expect them directly after the root tag.
const std::string kGeneratedContentTypes =
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/numbering.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>)";
const std::string kTypesRoot = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)";
const std::string kRelsRoot =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
// Generated ids share the prefix rIdQuo, which sets them apart from ids like rId3 that opened
// files bring along. Targets are relative to the word folder, where the main part lies.
const std::string kGeneratedRelationships =
    R"(<Relationship Id="rIdQuoStyles" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rIdQuoNumbering" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" )"
    R"(Target="numbering.xml"/>)";

// A failed save is recorded with its message and gives an empty string, so that callers never
// dereference an error. ASSERT_TRUE cannot be used here because it needs a function that returns
// void.
std::string save(const DocContent& content) {
    auto bytes = save_docx(content);
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message());
    return bytes ? *bytes : std::string();
}

TEST(SaveDocx, NewDocumentPackage) {
    const test::PackageEntries package = read_package(save(new_document()));
    // The names are compared as a vector, so the order of entries in the archive is fixed as well
    // as the set. Other tests rely on these six coming first and look for pictures or comments
    // from index 6 on.
    EXPECT_EQ(package.names,
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                        "word/document.xml", "word/styles.xml", "word/numbering.xml"}));
    const std::string& rels = package.bytes.at("_rels/.rels");
    EXPECT_EQ(rels.size(), 298u);
    // This part has a line break between the declaration and the root; the content types and the
    // document relationships below have none.
    EXPECT_EQ(rels, test::kDeclaration + "\n" + kRelsRoot +
                        R"(<Relationship Id="rId1" )"
                        R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
                        R"(Target="word/document.xml"/></Relationships>)");
    // Checks the constants of the test, not the package: the root tag is 76 bytes, which leaves 55
    // for the declaration.
    EXPECT_EQ(test::kDeclaration.size() + kTypesRoot.size(), 131u);
    EXPECT_EQ(package.bytes.at("[Content_Types].xml"), test::kDeclaration + kTypesRoot + kGeneratedContentTypes + "</Types>");
    EXPECT_EQ(package.bytes.at("word/_rels/document.xml.rels"),
              test::kDeclaration + kRelsRoot + kGeneratedRelationships + "</Relationships>");
}

TEST(SaveDocx, PicturesGetMediaRelationshipsAndDefaults) {
    DocContent content = new_document();
    add_picture(content, "png", "first");
    add_picture(content, "jpg", "second");
    add_picture(content, "png", "third");
    // The pictures are used out of order and one of them twice. File names and relationship ids
    // must follow the index of the object, not its first use in the body.
    content.paragraphs = {make_object_para(2), make_object_para(0), make_object_para(1), make_object_para(0)};
    const test::PackageEntries package = read_package(save(content));
    // Skips the six entries that the package of a new document has.
    EXPECT_EQ(std::vector<std::string>(package.names.begin() + 6, package.names.end()),
              (std::vector<std::string>{"word/media/quorvel-0.png", "word/media/quorvel-1.jpg",
                                        "word/media/quorvel-2.png"}));
    EXPECT_EQ(package.bytes.at("word/media/quorvel-1.jpg"), "second");
    const std::string& types = package.bytes.at("[Content_Types].xml");
    // Two png pictures share one Default, since an extension may be declared only once.
    EXPECT_TRUE(contains(types, kTypesRoot + R"(<Default Extension="jpg" ContentType="image/jpeg"/>)"
                                             R"(<Default Extension="png" ContentType="image/png"/>)"
                                             R"(<Default Extension="rels" )"));
    const std::string& rels = package.bytes.at("word/_rels/document.xml.rels");
    EXPECT_TRUE(contains(rels, kGeneratedRelationships +
                                   R"(<Relationship Id="rIdQuoImg0" )"
                                   R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
                                   R"(Target="media/quorvel-0.png"/><Relationship Id="rIdQuoImg1" )"));
    // One relationship serves both uses: its id occurs once in the relationships and twice as
    // r:embed in the body.
    EXPECT_EQ(count_of(rels, "rIdQuoImg0"), 1u);
    EXPECT_EQ(count_of(package.bytes.at("word/document.xml"), R"(r:embed="rIdQuoImg0")"), 2u);
}

// The comparison is case-sensitive: "PNG" is treated like an unknown extension.
TEST(PictureContentType, ExactExtensions) {
    const std::pair<const char*, const char*> cases[] = {
        {"png", "image/png"},   {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},   {"bmp", "image/bmp"},  {"tif", "image/tiff"},
        {"tiff", "image/tiff"}, {"PNG", "application/octet-stream"}, {"bin", "application/octet-stream"},
    };
    for (auto [ext, type] : cases) EXPECT_EQ(picture_content_type(ext), type) << ext;
}

TEST(SaveDocx, PictureWithoutUsableExtension) {
    DocContent content = new_document();
    // With no extension given, the bytes decide: the png sample becomes ".png", and bytes that
    // match nothing become ".bin".
    add_picture(content, "", test::png_bytes());
    add_picture(content, "", "unknown bytes");
    // A path passed as the extension is not usable as one either, so the name is again chosen from
    // the bytes, here as "jpeg" rather than "jpg".
    add_picture(content, "word/media/image9", test::jpeg_bytes());
    content.paragraphs = {make_object_para(0), make_object_para(1), make_object_para(2)};
    const test::PackageEntries package = read_package(save(content));
    EXPECT_TRUE(package.bytes.contains("word/media/quorvel-0.png"));
    EXPECT_TRUE(package.bytes.contains("word/media/quorvel-1.bin"));
    EXPECT_TRUE(package.bytes.contains("word/media/quorvel-2.jpeg"));
    const std::string& types = package.bytes.at("[Content_Types].xml");
    EXPECT_TRUE(contains(types, R"(<Default Extension="bin" ContentType="application/octet-stream"/>)"));
    // An empty extension must not reach the content types, where it would match no part.
    EXPECT_FALSE(contains(types, R"(Extension="")"));
}

// Stands for what an opened file leaves behind. Each call builds a new object, so tests can't
// affect one another through it. Several entries clash with generated ones or are out of order on
// purpose.
std::shared_ptr<PackageExtras> sample_extras() {
    auto extras = std::make_shared<PackageExtras>();
    // The ids are deliberately not ascending, which shows whether the writer keeps this order or
    // sorts. The last field marks a target outside the package.
    extras->kept_relationships = {
        {"rId9", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header", "header1.xml", false},
        {"rId3", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
         "https://example.com/?a=1&b=2", true},
        {"rId4", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme", "theme/theme1.xml",
         false},
    };
    // Both "png" and "xml" disagree with the types the writer generates; "jpeg" has no rival.
    extras->content_type_defaults = {{"png", "image/x-other"}, {"jpeg", "image/jpeg"}, {"xml", "text/xml"}};
    extras->content_type_overrides = {
        {"/word/document.xml", "application/other"},
        {"/word/header1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
        {"/word/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml"},
    };
    // The byte order mark and the CRLF would be lost if this text were parsed and written anew
    // instead of being copied.
    extras->package_relationships = std::string("\xEF\xBB\xBFkept rels text\r\n");
    // The parts are listed in reverse order of name. The binary one needs its length of 8 (NUL,
    // six letters, 0xFF), because a string made from the bare literal would end at the leading
    // NUL.
    extras->kept_parts = {
        {"word/theme/theme1.xml", std::make_shared<const std::string>("<theme/>")},
        {"word/header1.xml", std::make_shared<const std::string>("<w:hdr/>")},
        {"docProps/core.xml", std::make_shared<const std::string>(std::string("\0binary\xff", 8))},
    };
    return extras;
}

TEST(SaveDocx, KeptPartsCopiedBackUnchanged) {
    DocContent content = new_document();
    content.package_extras = sample_extras();
    add_picture(content, "png", "new picture");
    content.paragraphs.push_back(make_object_para(0));
    const test::PackageEntries package = read_package(save(content));
    // Generated parts come first, then the new picture, then the kept parts sorted by name:
    // docProps before word/header1.xml before word/theme.
    EXPECT_EQ(package.names,
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                        "word/document.xml", "word/styles.xml", "word/numbering.xml",
                                        "word/media/quorvel-0.png", "docProps/core.xml", "word/header1.xml",
                                        "word/theme/theme1.xml"}));
    EXPECT_EQ(package.bytes.at("_rels/.rels"), "\xEF\xBB\xBFkept rels text\r\n");
    EXPECT_EQ(package.bytes.at("docProps/core.xml"), std::string("\0binary\xff", 8));
    EXPECT_EQ(package.bytes.at("word/header1.xml"), "<w:hdr/>");

    // Kept relationships follow the generated ones in their stored order 9, 3, 4. Targets are
    // escaped again on writing, so "&" becomes "&amp;", and the external link regains its
    // TargetMode.
    EXPECT_TRUE(contains(package.bytes.at("word/_rels/document.xml.rels"),
                         R"(Target="media/quorvel-0.png"/><Relationship Id="rId9" )"
                         R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" )"
                         R"(Target="header1.xml"/><Relationship Id="rId3" )"
                         R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
                         R"(Target="https://example.com/?a=1&amp;b=2" TargetMode="External"/><Relationship Id="rId4" )"));

    const std::string& types = package.bytes.at("[Content_Types].xml");
    // For the same extension the generated type wins: png is image/png, not image/x-other, and xml
    // is application/xml. The kept jpeg default stays although no new picture needs it.
    EXPECT_TRUE(contains(types, kTypesRoot + R"(<Default Extension="jpeg" ContentType="image/jpeg"/>)"
                                             R"(<Default Extension="png" ContentType="image/png"/>)"
                                             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                                             R"(<Default Extension="xml" ContentType="application/xml"/><Override )"));
    // Two overrides for one part would make the package invalid, so the kept entry for the main
    // part gives way.
    EXPECT_EQ(count_of(types, "/word/document.xml"), 1u);
    EXPECT_FALSE(contains(types, "application/other"));
    // Kept overrides stand behind all generated ones and close the list.
    EXPECT_TRUE(types.ends_with(
        R"(numbering+xml"/><Override PartName="/word/header1.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)"
        R"(<Override PartName="/word/theme/theme1.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/></Types>)"));
}

TEST(SaveDocx, CommentsPartOnlyForStartedRanges) {
    DocContent content = test::doc_with({"abc"});
    // An entry in the comments map is not enough for a comments part; some character has to refer
    // to it.
    content.comments[5] = Comment{"Reviewer", "RV", "", "note"};
    EXPECT_EQ(read_package(save(content)).names.size(), 6u);  // no character carries it

    // The formats run parallel to the characters, so this puts the comment on "b" alone.
    content.paragraphs[0]->formats[1].comment = 5;
    const test::PackageEntries package = read_package(save(content));
    EXPECT_EQ(package.names.size(), 7u);
    EXPECT_EQ(package.names[6], "word/comments.xml");
    EXPECT_TRUE(contains(package.bytes.at("word/comments.xml"), R"(<w:comment w:id="5" w:author="Reviewer")"));
    // The relationship for comments comes after those for styles and numbering, and with no kept
    // relationships it is the last one.
    EXPECT_TRUE(package.bytes.at("word/_rels/document.xml.rels")
                    .ends_with(R"(Target="numbering.xml"/><Relationship Id="rIdQuoComments" )"
                               R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" )"
                               R"(Target="comments.xml"/></Relationships>)"));
    EXPECT_TRUE(package.bytes.at("[Content_Types].xml")
                    .ends_with(R"(<Override PartName="/word/comments.xml" )"
                               R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>)"
                               R"(</Types>)"));
}

// Reads the central directory by hand: the archive writer's settings are part of the format.
struct CentralEntry {
    // Only the fields that the settings test compares; the widths match those in the zip format.
    uint16_t method, time, date, extra_length, comment_length;
    uint32_t external_attributes;
};

// Reads a little-endian number by going from the highest byte down: the bytes 21 00 give 0x00
// first and then 0x0021. The cast keeps bytes from 0x80 up from being sign-extended. At most four
// bytes fit, and the caller must keep at + bytes inside the string.
uint32_t le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

std::vector<CentralEntry> central_directory(const std::string& zip) {
    // The end record stands at the back of a zip file, so the search runs backwards from there and
    // takes the last signature.
    const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    EXPECT_NE(eocd, std::string::npos);
    std::vector<CentralEntry> out;
    // EXPECT_NE does not stop the function, and reading at npos + 20 would leave the string.
    if (eocd == std::string::npos) return out;
    EXPECT_EQ(le(zip, eocd + 20, 2), 0u);  // no archive comment
    // Offset 16 of the end record holds the start of the central directory, and offset 10 the
    // number of entries in it.
    size_t at = le(zip, eocd + 16, 4);
    for (uint32_t n = le(zip, eocd + 10, 2); n > 0; --n) {
        // Checking the signature of each header shows at once if the step from the entry before
        // went astray.
        EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
        CentralEntry e;
        e.method = static_cast<uint16_t>(le(zip, at + 10, 2));
        e.time = static_cast<uint16_t>(le(zip, at + 12, 2));
        e.date = static_cast<uint16_t>(le(zip, at + 14, 2));
        const uint32_t name_length = le(zip, at + 28, 2);
        e.extra_length = static_cast<uint16_t>(le(zip, at + 30, 2));
        e.comment_length = static_cast<uint16_t>(le(zip, at + 32, 2));
        e.external_attributes = le(zip, at + 38, 4);
        out.push_back(e);
        // A header is 46 fixed bytes followed by name, extra field and comment, so a name of 11
        // characters with nothing else moves on by 57.
        at += 46 + name_length + e.extra_length + e.comment_length;
    }
    return out;
}

TEST(SaveDocx, EntrySettings) {
    DocContent content = new_document();
    content.package_extras = sample_extras();
    const std::vector<CentralEntry> entries = central_directory(save(content));
    // Six generated parts and three kept ones; the kept ones must get the same settings.
    ASSERT_EQ(entries.size(), 9u);
    for (const CentralEntry& e : entries) {
        // Method 8 is deflate, expected even for tiny parts that would hardly shrink.
        EXPECT_EQ(e.method, 8);
        EXPECT_EQ(e.time, 0);
        // A DOS date packs the day in the low five bits, the month above them and the year from
        // bit 9: 0x0021 is 32 + 1, so month 1, day 1, year field 0. A fixed stamp keeps the clock
        // out of the bytes, without which two saves could differ.
        EXPECT_EQ(e.date, 0x0021);
        EXPECT_EQ(e.extra_length, 0);
        EXPECT_EQ(e.comment_length, 0);
        EXPECT_EQ(e.external_attributes, 0u);
    }
}

TEST(SaveDocx, GeneratedNamesWinOverKeptOnes) {
    DocContent content = test::doc_with({"abc"});
    content.paragraphs[0]->formats[0].comment = 0;
    content.comments[0] = Comment{"R", "", "", "x"};
    auto extras = std::make_shared<PackageExtras>();
    // The first two names are also generated in this save, because the body carries a comment;
    // only other.xml is free.
    extras->kept_parts = {
        {"word/comments.xml", std::make_shared<const std::string>("<old comments/>")},
        {"word/styles.xml", std::make_shared<const std::string>("<old styles/>")},
        {"word/other.xml", std::make_shared<const std::string>("<other/>")},
    };
    // Three cases: rId1 points at a part that is now generated, rIdQuoStyles repeats a generated
    // id, and rId2 clashes with nothing.
    extras->kept_relationships = {
        {"rId1", "http://example.com/relationships/old", "comments.xml", false},
        {"rIdQuoStyles", "http://example.com/relationships/other", "other.xml", false},
        {"rId2", "http://example.com/relationships/other", "other.xml", false},
    };
    extras->content_type_overrides = {{"/word/comments.xml", "application/old"}, {"/word/other.xml", "application/x"}};
    content.package_extras = extras;

    const test::PackageEntries package = read_package(save(content));
    // The kept part must be left out altogether, not merely follow the generated one under the
    // same name.
    EXPECT_EQ(std::count(package.names.begin(), package.names.end(), "word/comments.xml"), 1);
    EXPECT_TRUE(contains(package.bytes.at("word/comments.xml"), "<w:comment "));
    EXPECT_TRUE(contains(package.bytes.at("word/styles.xml"), "<w:styles "));
    EXPECT_EQ(package.bytes.at("word/other.xml"), "<other/>");
    const std::string& rels = package.bytes.at("word/_rels/document.xml.rels");
    // Ids must be unique within a relationships part, so the kept one gives way even though its
    // target other.xml is still there.
    EXPECT_EQ(count_of(rels, "rIdQuoStyles"), 1u);
    // The comments part already has its generated relationship, so the kept one leading to the
    // same target goes.
    EXPECT_FALSE(contains(rels, R"(Id="rId1")"));
    EXPECT_TRUE(contains(rels, R"(Id="rId2")"));
    const std::string& types = package.bytes.at("[Content_Types].xml");
    EXPECT_FALSE(contains(types, "application/old"));
    EXPECT_TRUE(contains(types, R"(<Override PartName="/word/other.xml" ContentType="application/x"/>)"));

    // Without a comment in the body the kept comments part is no one's name and stays.
    content.paragraphs[0]->formats[0].comment.reset();
    // Which names are taken is decided anew for each save. With no generated comments part, the
    // kept relationship rId1 comes back together with its target.
    const test::PackageEntries plain = read_package(save(content));
    EXPECT_EQ(plain.bytes.at("word/comments.xml"), "<old comments/>");
    EXPECT_TRUE(contains(plain.bytes.at("word/_rels/document.xml.rels"), R"(Id="rId1")"));
}

TEST(SaveDocx, NewPictureAvoidsNamesOfAReopenedPackage) {
    // A package saved earlier kept picture 1 of its document; after a reopen the same picture
    // is object 0 and a newly inserted one is object 1.
    DocContent content = new_document();
    auto kept = std::make_shared<EmbeddedObject>();
    // The kept XML is written as it stands, so its rIdQuoImg1 must go on meaning the old picture.
    // That is why the new picture has to move and not the kept one.
    kept->raw_xml = R"(<w:drawing><a:blip r:embed="rIdQuoImg1"/></w:drawing>)";
    kept->run_level = true;
    kept->owner_doc_id = content.doc_id;
    content.objects.push_back(kept);
    // This becomes object 1, whose index would lead to quorvel-1.png and rIdQuoImg1, both of which
    // are taken.
    add_picture(content, "png", "new bytes");
    content.paragraphs = {make_object_para(0), make_object_para(1)};
    auto extras = std::make_shared<PackageExtras>();
    extras->kept_parts = {{"word/media/quorvel-1.png", std::make_shared<const std::string>("kept bytes")}};
    extras->kept_relationships = {
        {"rIdQuoImg1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image",
         "media/quorvel-1.png", false}};
    content.package_extras = extras;

    const std::string first = save(content);
    const test::PackageEntries package = read_package(first);
    EXPECT_EQ(package.bytes.at("word/media/quorvel-1.png"), "kept bytes");
    // The new picture takes the next free number, 2. Overwriting entry 1 would have shown the new
    // image in both places.
    EXPECT_EQ(package.bytes.at("word/media/quorvel-2.png"), "new bytes");
    const std::string& rels = package.bytes.at("word/_rels/document.xml.rels");
    EXPECT_EQ(count_of(rels, R"(Id="rIdQuoImg1")"), 1u);
    EXPECT_TRUE(contains(rels, R"(<Relationship Id="rIdQuoImg2" )"
                               R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
                               R"(Target="media/quorvel-2.png"/>)"));
    const std::string& document = package.bytes.at("word/document.xml");
    // The same number runs through the file name, the relationship id and the drawing: 2 gives the
    // id 100002 and the name ending in 2.
    EXPECT_TRUE(contains(document, R"(<wp:docPr id="100002" name="Gambar 2"/>)"));
    EXPECT_TRUE(contains(document, R"(<a:blip r:embed="rIdQuoImg2"/>)"));
    // Saving the same content again gives the same bytes.
    EXPECT_EQ(save(content), first);
}

}  // namespace
}  // namespace quorvel
