// Real documents written by other programs: what each one holds, read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "docx/open_docx.h"
#include "docx/save_docx.h"
#include "docx_read_helpers.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::texts_of;

// A row in the table names only the fields that matter for its document. The first test compares
// every field, so leaving one out is still a claim: without .warnings the document must give no
// warnings, and without .lists each paragraph must have ListKind::None.
struct Expected {
    std::vector<std::string> texts = {};
    std::vector<DocWarning> warnings = {};
    size_t table_cells = 0;  // paragraphs inside tables
    size_t tables = 0;
    size_t comments = 0;
    std::vector<ListKind> lists = {};  // list kind of each paragraph, when given
    // Counted apart from objects because an object can exist without its bytes:
    // external-picture.docx expects one K::Picture in objects and zero here.
    size_t pictures = 0;          // objects with picture bytes
    // Compared as an ordered list, so it must follow the order of content.objects.
    std::vector<ObjectKind> objects = {};
};

// The map is built on the first call and returned by reference, so find() and end() in separate
// calls refer to the same map.
const std::map<std::string, Expected>& expectations() {
    using K = ObjectKind;
    // Designated initializers have to follow the order in which Expected declares its fields;
    // moving a field there means reordering the rows that set it.
    static const std::map<std::string, Expected> table = {
        {"comments.docx", {.texts = {"Ouch."}, .comments = 2}},
        {"embedded-style-map.docx", {.texts = {"Walking on imported air"}}},
        {"empty.docx", {.texts = {""}}},
        {"endnotes.docx", {.texts = {"Ouch."}, .warnings = {1}}},
        {"external-picture.docx", {.texts = {""}, .objects = {K::Picture}}},
        {"footnote-hyperlink.docx", {.texts = {""}, .warnings = {1}}},
        {"footnotes.docx", {.texts = {"Ouch."}, .warnings = {1}}},
        {"simple-list.docx", {.texts = {"Apple", "Banana"}, .lists = {ListKind::Bullet, ListKind::Bullet}}},
        {"single-paragraph.docx", {.texts = {"Walking on imported air"}}},
        {"strict-format.docx", {.texts = {"Test"}}},
        {"strikethrough.docx", {.texts = {"Today's Special: Salmon Sold out"}}},
        {"tables.docx",
         {.texts = {"Above", "Top left", "Top right", "Bottom left", "Bottom right", "Below"},
          .table_cells = 4,
          .tables = 1}},
        {"text-box.docx", {.texts = {""}, .objects = {K::TextBox}}},
        {"tiny-picture-target-base-relative.docx", {.texts = {""}, .pictures = 1, .objects = {K::Picture}}},
        {"tiny-picture.docx", {.texts = {""}, .pictures = 1, .objects = {K::Picture}}},
        {"underline.docx", {.texts = {"The Sunset Tree"}}},
        {"utf8-bom.docx", {.texts = {"This XML has a byte order mark."}}},
    };
    return table;
}

fs::path corpus_dir() { return fs::path(QUORVEL_CORPUS_DIR); }

// Binary mode keeps the ZIP bytes unchanged where text mode would translate line ends. A file that
// can't be opened gives an empty string, so the failure shows up at the caller's check of
// open_docx.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Result<OpenedDocx> open_corpus(const std::string& name) { return open_docx(read_file(corpus_dir() / name)); }

