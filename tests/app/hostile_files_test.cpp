// Files an attacker or an unlucky user opens: FIFOs and devices, huge text, too many paragraphs,
// and memory that runs out while a file is opened or saved. Each is a failed operation with its
// message; the tabs already open keep their documents.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/file_roads.h"
#include "app/open_file.h"
#include "app/save_file.h"
#include "app_fixture.h"
#include "docx/save_docx.h"
#include "docx/docx_read_helpers.h"
#include "failing_allocator.h"
#include "layout/layout_ahead.h"
#include "platform/picture_fixtures.h"
#include "platform/zip_archive.h"

namespace quorvel {
namespace {

using testing::AppFixture;
namespace fs = std::filesystem;

struct Refusal {
    fs::path path;
    const char* english;
    const char* indonesian;
};

// With typed text in one tab, each of these leaves the message and that tab as it was.
void expect_refused(AppFixture& f, const Refusal& r) {
    for (Language language : {Language::English, Language::Indonesian}) {
        testing::ScopedLanguage scoped(language);
        f.app->status.reset();
        open_path(*f.app, r.path.string());
        ASSERT_EQ(f.app->tabs.size(), 1u) << r.path;
        EXPECT_EQ(f.text_of(f.doc()), "typed text") << r.path;
        EXPECT_EQ(f.app->recent_files, std::vector<std::string>{}) << r.path;
        ASSERT_TRUE(f.app->status) << r.path;
        EXPECT_EQ(f.app->status->text, language == Language::English ? r.english : r.indonesian);
    }
}

TEST(HostileFiles, WhatIsNotARegularFileIsRefusedWithoutReading) {
    AppFixture f;
    f.tab_with("typed text");
    // A FIFO without a writer would block the read for good.
    const fs::path fifo = f.dir / "pipe.docx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path text_fifo = f.dir / "pipe";
    ASSERT_EQ(::mkfifo(text_fifo.c_str(), 0600), 0);
    const Refusal cases[] = {
        {fifo, "Could not open pipe.docx: it is not a regular file", "Tidak bisa membuka pipe.docx: bukan berkas biasa"},
        {text_fifo, "Could not open pipe: it is not a regular file", "Tidak bisa membuka pipe: bukan berkas biasa"},
        {"/dev/zero", "Could not open zero: it is not a regular file", "Tidak bisa membuka zero: bukan berkas biasa"},
        {"/dev/null", "Could not open null: it is not a regular file", "Tidak bisa membuka null: bukan berkas biasa"},
    };
    for (const Refusal& r : cases) expect_refused(f, r);
    // A picture is read the same way.
    auto picture = read_whole_file(fifo.string());
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().message(), "it is not a regular file");
}

TEST(HostileFiles, TextOverTheSizeLimitIsRefusedBeforeReading) {
    AppFixture f;
    f.tab_with("typed text");
    // Sparse: the size is there without the disk or the memory.
    auto sparse = [&](const char* name, uint64_t size) {
        const fs::path p = f.dir / name;
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        return p;
    };
    const Refusal cases[] = {
        {sparse("big.txt", kMaxTextFileSize + 1), "Could not open big.txt: text files over 256 MB are not opened",
         "Tidak bisa membuka big.txt: berkas teks di atas 256 MB tidak dibuka"},
        {sparse("big", uint64_t{1536} << 20), "Could not open big: text files over 256 MB are not opened",
         "Tidak bisa membuka big: berkas teks di atas 256 MB tidak dibuka"},
    };
    for (const Refusal& r : cases) expect_refused(f, r);
    // Just under the limit a text file is no different from any other (here a small one).
    testing::write_file(f.dir / "small.txt", "small");
    open_path(*f.app, (f.dir / "small.txt").string());
    ASSERT_EQ(f.app->tabs.size(), 2u);
    EXPECT_EQ(f.text_of(f.doc()), "small");
}

TEST(HostileFiles, TextWithMoreParagraphsThanTheLimitIsRefused) {
    AppFixture f;
    f.tab_with("typed text");
    // LF, U+2028 and U+2029 each end a paragraph; the limit is counted on all of them.
    std::string over(kMaxParagraphs - 2, '\n');
    over += "\xE2\x80\xA8\xE2\x80\xA9";
    testing::write_file(f.dir / "lines.txt", over);
    std::string utf16 = "\xFF\xFE";
    for (size_t i = 0; i < kMaxParagraphs; ++i) utf16 += std::string("\n\0", 2);
    testing::write_file(f.dir / "wide.txt", utf16);
    const Refusal cases[] = {
        {f.dir / "lines.txt", "Could not open lines.txt: the document has more than 1,000,000 paragraphs",
         "Tidak bisa membuka lines.txt: dokumen berisi lebih dari 1.000.000 paragraf"},
        {f.dir / "wide.txt", "Could not open wide.txt: the document has more than 1,000,000 paragraphs",
         "Tidak bisa membuka wide.txt: dokumen berisi lebih dari 1.000.000 paragraf"},
    };
    for (const Refusal& r : cases) expect_refused(f, r);
    // One break fewer is a document of exactly the limit, and is not refused by the count.
    auto at_limit = import_plain_text_within_limits(std::string(kMaxParagraphs - 1, '\n'));
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->size(), kMaxParagraphs);
}

