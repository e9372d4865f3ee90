// Saving and opening again: the model survives, and a second save repeats the bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>

#include "docx/open_docx.h"
#include "docx/package_extras.h"
#include "docx/props.h"
#include "docx/save_docx.h"
#include "write_test_helpers.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Turns a format into text so that two can be compared with one string check and a failure shows
// readable values. The font goes in by name because its index depends on the font table of the
// document it belongs to.
std::string describe(const FontTable& fonts, const CharFormat& f) {
    std::ostringstream out;
    out << fonts.name_of(f.font) << " size " << f.size << (f.bold ? " b" : "") << (f.italic ? " i" : "")
        << (f.underline ? " u" : "") << (f.strike ? " s" : "");
    // An unset colour adds nothing while black adds "color 0,0,0", so the two stay distinct. The
    // int casts are needed because an 8-bit value would be streamed as a character.
    if (f.color) out << " color " << int(f.color->r) << "," << int(f.color->g) << "," << int(f.color->b);
    if (f.highlight) out << " hl " << int(f.highlight->r) << "," << int(f.highlight->g) << "," << int(f.highlight->b);
    if (f.comment) out << " comment " << *f.comment;
    return out.str();
}

// Enums and the 8-bit level are cast to int so that they print as numbers; a mismatch in any of
// the listed settings changes the string.
std::string describe(const ParagraphFormat& f) {
    std::ostringstream out;
    out << "line " << f.line_spacing << " before " << f.space_before << " after " << f.space_after << " level "
        << int(f.list_level) << " style " << int(f.style) << " align " << int(f.alignment) << " list "
        << int(f.list_kind) << (f.page_break_before ? " break" : "");
    return out.str();
}

// The table id is left out on purpose, since it differs between a document and its reopened copy.
// expect_same_model checks the ids separately by pairing them.
std::string describe(const std::optional<TableCell>& c) {
    if (!c) return "body";
    std::ostringstream out;
    out << "cell " << c->row << "," << c->column << " span " << c->grid_span << " merge " << int(c->vertical_merge);
    return out.str();
}

// Paragraphs, formats (fonts by name), tables, comments and page setup.
void expect_same_model(const DocContent& a, const DocContent& b, bool compare_marks = true) {
    // This has to be fatal because the loop below uses the same index for both documents. It
    // leaves only this function, so the calling test goes on.
    ASSERT_EQ(a.paragraphs.size(), b.paragraphs.size()) << test::texts(a) << "\n" << test::texts(b);
    std::map<uint32_t, uint32_t> table_ids;  // ids are drawn anew by the reader
    for (size_t i = 0; i < a.size(); ++i) {
        const Paragraph& p = a.para(i);
        const Paragraph& q = b.para(i);
        EXPECT_EQ(test::text_of(p), test::text_of(q)) << "paragraph " << i;
        EXPECT_EQ(describe(p.format), describe(q.format)) << "paragraph " << i;
        EXPECT_EQ(describe(p.table_cell), describe(q.table_cell)) << "paragraph " << i;
        if (p.table_cell && q.table_cell) {
            // The first cell of a table pairs its id in a with the id in b, and try_emplace leaves
            // that pair alone for later cells. If a table with id 9 came back split in two, the
            // cells of the second half would carry an id other than the one paired with 9.
            auto [it, fresh] = table_ids.try_emplace(p.table_cell->table_id, q.table_cell->table_id);
            EXPECT_EQ(it->second, q.table_cell->table_id) << "paragraph " << i;
        }
        // Only the presence and number of objects are compared here; tests that care about bytes,
        // sizes or markup check the object lists themselves.
        EXPECT_EQ(p.inline_object.has_value(), q.inline_object.has_value()) << "paragraph " << i;
        EXPECT_EQ(p.anchored.size(), q.anchored.size()) << "paragraph " << i;
        // The shorter length bounds the loop, so a paragraph that lost characters is reported by
        // the text check above instead of being read past its end.
        for (size_t k = 0; k < std::min(p.formats.size(), q.formats.size()); ++k)
            EXPECT_EQ(describe(a.fonts, p.formats[k]), describe(b.fonts, q.formats[k]))
                << "paragraph " << i << " offset " << k;
        if (compare_marks) {
            // Comment ids on paragraph marks do not take part in the comparison. They are cleared
            // on copies, which leaves both documents untouched.
            CharFormat pm = p.mark_format, qm = q.mark_format;
            pm.comment.reset();
            qm.comment.reset();
            EXPECT_EQ(describe(a.fonts, pm), describe(b.fonts, qm)) << "mark of paragraph " << i;
        }
    }
    // Entries that no paragraph of a refers to have no partner in b and are skipped. The reverse
    // case, a table used by cells but without an entry in a, is not visited here, so the defaults
    // the reader supplies for it cause no failure.
    for (const auto& [id, info] : a.tables) {
        if (!table_ids.contains(id)) continue;
        auto found = b.tables.find(table_ids[id]);
        ASSERT_NE(found, b.tables.end()) << "table " << id;
        EXPECT_EQ(found->second, info) << "table " << id;
    }
    // Comments that no character carries (replies, point comments) have no range to save.
    std::map<uint16_t, Comment> anchored;
    // Collects the comments that at least one character refers to and that have an entry. The maps
    // are then compared whole, so b must hold exactly these comments under the same ids.
    for (const ParagraphRef& p : a.paragraphs)
        for (const CharFormat& f : p->formats)
            if (f.comment && a.comments.contains(*f.comment)) anchored[*f.comment] = a.comments.at(*f.comment);
    EXPECT_EQ(anchored, b.comments);
    EXPECT_EQ(a.page_setup, b.page_setup);
}

