/*
 * Follows a file from its path to an opened document. The name and, where that does not settle it,
 * the first bytes decide whether it is a Word package, plain text or a refused format; plain text
 * is then decoded and split into paragraphs, while packages go to the docx reader. The helpers for
 * paths, kinds, decoding and import are tested alone, then load_document with real files in a
 * temporary folder, including its error messages in both languages. The last tests cover the
 * options of the open dialog and the check whether two paths mean the same file.
 */
#include "app/open_file.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/file_paths.h"
#include "app_test_helpers.h"
#include "core/utf8.h"
#include "docx/save_docx.h"

namespace quorvel {
namespace {

using testing::ScopedLanguage;
using testing::TempDir;
using testing::write_file;

// Turns each paragraph back into UTF-8 so that whole documents can be compared as lists of
// strings.
std::vector<std::string> paragraph_texts(const DocContent& content) {
    std::vector<std::string> out;
    for (const auto& p : content.paragraphs) out.push_back(code_points_to_utf8(p->chars));
    return out;
}

std::string package_bytes() {
    auto bytes = save_docx(new_document());
    // Throws because the ASSERT macros need a function that returns void; the exception fails the
    // calling test.
    if (!bytes) throw std::runtime_error(bytes.error().message());
    return *bytes;
}

TEST(FilePaths, ExtensionsAndFileNames) {
    struct Case {
        const char* path;
        std::optional<std::string> name;
        std::optional<std::string> extension;
    };
    // A leading dot does not start an extension, so .bashrc has none, while "trailing." has an
    // empty one, which is not the same as none. A final slash or "/." is ignored, and only the
    // part after the last dot counts: archive.tar.gz gives gz. A path that ends in ".." or is only
    // the root has no file name at all.
    const Case cases[] = {
        {"/home/a/Report.DOCX", "Report.DOCX", "DOCX"},
        {"archive.tar.gz", "archive.tar.gz", "gz"},
        {"/x/.bashrc", ".bashrc", std::nullopt},
        {"/x/noext", "noext", std::nullopt},
        {"/x/trailing.", "trailing.", ""},
        {"/x/dir.v2/", "dir.v2", "v2"},
        {"/x/a.txt/.", "a.txt", "txt"},
        {"/x/..", std::nullopt, std::nullopt},
        {"/", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto name = path_file_name(c.path);
        // Both sides are brought to an optional string, so that a missing name and an empty one
        // stay distinct in the comparison.
        EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.name) << c.path;
        const auto ext = path_extension(c.path);
        EXPECT_EQ(ext ? std::optional<std::string>(*ext) : std::nullopt, c.extension) << c.path;
    }
    EXPECT_EQ(lower_extension("Report.DoCx"), "docx");
    // A file name on Linux may hold bytes that are not UTF-8; for display each such byte becomes
    // U+FFFD.
    EXPECT_EQ(display_file_name("/x/bad\xFFname.txt"), "bad\uFFFDname.txt");
    EXPECT_EQ(display_path("/x\xFF/a.txt"), "/x\uFFFD/a.txt");
}

TEST(FileKinds, DecidedByNameThenBySignature) {
    const std::string zip("PK\x03\x04rest", 8);
    struct Case {
        const char* path;
        std::string bytes;
        FileKind kind;
    };
    // The extension is judged first and in any letter case. A Word extension wins over plain
    // content, and a refused one wins even over a ZIP signature. Any other name, or none, leaves
    // the choice to the first four bytes, so the three bytes of short.txt are not enough. In
    // a.docx.txt only the last extension counts.
    const Case cases[] = {
        {"Report.DOCX", "plain words", FileKind::WordPackage},
        {"a.docm", "", FileKind::WordPackage},
        {"a.dotx", "", FileKind::WordPackage},
        {"a.DOTM", "", FileKind::WordPackage},
        {"report.RTF", zip, FileKind::Refused},
        {"old.doc", zip, FileKind::Refused},
        {"open.odt", "", FileKind::Refused},
        {"notes.txt", zip, FileKind::WordPackage},
        {"noext", zip, FileKind::WordPackage},
        {"noext", "plain", FileKind::PlainText},
        {"short.txt", std::string("PK\x03", 3), FileKind::PlainText},
        {"empty.txt", "", FileKind::PlainText},
        {"a.docx.txt", "x", FileKind::PlainText},
    };
    for (const Case& c : cases) EXPECT_EQ(file_kind(c.path, c.bytes), c.kind) << c.path;
    // No value means that the name alone does not settle the kind and the content has to be looked
    // at.
    EXPECT_FALSE(file_kind_by_name("notes.txt").has_value());
    EXPECT_TRUE(is_template_name("Letter.dotx"));
    EXPECT_TRUE(is_template_name("Letter.DOTM"));
    EXPECT_TRUE(is_template_name("found-by-content.dot"));
    EXPECT_FALSE(is_template_name("Letter.docx"));
}

TEST(PlainTextDecoding, EveryMarkAndFallback) {
    struct Case {
        const char* what;
        // Texts with zero bytes are given an explicit length, since the string would otherwise end
        // at the first zero. Some literals are split because a following letter from a to f would
        // be read as part of the hex escape.
        std::string bytes;
        CodePoints expected;
    };
    // A byte-order mark decides the encoding and is dropped once. Without a mark, text that is
    // valid UTF-8 is read as such and anything else as Latin-1, one code point per byte. An
    // invalid byte therefore becomes U+FFFD after a UTF-8 mark, but without a mark it turns the
    // whole text into Latin-1. A surrogate pair is joined: D83D DE00 gives 0x10000 + 0x3D * 0x400
    // + 0x200 = 0x1F600. A lone half becomes U+FFFD, and the unit after a lone high half is still
    // read.
    const Case cases[] = {
        {"empty", "", {}},
        {"utf-8 mark only", "\xEF\xBB\xBF", {}},
        {"utf-8 mark, invalid byte", "\xEF\xBB\xBF" "a\xFF" "b", {U'a', 0xFFFD, U'b'}},
        {"utf-8 mark, mark kept once", "\xEF\xBB\xBF\xEF\xBB\xBF", {0xFEFF}},
        {"valid utf-8", "h\xC3\xA9llo", {U'h', 0xE9, U'l', U'l', U'o'}},
        {"crlf", "Hi\r\nyo", {U'H', U'i', U'\n', U'y', U'o'}},
        {"lone cr stays", "Hi\ryo", {U'H', U'i', U'\r', U'y', U'o'}},
        {"latin-1", "\xE9t\xE9", {0xE9, U't', 0xE9}},
        {"latin-1 keeps cr lf rule", "\xE9\r\n", {0xE9, U'\n'}},
        {"one byte only takes the utf-8 test", "\xFF", {0xFF}},
        {"one byte fe", "\xFE", {0xFE}},
        {"utf-16le mark only", "\xFF\xFE", {}},
        {"utf-16le odd byte dropped", std::string("\xFF\xFE\x41\x00\x42", 5), {U'A'}},
        {"utf-16le crlf", std::string("\xFF\xFE\x61\x00\x0D\x00\x0A\x00\x62\x00", 10), {U'a', U'\n', U'b'}},
        {"utf-16le surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), {0x1F600}},
        {"utf-16le lone high surrogate", std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), {0xFFFD, U'A'}},
        {"utf-16le lone low surrogate", std::string("\xFF\xFE\x00\xDE", 4), {0xFFFD}},
        {"utf-16le high surrogate at end", std::string("\xFF\xFE\x3D\xD8", 4), {0xFFFD}},
        {"utf-16be", std::string("\xFE\xFF\x00\x41\x00\xE9", 6), {U'A', 0xE9}},
        {"utf-16be surrogate pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), {0x1F600}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_plain_text(c.bytes), c.expected) << c.what;
}

TEST(PlainTextImport, ParagraphsAndTheDefaultFormat) {
    const DocContent two = import_plain_text("Hi\r\nyo");
    EXPECT_EQ(paragraph_texts(two), (std::vector<std::string>{"Hi", "yo"}));
    // Decoding keeps a lone CR, but the import drops it and does not start a new paragraph there.
    EXPECT_EQ(paragraph_texts(import_plain_text("Hi\ryo")), (std::vector<std::string>{"Hiyo"}));
    EXPECT_EQ(paragraph_texts(import_plain_text("")), (std::vector<std::string>{""}));
    // Every line feed separates two paragraphs, so three of them give four, the last one empty.
    // For the same reason an empty text still has one paragraph.
    EXPECT_EQ(paragraph_texts(import_plain_text("a\tb\n\nc\n")), (std::vector<std::string>{"a\tb", "", "c", ""}));

    ASSERT_EQ(two.fonts.names, std::vector<std::string>{"Calibri"});
    CharFormat expected;
    expected.size = 22;
    // An index into the document's font names, so 0 means Calibri, the single entry checked above.
    expected.font = 0;
    for (const auto& p : two.paragraphs)
        for (const CharFormat& f : p->formats) EXPECT_EQ(f, expected);
    EXPECT_NE(two.revision, 0u);
}

TEST(LoadDocument, RefusedFormatsAreNotRead) {
    TempDir dir;
    // The file does not exist: a refusal that read it would report a read failure instead.
    const std::string path = (dir / "report.RTF").string();
    {
        ScopedLanguage lang(Language::English);
        auto opened = load_document(path);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().message(),
                  "report.RTF: this format is not supported yet \u2014 save it as .docx in Word or LibreOffice first.");
    }
    {
        // A different refused extension is used here, so the message is seen to carry the actual
        // file name in both languages.
        ScopedLanguage lang(Language::Indonesian);
        auto opened = load_document((dir / "lama.odt").string());
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().message(),
                  "lama.odt: format ini belum didukung \u2014 simpan dulu sebagai .docx di Word atau LibreOffice.");
    }
}

TEST(LoadDocument, ReadFailuresNameTheFileAndTheSystemReason) {
    TempDir dir;
    ScopedLanguage lang(Language::English);
    auto missing = load_document((dir / "missing.txt").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Could not open missing.txt: No such file or directory");

    // The name ends in .txt, so it is not refused by its extension and the failure comes from
    // reading a folder as a file.
    std::filesystem::create_directory(dir / "folder.txt");
    auto folder = load_document((dir / "folder.txt").string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message(), "Could not open folder.txt: Is a directory");

    ScopedLanguage indonesian(Language::Indonesian);
    auto hilang = load_document((dir / "hilang.txt").string());
    ASSERT_FALSE(hilang);
    // Only the translated start is compared; the system's reason follows it.
    EXPECT_TRUE(hilang.error().message().starts_with("Tidak bisa membuka hilang.txt: ")) << hilang.error().message();
}

TEST(LoadDocument, TextWithZipSignatureGoesToThePackageReader) {
    TempDir dir;
    ScopedLanguage lang(Language::English);
    const std::string path = (dir / "fake.txt").string();
    write_file(path, std::string("PK\x03\x04 not really a zip", 22));
    auto opened = load_document(path);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().message().starts_with("Could not open fake.txt: ")) << opened.error().message();
    // The message joins two parts: the general start with the file name, and the package reader's
    // own reason. That reason shows that the .txt extension did not lead to the text decoder.
    EXPECT_NE(opened.error().message().find("not a Word document (.docx)"), std::string::npos)
        << opened.error().message();
}

TEST(LoadDocument, PackagesTemplatesAndText) {
    TempDir dir;
    // The same bytes are stored under two names below, so the differences in the results come from
    // the name alone.
    const std::string package = package_bytes();

    const std::string letter = (dir / "Letter.dotx").string();
    write_file(letter, package);
    auto opened_template = load_document(letter);
    ASSERT_TRUE(opened_template) << opened_template.error().message();
    EXPECT_EQ(opened_template->title, "Letter.dotx");
    // A document opened from a template has no path of its own; only the title still tells where
    // it came from.
    EXPECT_FALSE(opened_template->path.has_value());
    EXPECT_FALSE(opened_template->plain_text);

    // Without an extension, the signature at the start of the bytes is what makes this a Word
    // package.
    const std::string bare = (dir / "packaged").string();
    write_file(bare, package);
    auto opened_package = load_document(bare);
    ASSERT_TRUE(opened_package) << opened_package.error().message();
    // The name is not that of a template, so the path is kept.
    EXPECT_EQ(opened_package->path, bare);
    EXPECT_FALSE(opened_package->plain_text);
    EXPECT_TRUE(opened_package->warnings.empty());

    const std::string text = (dir / "README").string();
    // Neither the name nor the first bytes point to a package, which leaves plain text, the kind
    // used when nothing else fits.
    write_file(text, "first\r\nsecond");
    auto opened_text = load_document(text);
    ASSERT_TRUE(opened_text);
    EXPECT_EQ(opened_text->path, text);
    EXPECT_EQ(opened_text->title, "README");
    EXPECT_TRUE(opened_text->plain_text);
    EXPECT_TRUE(opened_text->warnings.empty());
    EXPECT_EQ(paragraph_texts(opened_text->content), (std::vector<std::string>{"first", "second"}));

    const std::string empty = (dir / "empty.txt").string();
    write_file(empty, "");
    auto opened_empty = load_document(empty);
    ASSERT_TRUE(opened_empty);
    // An empty file opens as a document with one empty paragraph, not as a failure.
    EXPECT_EQ(paragraph_texts(opened_empty->content), (std::vector<std::string>{""}));
}

TEST(OpenDialog, FiltersInOrderAndTheActiveFilesFolder) {
    ScopedLanguage lang(Language::English);
    const FileDialogOptions options = open_dialog_options(std::string("/home/u/docs/a.docx"));
    EXPECT_EQ(options.title, "Open document");
    ASSERT_EQ(options.filters.size(), 4u);
    EXPECT_EQ(options.filters[0].name, "Documents");
    // The first filter joins Word and text files but leaves out *.csv and *.log, which appear
    // under Text only.
    EXPECT_EQ(options.filters[0].patterns,
              (std::vector<std::string>{"*.docx", "*.docm", "*.dotx", "*.txt", "*.md"}));
    EXPECT_EQ(options.filters[1].name, "Word document");
    EXPECT_EQ(options.filters[1].patterns, std::vector<std::string>{"*.docx"});
    EXPECT_EQ(options.filters[2].name, "Text");
    EXPECT_EQ(options.filters[2].patterns, (std::vector<std::string>{"*.txt", "*.md", "*.csv", "*.log"}));
    EXPECT_EQ(options.filters[3].name, "All files");
    EXPECT_EQ(options.filters[3].patterns, std::vector<std::string>{"*"});
    // The dialog starts in the folder that holds the given file; without a file no start folder is
    // set.
    EXPECT_EQ(options.start_folder, std::filesystem::path("/home/u/docs"));
    EXPECT_FALSE(open_dialog_options(std::nullopt).start_folder.has_value());

    // Takes over from the English scope, which is still alive; both end in reverse order when the
    // test returns.
    ScopedLanguage indonesian(Language::Indonesian);
    const FileDialogOptions id = open_dialog_options(std::nullopt);
    EXPECT_EQ(id.title, "Buka dokumen");
    EXPECT_EQ(id.filters[0].name, "Dokumen");
    EXPECT_EQ(id.filters[1].name, "Dokumen Word");
    EXPECT_EQ(id.filters[2].name, "Teks");
    EXPECT_EQ(id.filters[3].name, "Semua berkas");
}

TEST(SameFile, PathEqualityOrTheSameFileOnDisk) {
    TempDir dir;
    const std::string a = (dir / "a.txt").string();
    write_file(a, "x");
    write_file(dir / "sub" / "b.txt", "y");
    // The link has a path of its own, so it can match a.txt only through the file on disk that
    // both lead to.
    std::filesystem::create_symlink(a, dir / "link.txt");

    EXPECT_TRUE(same_file(a, a));
    EXPECT_TRUE(same_file(a, (dir.path() / "." / "a.txt").string()));
    EXPECT_TRUE(same_file(a, (dir.path() / "sub" / ".." / "a.txt").string()));
    EXPECT_TRUE(same_file(a, (dir / "link.txt").string()));
    EXPECT_FALSE(same_file(a, (dir / "sub" / "b.txt").string()));
    // No file A.txt exists, and names that differ in case are not treated as equal. This expects a
    // file system that tells upper from lower case.
    EXPECT_FALSE(same_file(a, (dir / "A.txt").string()));
    // A file that is gone still matches its own path, not another one.
    EXPECT_TRUE(same_file("/gone/x.docx", "/gone//x.docx"));
    // With neither file on disk only the paths can be compared. Repeated slashes count as one
    // there, which is why the line above matches and this one does not.
    EXPECT_FALSE(same_file("/gone/x.docx", "/gone/y.docx"));
}

}  // namespace
}  // namespace quorvel