// The loop walks the directory, not the table, so a new corpus file fails until it gets a row. The
// opposite case, a row whose file is gone, is caught by the count at the end.
TEST(CorpusReadTest, EveryDocumentOpensWithWhatItHolds) {
    if (!fs::is_directory(corpus_dir())) GTEST_SKIP() << "no corpus at " << corpus_dir();
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(corpus_dir())) {
        if (entry.path().extension() != ".docx") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        seen.insert(name);
        auto opened = open_docx(read_file(entry.path()));
        // An ASSERT leaves the whole test, so the first document that does not open also ends the
        // check of those after it and of the final count.
        ASSERT_TRUE(opened.has_value()) << opened.error().message();
        auto it = expectations().find(name);
        ASSERT_NE(it, expectations().end()) << "a document the table does not describe";
        const Expected& e = it->second;
        const DocContent& c = opened->content;
        EXPECT_EQ(texts_of(c), e.texts);
        EXPECT_EQ(opened->warnings, e.warnings);
        size_t cells = 0;
        // Adds 0 or 1 per paragraph. In tables.docx six paragraphs give 4, since "Above" and
        // "Below" stand outside the table.
        for (const auto& p : c.paragraphs) cells += p->table_cell.has_value();
        EXPECT_EQ(cells, e.table_cells);
        EXPECT_EQ(c.tables.size(), e.tables);
        EXPECT_EQ(c.comments.size(), e.comments);
        // An empty list stands for "no list anywhere", not for "unchecked"; the other branch tests
        // it.
        if (!e.lists.empty()) {
            // Must be an ASSERT: the loop below indexes e.lists by paragraph number and would run
            // past its end if the document had more paragraphs.
            ASSERT_EQ(c.size(), e.lists.size());
            for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c.para(i).format.list_kind, e.lists[i]);
        } else {
            for (const auto& p : c.paragraphs) EXPECT_EQ(p->format.list_kind, ListKind::None);
        }
        size_t pictures = 0;
        std::vector<ObjectKind> kinds;
        for (const auto& o : c.objects) {
            pictures += o->picture.has_value();
            kinds.push_back(o->kind);
        }
        EXPECT_EQ(pictures, e.pictures);
        EXPECT_EQ(kinds, e.objects);
        // Asserted first because the next line dereferences it.
        ASSERT_TRUE(c.package_extras);
        EXPECT_TRUE(c.package_extras->package_relationships.has_value());
    }
    // Each name in seen was found in the table and a set holds no duplicates, so equal sizes mean
    // that the files and the rows are the same names.
    EXPECT_EQ(seen.size(), expectations().size());
}

// Each block opens one document and looks at what the table above can't express. A failed ASSERT
// in one block also skips the blocks after it.
TEST(CorpusReadTest, DetailsOfSingleDocuments) {
    if (!fs::is_directory(corpus_dir())) GTEST_SKIP() << "no corpus at " << corpus_dir();
    {
        auto d = open_corpus("comments.docx");
        ASSERT_TRUE(d.has_value());
        const Paragraph& p = d->content.para(0);
        // The comment id is optional, and 0 is a real id. A character outside every comment holds
        // an empty optional, which does not equal 0, so this check can't pass by accident.
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.formats[i].comment, 0) << i;  // "Ouch"
        EXPECT_EQ(p.formats[4].comment, 1);  // ".", before the reference of the comment without a range
        EXPECT_EQ(d->content.comments.at(0), (Comment{"Michael Williamson", "MW", "2016-07-03T15:10:00Z",
                                                      "A tachyon walks into a bar."}));
        EXPECT_EQ(d->content.comments.at(1).text, "Fin.");
        // The comments part is generated on save, the theme and settings travel unchanged.
        const auto& kept = d->content.package_extras->kept_parts;
        EXPECT_FALSE(kept.contains("word/comments.xml"));
        EXPECT_TRUE(kept.contains("word/theme/theme1.xml"));
        EXPECT_TRUE(kept.contains("word/settings.xml"));
    }
    {
        auto d = open_corpus("tables.docx");
        ASSERT_TRUE(d.has_value());
        // Row and column of the four cells in document order. Paragraph 0 is "Above", hence the i
        // + 1 below: i = 2 reads paragraph 3, "Bottom left", and expects row 1, column 0.
        const std::pair<uint16_t, uint16_t> places[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (size_t i = 0; i < 4; ++i) {
            const auto& cell = d->content.para(i + 1).table_cell;
            ASSERT_TRUE(cell.has_value());
            EXPECT_EQ(cell->table_id, 1u);
            EXPECT_EQ(cell->row, places[i].first);
            EXPECT_EQ(cell->column, places[i].second);
        }
        // One grid entry for each of the two columns; the map is keyed by the table id that the
        // cells carry.
        EXPECT_EQ(d->content.tables.at(1).grid.size(), 2u);
    }
    {
        auto d = open_corpus("tiny-picture.docx");
        ASSERT_TRUE(d.has_value());
        ASSERT_EQ(d->content.objects.size(), 1u);
        const EmbeddedObject& o = *d->content.objects[0];
        EXPECT_EQ(o.picture->extension, "png");
        // A PNG file starts with a byte that is not a letter, followed by the letters PNG, so the
        // comparison starts at offset 1.
        EXPECT_EQ(o.picture->bytes->substr(1, 3), "PNG");
        EXPECT_EQ(o.v_align, kAlignInline);
        // Holds an index into content.objects. The value is optional, so 0u means "the first
        // object" and not "none".
        EXPECT_EQ(d->content.para(0).inline_object, 0u);
        EXPECT_TRUE(d->content.package_extras->kept_parts.contains("word/media/image1.png"));
    }
    {
        auto d = open_corpus("strikethrough.docx");
        ASSERT_TRUE(d.has_value());
        const Paragraph& p = d->content.para(0);
        // Only part of the text is struck through, so the first and the last character must
        // differ.
        EXPECT_TRUE(p.formats[0].strike);
        EXPECT_FALSE(p.formats.back().strike);
    }
    {
        auto d = open_corpus("underline.docx");
        ASSERT_TRUE(d.has_value());
        const Paragraph& p = d->content.para(0);
        // In "The Sunset Tree" index 0 is the T of "The" and index 4 is the S of "Sunset", after
        // three letters and a space. The paragraph mark has a format of its own, checked
        // separately below.
        EXPECT_TRUE(p.formats[0].bold);
        EXPECT_FALSE(p.formats[0].underline);
        EXPECT_TRUE(p.formats[4].underline);  // "Sunset"
        EXPECT_TRUE(p.mark_format.bold);
    }
    {
        auto d = open_corpus("text-box.docx");
        ASSERT_TRUE(d.has_value());
        ASSERT_EQ(d->content.objects.size(), 1u);
        EXPECT_EQ(d->content.objects[0]->text, "Datum plane");  // once, though both branches hold it
        // A floating object is listed by its index in anchored, while the picture of
        // tiny-picture.docx sits in inline_object.
        EXPECT_EQ(d->content.para(0).anchored, std::vector<uint32_t>{0});
    }
    {
        auto d = open_corpus("external-picture.docx");
        ASSERT_TRUE(d.has_value());
        // The object is kept although its picture lies outside the package; only the bytes are
        // absent.
        EXPECT_FALSE(d->content.objects[0]->picture);
    }
    {
        // Lengths in points: A4 with margins of an inch; the document says British English.
        auto d = open_corpus("strict-format.docx");
        ASSERT_TRUE(d.has_value());
        // The values are twentieths of a point: a page width of 595.3 pt becomes 11906, a height
        // of 841.9 pt becomes 16838, and 72 pt, one inch, becomes 1440.
        EXPECT_EQ(d->content.page_setup, (PageSetup{11906, 16838, 1440, 1440, 1440, 1440}));
        EXPECT_EQ(d->content.package_extras->header_distance, 708u);
        const DocumentLanguage british{"en-GB", "en-GB", "ar-SA"};
        EXPECT_EQ(d->content.package_extras->language, british);
    }
}