TEST(HostileFiles, DocxWithMoreParagraphsThanTheLimitIsRefused) {
    AppFixture f;
    f.tab_with("typed text");
    // A main part of empty paragraphs, one past the limit.
    std::string body;
    for (size_t i = 0; i <= kMaxParagraphs; ++i) body += "<w:p/>";
    ZipWriter writer;
    ASSERT_TRUE(writer.add("word/document.xml", "<w:document xmlns:w=\"w\"><w:body>" + body + "</w:body></w:document>"));
    auto bytes = writer.finish();
    ASSERT_TRUE(bytes);
    testing::write_file(f.dir / "empty paragraphs.docx", *bytes);
    expect_refused(f, {f.dir / "empty paragraphs.docx",
                       "Could not open empty paragraphs.docx: the document has more than 1,000,000 paragraphs",
                       "Tidak bisa membuka empty paragraphs.docx: dokumen berisi lebih dari 1.000.000 paragraf"});
}

// A package with a little of everything the reader builds: styles, a list, a table, a
// comment, a header, a picture and a field.
std::string rich_package() {
    using namespace test;
    const std::string png = test::png_bytes(3, 2, test::pattern(3, 2));
    const std::string body =
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
        "<w:commentRangeStart w:id=\"0\"/><w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr><w:t>item</w:t></w:r>"
        "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
        para("cell one") + "</w:tc><w:tc>" + para("cell two") +
        "</w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"100000\" cy=\"100000\"/><a:graphic><pic:pic>"
        "<a:blip r:embed=\"rId5\"/></pic:pic></a:graphic></wp:inline></w:drawing></w:r></w:p>"
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
        "</w:sectPr>";
    return make_zip({
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types><Default Extension=\"png\" ContentType=\"image/png\"/>"
                                "<Override PartName=\"/word/header1.xml\" ContentType=\"h\"/></Types>"},
        {"_rels/.rels", package_rels()},
        {"word/document.xml", document_xml(body)},
        {"word/_rels/document.xml.rels", rels_xml({{"rId1", "styles", "styles.xml"},
                                                   {"rId2", "numbering", "numbering.xml"},
                                                   {"rId3", "comments", "comments.xml"},
                                                   {"rId5", "image", "media/image1.png"},
                                                   {"rId7", "header", "header1.xml"}})},
        {"word/styles.xml", "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                            "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style></w:styles>"},
        {"word/numbering.xml", "<w:numbering><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
                               "<w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                               "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"},
        {"word/comments.xml", "<w:comments><w:comment w:id=\"0\" w:author=\"A\">" + para("note") + "</w:comment></w:comments>"},
        {"word/header1.xml", "<w:hdr><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE"
                             "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1"
                             "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:hdr>"},
        {"word/media/image1.png", png},
    });
}

// Every allocation of the open road fails once in turn: each run opens the file or leaves the
// out-of-memory message, and the typed tab is as it was.
TEST(HostileFiles, RunningOutOfMemoryWhileOpeningFailsThatOpenOnly) {
    testing::ScopedLanguage english(Language::English);
    AppFixture f;
    f.tab_with("typed text");
    const fs::path docx = f.dir / "report.docx";
    testing::write_file(docx, rich_package());
    const fs::path text = f.dir / "notes.txt";
    testing::write_file(text, "line one\nline two\n");
    for (const fs::path& file : {docx, text}) {
        // About 300 of the allocations, spread over the whole road.
        (void)test::allocations_since_last_read();
        (void)load_document(file.string());
        const size_t step = std::max<size_t>(1, test::allocations_since_last_read() / 300);
        size_t failures = 0;
        for (size_t index = 0;; index += step) {
            bool failed = false;
            const std::string path = file.string();
            {
                test::FailingAllocation failing(index);
                open_path(*f.app, path);
                failed = failing.failed();
            }
            ASSERT_EQ(f.text_of(f.app->tabs[0]), "typed text") << file << " " << index;
            if (!failed) {
                // Past the last allocation: the file opened.
                ASSERT_EQ(f.app->tabs.size(), 2u) << file;
                break;
            }
            ++failures;
            if (f.app->tabs.size() == 2u) {
                // The failure was one the road gets over (a spare copy that it does without).
                close_tab_now(*f.app, 1);
                continue;
            }
            ASSERT_EQ(f.app->tabs.size(), 1u) << file << " " << index;
            ASSERT_TRUE(f.app->status) << file << " " << index;
            EXPECT_EQ(f.app->status->text, "Could not open " + file.filename().string() + ": not enough memory")
                << index;
            EXPECT_EQ(f.app->active, 0u);
        }
        EXPECT_GT(failures, 10u) << file;
        close_tab_now(*f.app, 1);
        f.app->recent_files.clear();
    }
}

// A file that comes with its layout on the way (read ahead at start-up), every allocation of the
// road failing once in turn: either the tab opened and nothing says otherwise, or the tabs are as
// they were and the message says why.
TEST(HostileFiles, RunningOutOfMemoryAfterTheTabOpenedNeverReportsAFailedOpen) {
    testing::ScopedLanguage english(Language::English);
    AppFixture f;
    f.tab_with("typed text");
    const std::string path = (f.dir / "ahead.docx").string();
    const std::string oom = "Could not open ahead.docx: not enough memory";
    auto reader = [](const std::string& p) -> Result<OpenedDocument> {
        OpenedDocument opened;
        opened.content = import_plain_text("read ahead");
        opened.path = p;
        opened.title = "ahead.docx";
        opened.layout_ahead = std::make_shared<LayoutAhead>();
        return opened;
    };
    size_t failures = 0;
    for (size_t index = 0; index < 2000; ++index) {
        f.app->status.reset();
        f.app->layouts_ahead.clear();
        bool failed = false;
        {
            test::FailingAllocation failing(index);
            open_path(*f.app, path, reader);
            failed = failing.failed();
        }
        ASSERT_EQ(f.text_of(f.app->tabs[0]), "typed text") << index;
        if (f.app->tabs.size() == 2u) {
            EXPECT_EQ(f.text_of(f.app->tabs[1]), "read ahead") << index;
            EXPECT_TRUE(!f.app->status || f.app->status->text != oom) << "the tab is open, index " << index;
            close_tab_now(*f.app, 1);
        } else {
            ASSERT_EQ(f.app->tabs.size(), 1u) << index;
            ASSERT_TRUE(f.app->status) << index;
            EXPECT_EQ(f.app->status->text, oom) << index;
        }
        f.app->recent_files.clear();
        if (!failed) break;
        ++failures;
    }
    EXPECT_GT(failures, 5u);
}

// A reader that runs out of memory in its own way (another thread's, a parser's) is caught too.
TEST(HostileFiles, AReaderThatThrowsOutOfMemoryLeavesTheMessage) {
    AppFixture f;
    f.tab_with("typed text");
    for (Language language : {Language::English, Language::Indonesian}) {
        testing::ScopedLanguage scoped(language);
        open_path(*f.app, "/x/huge.docx", [](const std::string&) -> Result<OpenedDocument> { throw std::bad_alloc(); });
        ASSERT_EQ(f.app->tabs.size(), 1u);
        ASSERT_TRUE(f.app->status);
        EXPECT_EQ(f.app->status->text, language == Language::English ? "Could not open huge.docx: not enough memory"
                                                                     : "Tidak bisa membuka huge.docx: memori tidak cukup");
    }
}

std::vector<std::string> temporaries_beside(const fs::path& target) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        if (e.path().filename().string().starts_with(target.filename().string() + ".quorvel-tmp"))
            found.push_back(e.path().filename().string());
    return found;
}