// Reduces the result of open_docx to the document model, moving it out, and hands an error on
// unchanged.
Result<DocContent> reopen(const std::string& bytes) {
    auto opened = open_docx(bytes);
    if (!opened) return std::unexpected(opened.error());
    return std::move(opened->content);
}

// One full trip through the file format. It returns a value, which rules out the ASSERT macros, so
// failures are recorded with EXPECT and the caller gets an empty new document to carry on with. A
// failed save is followed by an attempt to open an empty string.
DocContent save_and_open(const DocContent& content) {
    auto bytes = save_docx(content);
    EXPECT_TRUE(bytes.has_value());
    auto opened = reopen(bytes ? *bytes : std::string());
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().message());
    return opened ? std::move(*opened) : new_document();
}

TEST(RoundTrip, NewDocumentGivesTheSameModel) {
    const DocContent original = test::rich_document();
    const DocContent reopened = save_and_open(original);
    expect_same_model(original, reopened);
    // The picture comes back with its bytes and size.
    ASSERT_EQ(reopened.objects.size(), 1u);
    const EmbeddedObject& picture = *reopened.objects[0];
    ASSERT_TRUE(picture.picture.has_value());
    // Both sides are dereferenced, so the contents are compared; the shared pointers themselves
    // differ after a reopen.
    EXPECT_EQ(*picture.picture->bytes, test::tiny_png());
    EXPECT_EQ(picture.cx, original.objects[0]->cx);
    EXPECT_EQ(picture.cy, original.objects[0]->cy);
}