// How many characters each comment of the map holds.
std::map<uint16_t, size_t> comment_sizes(const DocContent& c) {
    std::map<uint16_t, size_t> sizes;
    // Every comment starts at zero so that one which no character carries still appears in the
    // result; without this the callers' "greater than 0" checks would never see it. For
    // comments.docx the result is 4 for comment 0 and 1 for comment 1.
    for (const auto& [id, comment] : c.comments) sizes[id] = 0;
    for (const auto& p : c.paragraphs)
        for (const CharFormat& f : p->formats)
            if (f.comment) ++sizes[*f.comment];
    return sizes;
}

// Compares the second reading with the first, not with the table, so it judges saving and
// reopening on their own.
TEST(CorpusReadTest, EveryDocumentSavedAndOpenedAgainKeepsItsTextAndComments) {
    if (!fs::is_directory(corpus_dir())) GTEST_SKIP() << "no corpus at " << corpus_dir();
    for (const auto& entry : fs::directory_iterator(corpus_dir())) {
        if (entry.path().extension() != ".docx") continue;
        SCOPED_TRACE(entry.path().filename().string());
        auto opened = open_docx(read_file(entry.path()));
        ASSERT_TRUE(opened.has_value());
        // Checked before saving as well, so that a failure of the same check further down points
        // at the save or the second reading.
        for (const auto& [id, size] : comment_sizes(opened->content)) EXPECT_GT(size, 0u) << "comment " << id;
        auto saved = save_docx(opened->content);
        ASSERT_TRUE(saved.has_value());
        auto again = open_docx(*saved);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(texts_of(again->content), texts_of(opened->content));
        EXPECT_EQ(again->content.comments.size(), opened->content.comments.size());
        for (const auto& [id, size] : comment_sizes(again->content)) EXPECT_GT(size, 0u) << "comment " << id;
        // A document that names no language is held to nothing here; where there is one, it must
        // come back equal.
        if (opened->content.package_extras->language) {
            EXPECT_EQ(again->content.package_extras->language, opened->content.package_extras->language);
        }
        EXPECT_EQ(again->content.page_setup, opened->content.page_setup);
    }
}

}  // namespace
}  // namespace quorvel