// Every allocation of the save road fails once in turn: the file on disk is the old one or the
// whole new one, and a failure leaves the message and the tab modified.
TEST(HostileFiles, RunningOutOfMemoryWhileSavingFailsThatSaveOnly) {
    testing::ScopedLanguage english(Language::English);
    AppFixture f;
    Doc& doc = f.tab_with("typed text\nand more");
    const fs::path target = f.dir / "saved.docx";
    const std::string old_bytes = rich_package();
    testing::write_file(target, old_bytes);
    auto expected = save_docx(doc.content);
    ASSERT_TRUE(expected);
    for (bool as_text : {false, true}) {
        // About 100 of the allocations (each round syncs a file), spread over the whole road.
        (void)test::allocations_since_last_read();
        (void)document_file_bytes(doc.content, as_text);
        const size_t step = std::max<size_t>(1, test::allocations_since_last_read() / 100);
        size_t failures = 0;
        for (size_t index = 0;; index += step) {
            testing::write_file(target, old_bytes);
            SaveOutcome outcome;
            bool failed = false;
            const std::string path = target.string();
            {
                test::FailingAllocation failing(index);
                outcome = save_content_to_path(doc.content, path, as_text);
                failed = failing.failed();
            }
            const auto on_disk = testing::read_file(target);
            ASSERT_TRUE(on_disk);
            const std::string new_bytes = as_text ? export_plain_text(doc.content) : *expected;
            if (outcome.saved) {
                EXPECT_TRUE(*on_disk == new_bytes) << index;
            } else {
                // Nothing that needs memory comes after the rename: a save reported as failed
                // left the old file.
                EXPECT_TRUE(*on_disk == old_bytes) << index;
                EXPECT_EQ(outcome.status, "Could not save " + target.string() + ": not enough memory") << index;
            }
            EXPECT_TRUE(temporaries_beside(target).empty()) << index;
            if (!failed) break;
            ++failures;
        }
        EXPECT_GT(failures, as_text ? 2u : 10u);
    }
    testing::ScopedLanguage indonesian(Language::Indonesian);
    EXPECT_EQ(out_of_memory_save_message("/d/a.docx"), "Gagal menyimpan /d/a.docx: memori tidak cukup");
}

}  // namespace
}  // namespace quorvel