// What the rich document lacks: a mark with its own format, lists on all nine levels with
// bullets among the numbers, a table without borders whose second row starts at column 1, a
// comment running from the body into a cell, every named highlight, and adjacent tables with
// a comment on the last cell.
DocContent every_feature_document() {
    // Starts from the rich document and appends paragraphs in an order that matters: comment
    // ranges and table borders depend on which paragraphs are neighbours.
    DocContent c = test::rich_document();
    // With no characters, this paragraph has only its mark to carry the bold, size and colour, so
    // they are lost unless the mark's format is saved.
    auto empty = std::make_shared<Paragraph>();
    empty->para_id = next_generation();
    empty->mark_format.bold = true;
    empty->mark_format.size = 30;
    empty->mark_format.color = Rgb{1, 2, 3};
    c.paragraphs.push_back(empty);
    for (uint8_t level = 0; level < 9; ++level) {
        auto p = test::make_para("level " + std::to_string(level));
        // Levels 1, 4 and 7 become bullets and the other six are numbered, so the kind of list
        // changes within the run of list paragraphs.
        p->format.list_kind = level % 3 == 1 ? ListKind::Bullet : ListKind::Numbered;
        p->format.list_level = level;
        c.paragraphs.push_back(p);
    }
    auto before = test::make_para("into the table");
    // "into " takes offsets 0 to 4, so comment 1 starts at "the table". It goes on to the first
    // letter of cell a1 below, which makes one range cross from the body into the table.
    for (size_t k = 5; k < before->size(); ++k) before->formats[k].comment = 1;
    c.paragraphs.push_back(before);
    // Appends the cell and returns the same shared paragraph, so changes made through the result
    // also change the document.
    auto cell = [&](const std::string& text, uint32_t table, uint16_t row, uint16_t col) {
        c.paragraphs.push_back(test::make_cell_para(text, table, row, col));
        return c.paragraphs.back();
    };
    cell("a1", 9, 0, 0)->formats[0].comment = 1;
    // In row 0, b1 covers columns 1 and 2 next to a1 in column 0. Row 1 holds only columns 1 and
    // 2, so the empty place at its start has to survive as an offset.
    cell("b1", 9, 0, 1)->table_cell->grid_span = 2;
    cell("b2", 9, 1, 1);
    auto last = cell("c2", 9, 1, 2);
    last->formats[1].highlight = Rgb{0x80, 0x80, 0x80};
    last->format.alignment = Alignment::Right;
    c.tables[9] = TableInfo{{1000, 2000, 3000}, false};
    // The author's name contains markup characters, which must be escaped on saving and restored
    // on opening.
    c.comments[1] = Comment{"A <b>", "", "", ""};
    // The text has 19 characters: the first 16 take the named highlights, one each, and X, Y and Z
    // at offsets 16 to 18 are left for the colours set below.
    auto colours = test::make_para("0123456789abcdefXYZ");
    for (size_t k = 0; k < kHighlightTable.size(); ++k) colours->formats[k].highlight = kHighlightTable[k].rgb;
    // Black and white are set explicitly here and must come back as set values, not as a missing
    // colour.
    colours->formats[16].color = Rgb{0, 0, 0};
    colours->formats[17].color = Rgb{0xFF, 0xFF, 0xFF};
    colours->formats[18].highlight = Rgb{1, 2, 3};
    c.paragraphs.push_back(colours);
    // Tables 11 and 12 touch with no paragraph between them and must not be merged into one.
    // Neither gets an entry in c.tables.
    cell("t1", 11, 0, 0);
    // The pointer returned by cell is a temporary, but the paragraph list holds the paragraph as
    // well, so the formats stay alive during the loop. Both letters carry comment 2, so its range
    // ends with the last cell.
    for (CharFormat& f : cell("t2", 12, 0, 0)->formats) f.comment = 2;
    c.comments[2] = Comment{"Z", "Z", "", "end"};
    // An empty paragraph closes the document, because one that ends in a table gains such a
    // paragraph on the way and would no longer have the same length.
    c.paragraphs.push_back(test::make_para(""));
    return c;
}

TEST(RoundTrip, EveryModelFeatureComesBack) {
    const DocContent original = every_feature_document();
    const DocContent reopened = save_and_open(original);
    expect_same_model(original, reopened);
    // Tables without a map entry come back with borders and one column.
    EXPECT_EQ(reopened.tables.size(), 4u);
    ASSERT_EQ(reopened.objects.size(), 1u);
    ASSERT_TRUE(reopened.objects[0]->picture.has_value());
    EXPECT_EQ(*reopened.objects[0]->picture->bytes, test::tiny_png());

    // Ending in a table adds the empty paragraph after it, and nothing else.
    DocContent ends_in_table = original;
    // The copy has its own paragraph list, so removing the last entry leaves original as it was.
    ends_in_table.paragraphs.pop_back();
    const DocContent again = save_and_open(ends_in_table);
    ASSERT_EQ(again.size(), ends_in_table.size() + 1);
    EXPECT_TRUE(again.paragraphs.back()->chars.empty());
    EXPECT_FALSE(again.paragraphs.back()->table_cell);
    // Comments 1 and 2 come from the paragraphs added above, the third from the rich document.
    EXPECT_EQ(again.comments.size(), 3u);
}

TEST(RoundTrip, SaveOpenSaveRepeatsTheBytes) {
    for (const DocContent& original : {new_document(), test::rich_document()}) {
        auto first = save_docx(original);
        ASSERT_TRUE(first.has_value());
        auto reopened = reopen(*first);
        ASSERT_TRUE(reopened.has_value());
        auto second = save_docx(*reopened);
        ASSERT_TRUE(second.has_value());
        // The whole files are compared first. Only if they differ are the packages unpacked to
        // name the parts that changed; these checks are not fatal, so several parts can be
        // reported at once.
        if (*first != *second) {
            const auto a = test::read_package(*first);
            const auto b = test::read_package(*second);
            EXPECT_EQ(a.names, b.names);
            for (const auto& [name, bytes] : a.bytes) {
                auto other = b.bytes.find(name);
                if (other != b.bytes.end()) {
                    EXPECT_EQ(bytes, other->second) << name;
                }
            }
            // Needed as a failure of its own, since two packages may hold equal parts and still
            // differ as archives, for example in the order of their entries.
            ADD_FAILURE() << "the second save differs";
        }
    }
}

// Here the starting point is a document that came from a package, so whatever the reader attached
// to it is saved as well.
TEST(RoundTrip, OpenSaveOpenKeepsAnOpenedPackage) {
    auto first = save_docx(test::rich_document());
    ASSERT_TRUE(first.has_value());
    auto opened = reopen(*first);
    ASSERT_TRUE(opened.has_value());
    const DocContent again = save_and_open(*opened);
    expect_same_model(*opened, again);
    ASSERT_EQ(again.objects.size(), opened->objects.size());
    ASSERT_TRUE(again.objects[0]->picture.has_value());
    EXPECT_EQ(*again.objects[0]->picture->bytes, test::tiny_png());
}

TEST(RoundTrip, HeadersFootersAndPageSetupSurvive) {
    // A package with a header, a footer and a title page, as another program would write it.
    DocContent content = test::doc_with({"body"});
    auto extras = std::make_shared<PackageExtras>();
    const std::string ns = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    // The same part is addressed in three ways in this setup: word/header1.xml as a part name,
    // header1.xml as a relationship target relative to the main document, and /word/header1.xml in
    // the content types. All three have to agree for the part to be found.
    extras->kept_parts = {
        {"word/header1.xml", std::make_shared<const std::string>(test::kDeclaration + "<w:hdr" + ns +
                                                                 "><w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>")},
        {"word/footer1.xml", std::make_shared<const std::string>(test::kDeclaration + "<w:ftr" + ns +
                                                                 "><w:p><w:r><w:t>Foot</w:t></w:r></w:p></w:ftr>")},
    };
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    extras->kept_relationships = {{"rId8", rel + "header", "header1.xml", false},
                                  {"rId9", rel + "footer", "footer1.xml", false}};
    extras->content_type_overrides = {
        {"/word/header1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
        {"/word/footer1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"}};
    // Each reference names a page type and a relationship id, and the flag is true for the footer.
    // Word shows a "first" footer only when the section has a title page, hence title_page below.
    extras->header_footer_refs = {{"default", "rId8", false}, {"first", "rId9", true}};
    extras->header_distance = 400;
    extras->footer_distance = 500;
    extras->title_page = true;
    content.package_extras = extras;
    // The six values and the two distances above are all different, so swapping any two of them
    // would be noticed.
    content.page_setup = PageSetup{12240, 15840, 1000, 900, 800, 700};

    // The first round saves the extras built by hand, the second saves those the reader produced
    // from the first file.
    for (int round = 0; round < 2; ++round) {
        content = save_and_open(content);
        ASSERT_TRUE(content.package_extras);
        const PackageExtras& kept = *content.package_extras;
        EXPECT_EQ(kept.header_footer_refs.size(), 2u);
        EXPECT_EQ(kept.header_distance, 400u);
        EXPECT_EQ(kept.footer_distance, 500u);
        EXPECT_TRUE(kept.title_page);
        EXPECT_TRUE(kept.kept_parts.contains("word/header1.xml"));
        EXPECT_EQ(content.page_setup, (PageSetup{12240, 15840, 1000, 900, 800, 700}));
        ASSERT_TRUE(content.header_footers);
        // Slot 0 holds the default header and slot 1 the first-page footer, matching the two
        // references.
        ASSERT_TRUE(content.header_footers->headers[0]);
        EXPECT_EQ(test::texts(*content.header_footers->headers[0]), "Head");
        ASSERT_TRUE(content.header_footers->footers[1]);
        EXPECT_EQ(test::texts(*content.header_footers->footers[1]), "Foot");
        EXPECT_EQ(test::texts(content), "body");
    }
}

TEST(RoundTrip, PicturesInsertedAfterReopeningGetFreeNames) {
    // Save with two pictures, drop the first one's paragraph, reopen, insert another picture:
    // every later save must still succeed and keep every picture.
    DocContent content = new_document();
    content.paragraphs.clear();
    test::add_picture(content, "png", test::tiny_png());
    // The added text makes the bytes unique, so each picture can be recognised in the saved
    // package whatever its part is called.
    test::add_picture(content, "png", test::tiny_png() + "second");
    // Only object 1 is shown, so object 0 is left out of the package and a single object comes
    // back.
    content.paragraphs = {test::make_object_para(1), test::make_para("text")};
    DocContent reopened = save_and_open(content);
    ASSERT_EQ(reopened.objects.size(), 1u);
    // The reopened picture sits at index 0 and the new one at index 1. The new one needs a part
    // name and relationship id that do not clash with those already in the opened package.
    test::add_picture(reopened, "png", test::tiny_png() + "third");
    reopened.paragraphs.push_back(test::make_object_para(1));
    for (int round = 0; round < 3; ++round) {
        auto bytes = save_docx(reopened);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
        const auto package = test::read_package(*bytes);
        // Collects contents and not names, as the numbering may change from save to save but the
        // two pictures may not.
        std::set<std::string> media;
        for (const auto& [name, data] : package.bytes)
            if (name.starts_with("word/media/")) media.insert(data);
        EXPECT_EQ(media, (std::set<std::string>{test::tiny_png() + "second", test::tiny_png() + "third"}));
        auto next = reopen(*bytes);
        ASSERT_TRUE(next.has_value());
        reopened = std::move(*next);
        ASSERT_EQ(reopened.objects.size(), 2u);
    }
}

TEST(RoundTrip, CommentAddedAfterReopening) {
    DocContent content = test::doc_with({"abc", "def"});
    DocContent reopened = save_and_open(content);
    // Puts the comment on the "e" of "def" alone, in a document that had no comments when it was
    // opened.
    paragraph_mut(reopened, 1).formats[1].comment = 3;
    reopened.comments[3] = Comment{"Me", "M", "", "late"};
    const DocContent again = save_and_open(reopened);
    EXPECT_EQ(again.comments.size(), 1u);
    // Takes the first entry without asking for id 3, so this test leaves open which id the comment
    // has after the trip.
    EXPECT_EQ(again.comments.begin()->second.text, "late");
}

// Passing an error_code means a missing directory gives an empty list, not an exception, and the
// corpus test then skips itself. The list is sorted because directory order is unspecified.
std::vector<fs::path> corpus_files() {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(QUORVEL_CORPUS_DIR, error))
        if (entry.path().extension() == ".docx") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps line-end translation from damaging the archive. A file that cannot be opened
// yields an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each file survives open, save, open; saving again repeats the first save byte for byte.
TEST(RoundTrip, CorpusSurvivesOpenSaveOpen) {
    const std::vector<fs::path> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << QUORVEL_CORPUS_DIR;
    for (const fs::path& file : files) {
        // Adds the file name to each failure in this pass. A failed ASSERT ends the whole test, so
        // later files are not tried after it.
        SCOPED_TRACE(file.filename().string());
        auto opened = reopen(read_file(file));
        ASSERT_TRUE(opened.has_value()) << opened.error().message();
        auto saved = save_docx(*opened);
        ASSERT_TRUE(saved.has_value()) << saved.error().message();
        auto again = reopen(*saved);
        ASSERT_TRUE(again.has_value()) << again.error().message();
        expect_same_model(*opened, *again);
        // Stricter than the check inside expect_same_model, since the table ids must match too.
        // Both documents come from the reader, which has to number the same tables alike.
        EXPECT_EQ(opened->tables, again->tables);
        ASSERT_EQ(opened->objects.size(), again->objects.size());
        for (size_t i = 0; i < opened->objects.size(); ++i) {
            const EmbeddedObject& a = *opened->objects[i];
            const EmbeddedObject& b = *again->objects[i];
            // Kept markup must come back character for character, not merely with the same
            // meaning.
            EXPECT_EQ(a.raw_xml, b.raw_xml) << "object " << i;
            EXPECT_EQ(a.cx, b.cx) << "object " << i;
            EXPECT_EQ(a.cy, b.cy) << "object " << i;
            ASSERT_EQ(a.picture.has_value(), b.picture.has_value()) << "object " << i;
            if (a.picture) {
                EXPECT_EQ(*a.picture->bytes, *b.picture->bytes) << "object " << i;
            }
        }
        // Compares only whether headers and footers exist, not what they contain.
        EXPECT_EQ(opened->header_footers != nullptr, again->header_footers != nullptr);
        auto third = save_docx(*again);
        ASSERT_TRUE(third.has_value());
        if (*third != *saved) {
            const auto a = test::read_package(*saved);
            const auto b = test::read_package(*third);
            EXPECT_EQ(a.names, b.names);
            for (const auto& [name, bytes] : a.bytes)
                if (b.bytes.contains(name)) {
                    EXPECT_EQ(bytes, b.bytes.at(name)) << name;
                }
            ADD_FAILURE() << "the second save differs";
        }
    }
}


// Generated documents of every paragraph, run, list, table and page setting come back the same.
TEST(RoundTrip, GeneratedDocumentsComeBack) {
    // The seed is constant and the standard defines the sequence of mt19937, so a failing round
    // can be repeated.
    std::mt19937 rng(12345);
    // Gives 0 to n - 1, so n must be above zero. pick(4) == 0 is true about one time in four.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto byte = [&] { return static_cast<uint8_t>(rng()); };
    for (int round = 0; round < 300; ++round) {
        DocContent c = new_document();
        c.paragraphs.clear();
        // The characters below draw font indexes 0 to 3, which refer to entries of this table. The
        // last name tests the escaping of an apostrophe, an ampersand and angle brackets.
        for (const char* font : {"Arial", "Times New Roman", "O'Neil & <Co>"}) intern_font(c, font);
        uint32_t table = 100;
        uint16_t comment = 0;
        for (int i = 1 + pick(12); i > 0; --i) {
            if (pick(5) == 0) {
                // Rows may start at column 1 and cells may span two columns or hold two paragraphs.
                ++table;
                const int rows = 1 + pick(3), cols = 1 + pick(3);
                std::vector<uint32_t> grid;
                for (int k = 0; k < cols; ++k) grid.push_back(static_cast<uint32_t>(500 + 100 * pick(30)));
                // About a third of the tables get no entry, and their defaults after reopening are
                // not compared. The grid, when stored, has one width per column, from 500 to 3400.
                if (pick(3)) c.tables[table] = TableInfo{grid, pick(2) == 0};
                for (int r = 0; r < rows; ++r) {
                    // With more than one column, about a quarter of the rows start at column 1 and
                    // leave column 0 empty.
                    for (int col = cols > 1 && pick(4) == 0 ? 1 : 0; col < cols; ++col) {
                        auto p = test::make_cell_para(pick(3) ? "cell" : "", table, static_cast<uint16_t>(r),
                                                      static_cast<uint16_t>(col));
                        // The first row cannot continue a vertical merge because nothing stands
                        // above it; it may only start one.
                        if (r > 0 && pick(3) == 0)
                            p->table_cell->vertical_merge = VerticalMerge::Continue;
                        else if (pick(4) == 0)
                            p->table_cell->vertical_merge = VerticalMerge::Restart;
                        c.paragraphs.push_back(p);
                        // A span of two needs a column to its right, and the extra step then skips
                        // the covered one. With three columns, a spanning cell at column 0 takes 0
                        // and 1 and the next cell is placed at 2.
                        if (col + 1 < cols && pick(4) == 0) {
                            p->table_cell->grid_span = 2;
                            ++col;
                        } else if (pick(4) == 0) {
                            auto more = test::make_cell_para("more", table, 0, 0);
                            // Copying the whole cell puts the second paragraph into the same cell,
                            // span and merge included, so the zeros passed above do not matter.
                            more->table_cell = p->table_cell;
                            c.paragraphs.push_back(more);
                        }
                    }
                }
                continue;
            }
            // There is no continue after this block, so a text paragraph follows each picture.
            if (pick(6) == 0) {
                auto holder = std::make_shared<Paragraph>();
                holder->para_id = next_generation();
                // Both sides are whole points, 1 to 100 at 12700 EMU each.
                holder->inline_object = test::add_picture(c, pick(2) ? "png" : "jpg", test::tiny_png(),
                                                          12700 * static_cast<uint64_t>(1 + pick(100)),
                                                          12700 * static_cast<uint64_t>(1 + pick(100)));
                holder->format.alignment = static_cast<Alignment>(pick(4));
                c.paragraphs.push_back(holder);
            }
            std::string text;
            const int length = pick(10);
            // The string holds 12 characters, counting each escape as one, so the terminating zero
            // is not drawn. Spaces may fall at the ends or next to each other, and the others
            // include a tab and characters XML has to escape.
            for (int k = 0; k < length; ++k) text += "ab \t&<>\"'xyz"[pick(12)];
            auto p = test::make_para(text);
            for (CharFormat& f : p->formats) {
                f.bold = pick(3) == 0;
                f.italic = pick(3) == 0;
                f.underline = pick(4) == 0;
                f.strike = pick(4) == 0;
                if (pick(4) == 0) f.font = static_cast<uint8_t>(pick(4));
                if (pick(4) == 0) f.size = static_cast<uint16_t>(2 + pick(100));
                if (pick(4) == 0) f.color = Rgb{byte(), byte(), byte()};
                if (pick(4) == 0) f.highlight = pick(2) ? kHighlightTable[pick(16)].rgb : Rgb{byte(), byte(), byte()};
            }
            // Checking the length first also keeps pick from dividing by zero. For length 5 and
            // from 2, to lies between 3 and 5, so the range has at least one character and stays
            // inside the text.
            if (length > 0 && pick(3) == 0) {
                const int from = pick(length), to = from + 1 + pick(length - from);
                for (int k = from; k < to; ++k) p->formats[k].comment = comment;
                c.comments[comment] = Comment{"Au", "A", pick(2) ? "2024-01-01T00:00:00Z" : "", "note"};
                ++comment;
            }
            p->mark_format.bold = pick(4) == 0;
            if (pick(4) == 0) p->mark_format.size = 30;
            ParagraphFormat& pf = p->format;
            pf.style = static_cast<StyleKind>(pick(5));
            pf.alignment = static_cast<Alignment>(pick(4));
            pf.list_kind = static_cast<ListKind>(pick(3));
            pf.list_level = static_cast<uint8_t>(pick(9));
            pf.line_spacing = static_cast<int16_t>(240 + pick(481));
            pf.space_before = static_cast<uint16_t>(pick(1000));
            pf.space_after = static_cast<uint16_t>(pick(1000));
            pf.page_break_before = pick(5) == 0;
            c.paragraphs.push_back(p);
        }
        // Ends the document with body text, so a table drawn last does not gain an extra
        // paragraph.
        c.paragraphs.push_back(test::make_para("end"));
        auto twips = [&](int base, int range) { return static_cast<uint32_t>(base + pick(range)); };
        // Width and height lie between 3000 and 22999 and the other four values between 0 and
        // 2999.
        c.page_setup = PageSetup{twips(3000, 20000), twips(3000, 20000), twips(0, 3000),
                                 twips(0, 3000),     twips(0, 3000),     twips(0, 3000)};
        SCOPED_TRACE(round);
        const DocContent back = save_and_open(c);
        expect_same_model(c, back);
        // Each picture is shown by exactly one paragraph, so none may be dropped or doubled.
        EXPECT_EQ(c.objects.size(), back.objects.size());
        // Stops after the first failing round, which keeps the output down to one document.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace quorvel
