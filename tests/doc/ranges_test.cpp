/*
 * Checks copying a range of a document and pasting it back, into the same document or another.
 * Copying yields two things that travel together in an InternalClipboard: plain text and a
 * fragment with paragraphs, fonts and objects. paste_text compares the text it is given with the
 * clip's own text and uses the fragment when they match, otherwise it inserts plain text. The
 * later tests follow what has to be translated on the way: font indices, comment ids, object
 * indices, cell membership and ownership of pictures.
 */
#include <gtest/gtest.h>

#include "doc/editing.h"
#include "doc/paste.h"
#include "doc/ranges.h"
#include "doc/undo.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The bytes are no real image; these tests compare the pointer to them and do not decode. The
// owner is a parameter, so that an object can belong to the source or the target document.
ObjectRef picture_object(uint64_t owner) {
    auto o = std::make_shared<EmbeddedObject>();
    o->text = "pic";
    o->picture = PictureData{"png", std::make_shared<const std::string>("PNGDATA")};
    o->cx = 100;
    o->cy = 200;
    o->owner_doc_id = owner;
    return o;
}

// Selects [p, q) and copies it the way the copy command does.
InternalClipboard copy_of(const DocContent& c, Position p, Position q) {
    return InternalClipboard{range_text(c, p, q), copy_range(c, p, q)};
}

CharFormat bold_format() {
    CharFormat f;
    f.bold = true;
    return f;
}
CharFormat italic_format() {
    CharFormat f;
    f.italic = true;
    return f;
}
CharFormat commented(uint16_t id) {
    CharFormat f;
    f.comment = id;
    return f;
}

}  // namespace

TEST(RangeText, JoinsParagraphsWithCrLf) {
    DocContent c = doc_with({"Hello", "World", "x\t\xEE\x80\x80"});
    // The object paragraph goes in at index 2, so "x" moves to 3 and the cell paragraph becomes 4.
    // In the last case below, offset 99 in "Hello" is clamped to its end, which is why that text
    // begins with a line break.
    c.paragraphs.insert(c.paragraphs.begin() + 2, make_object_para(0));
    c.paragraphs.push_back(make_cell_para("cell", 1, 0, 0));
    struct Case {
        Position p, q;
        std::string expect;
    } cases[] = {
        {{0, 2}, {1, 3}, "llo\r\nWor"},
        {{1, 3}, {0, 2}, "llo\r\nWor"},  // either order
        {{1, 1}, {1, 1}, ""},
        {{1, 0}, {3, 5}, "World\r\n\r\nx\t\xEE\x80\x80"},  // object gives an empty line
        {{3, 0}, {4, 4}, "x\t\xEE\x80\x80\r\ncell"},
        {{0, 99}, {99, 99}, "\r\nWorld\r\n\r\nx\t\xEE\x80\x80\r\ncell"},  // clamped
    };
    for (const auto& k : cases) EXPECT_EQ(range_text(c, k.p, k.q), k.expect);
}

TEST(CopyRange, SlicesWithFontsObjectsAndNewIds) {
    DocContent c = doc_with({"abc", "def"});
    c.objects.push_back(picture_object(c.doc_id));
    c.fonts.names.push_back("Arial");
    const uint64_t id0 = c.para(0).para_id, rev = c.revision;
    // The ends are given in reverse and must be put in order first: "abc" from 1 gives "bc", "def"
    // up to 2 gives "de". Paragraphs get new ids, while the object is shared by pointer. The
    // source keeps its revision, since copying is no edit.
    const ClipboardFragment f = copy_range(c, {1, 2}, {0, 1});
    ASSERT_EQ(f.fragment_paragraphs.size(), 2u);
    EXPECT_EQ(text_of(f.fragment_paragraphs[0]), "bc");
    EXPECT_EQ(text_of(f.fragment_paragraphs[1]), "de");
    EXPECT_NE(f.fragment_paragraphs[0].para_id, id0);
    EXPECT_EQ(f.fragment_fonts, c.fonts.names);
    ASSERT_EQ(f.fragment_objects.size(), 1u);
    EXPECT_EQ(f.fragment_objects[0], c.objects[0]);
    EXPECT_EQ(f.source_doc_id, c.doc_id);
    EXPECT_EQ(c.revision, rev);
    EXPECT_EQ(c.para(0).para_id, id0);
}

TEST(PasteText, PlainUnlessOurOwnLastCopy) {
    Doc doc = make_doc(doc_with({"abc", "xy"}));
    // Bold in the source shows which path a paste took: the fragment brings it along, plain text
    // cannot.
    paragraph_mut(doc.content, 0).formats.assign(3, bold_format());
    const InternalClipboard clip = copy_of(doc.content, {0, 0}, {0, 3});
    set_caret(doc, {1, 1});
    paste_text(doc, "abc", &clip);
    EXPECT_EQ(texts(doc.content), "abc|xabcy");
    for (size_t i = 1; i <= 3; ++i) EXPECT_TRUE(doc.content.para(1).formats[i].bold);
    EXPECT_EQ(doc.caret, (Position{1, 4}));
    EXPECT_EQ(doc.undo_stack.size(), 1u);

    // Another program replaced the clipboard's text: plain in the typing format ('x' is plain).
    set_caret(doc, {1, 1});
    paste_text(doc, "abd", &clip);
    EXPECT_EQ(text_of(doc.content.para(1)), "xabdabcy");
    EXPECT_FALSE(doc.content.para(1).formats[1].bold);
    EXPECT_EQ(doc.undo_stack.size(), 2u);

    // Only line ends: no step; CRLF from elsewhere splits once.
    paste_text(doc, "", &clip);
    EXPECT_EQ(doc.undo_stack.size(), 2u);
    // The caret is inside "abc", so the lone line break splits it into "a" and "bc".
    set_caret(doc, {0, 1});
    paste_text(doc, "\r\n", nullptr);
    EXPECT_EQ(texts(doc.content), "a|bc|xabdabcy");
    EXPECT_EQ(doc.caret, (Position{1, 0}));
}

TEST(PasteText, ReplacesSelectionAndMatchesAfterLineEndNormalisation) {
    DocContent src = doc_with({"one", "two"});
    paragraph_mut(src, 1).formats.assign(3, italic_format());
    // The clip's text is "one\r\ntwo". The bare LF given below still has to count as the same
    // text, and the italic of "two" proves that the fragment was used.
    const InternalClipboard clip = copy_of(src, {0, 0}, {1, 3});
    Doc doc = make_doc(doc_with({"XYZ"}));
    doc.anchor = {0, 1};
    doc.caret = {0, 2};
    paste_text(doc, "one\ntwo", &clip);  // the system clipboard may give bare LF
    EXPECT_EQ(texts(doc.content), "Xone|twoZ");
    EXPECT_TRUE(doc.content.para(1).formats[0].italic);
    EXPECT_EQ(doc.anchor, (Position{1, 3}));
    EXPECT_EQ(doc.caret, (Position{1, 3}));
}

TEST(PasteText, FontsRemappedByNameAndCommentsKeptOnlyInSameDocument) {
    DocContent src = new_document();
    // Arial is font 0 here but becomes font 1 in the other document, which already has a name in
    // slot 0. The index must therefore be translated by name and not copied.
    src.fonts.names = {"Arial"};
    src.paragraphs[0] = make_para("ab", commented(3));
    src.comments[3] = Comment{"A", "A", "d", "t"};
    const InternalClipboard clip = copy_of(src, {0, 0}, {0, 2});

    Doc other = make_doc(new_document());
    paste_text(other, "ab", &clip);
    ASSERT_EQ(other.content.fonts.names.size(), 2u);
    EXPECT_EQ(other.content.fonts.names[1], "Arial");
    EXPECT_EQ(other.content.para(0).formats[0].font, 1);
    EXPECT_FALSE(other.content.para(0).formats[0].comment);
    EXPECT_FALSE(other.content.para(0).mark_format.comment);

    // Built from src itself and so carrying its document id: comment 3 means the same thing here,
    // and both the old and the pasted characters keep it.
    Doc same = make_doc(src);
    set_caret(same, {0, 2});
    paste_text(same, "ab", &clip);
    EXPECT_EQ(same.content.fonts.names.size(), 1u);
    for (const auto& f : same.content.para(0).formats) EXPECT_EQ(f.comment, std::optional<uint16_t>(3));

    // A full table maps a name it cannot add to font 0.
    Doc full = make_doc(new_document());
    // Counting starts at 1 because a new document already has one font name; the loop fills the
    // table to exactly kMaxFonts.
    for (size_t n = 1; n < kMaxFonts; ++n) full.content.fonts.names.push_back("F" + std::to_string(n));
    paste_text(full, "ab", &clip);
    EXPECT_EQ(full.content.fonts.names.size(), kMaxFonts);
    EXPECT_EQ(full.content.para(0).formats[0].font, 0);
}

// The first and last copied paragraphs merge into the halves of the split one and take its format,
// so Heading1 and Center are lost. A paragraph in the middle keeps its own alignment but takes on
// the cell at the caret.
TEST(PasteText, ParagraphsTakeInsertionFormatAndPlacement) {
    DocContent src = doc_with({"Head", "Body"});
    paragraph_mut(src, 0).format.style = StyleKind::Heading1;
    paragraph_mut(src, 1).format.alignment = Alignment::Center;
    const InternalClipboard two = copy_of(src, {0, 0}, {1, 4});
    Doc doc = make_doc(doc_with({"xyz"}));
    set_caret(doc, {0, 2});
    paste_text(doc, two.text, &two);
    EXPECT_EQ(texts(doc.content), "xyHead|Bodyz");
    EXPECT_EQ(doc.content.para(0).format.style, StyleKind::Normal);
    EXPECT_EQ(doc.content.para(1).format, ParagraphFormat{});
    EXPECT_EQ(doc.caret, (Position{1, 4}));

    // Three body paragraphs pasted into a cell: the middle one joins that cell.
    DocContent three = doc_with({"a", "b", "c"});
    paragraph_mut(three, 1).format.alignment = Alignment::Right;
    const InternalClipboard clip = copy_of(three, {0, 0}, {2, 1});
    Doc table = make_doc(doc_with({"before"}));
    table.content.paragraphs.push_back(make_cell_para("cell", 7, 0, 0));
    set_caret(table, {1, 2});
    paste_text(table, clip.text, &clip);
    EXPECT_EQ(texts(table.content), "before|cea|b|cll");
    for (size_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(table.content.para(i).table_cell) << i;
        EXPECT_EQ(table.content.para(i).table_cell->table_id, 7u);
    }
    EXPECT_EQ(table.content.para(2).format.alignment, Alignment::Right);
}

TEST(PasteText, PictureFromAnotherDocumentIsAdopted) {
    DocContent src = doc_with({"a"});
    src.objects.push_back(picture_object(src.doc_id));
    src.paragraphs[0] = make_object_para(0);
    // An anchored object is added to show that the pasted picture paragraph arrives without it.
    src.paragraphs[0]->anchored = {0};
    const InternalClipboard clip = copy_of(src, {0, 0}, {0, 0});
    ASSERT_EQ(clip.text, "");  // an object paragraph alone copies as no text; paste by its own text
    Doc doc = make_doc(doc_with({"xy"}));
    set_caret(doc, {0, 1});
    InternalClipboard with_text = clip;
    with_text.text = "\r\n";
    paste_text(doc, "\r\n", &with_text);
    EXPECT_EQ(texts(doc.content), "x||y");
    ASSERT_EQ(doc.content.objects.size(), 1u);
    const EmbeddedObject& o = *doc.content.objects[0];
    EXPECT_EQ(o.owner_doc_id, doc.content.doc_id);
    EXPECT_EQ(o.picture->bytes, src.objects[0]->picture->bytes);  // shared bytes
    EXPECT_TRUE(o.run_level);
    EXPECT_EQ(o.v_align, kAlignInline);
    EXPECT_EQ(o.cx, 100u);
    EXPECT_EQ(doc.content.para(1).inline_object, std::optional<uint32_t>(0));
    EXPECT_TRUE(doc.content.para(1).anchored.empty());
    EXPECT_EQ(doc.caret, (Position{2, 0}));
}

TEST(PasteText, AdoptingAPictureDrawsNoExtraCounterValue) {
    DocContent src = new_document();
    src.objects.push_back(picture_object(src.doc_id));
    src.paragraphs[0] = make_object_para(0);
    InternalClipboard clip = copy_of(src, {0, 0}, {0, 0});
    clip.text = "\r\n";
    Doc doc = make_doc(doc_with({"xy"}));
    set_caret(doc, {0, 1});
    // next_generation draws a value itself, so the values used by the paste lie strictly between
    // before and after, and their count is after - before - 1. The revision checked below is the
    // second to last of them.
    const uint64_t before = next_generation();
    paste_text(doc, "\r\n", &clip);
    const uint64_t after = next_generation();
    // Two default paragraphs around the picture (2), the first merged in (2), the split (3),
    // the picture paragraph's id (1), the revision for the insertion (1), the last merged in (2).
    // Appending the object itself draws nothing.
    EXPECT_EQ(after - before - 1, 11u);
    EXPECT_EQ(doc.content.revision, after - 2);
    EXPECT_EQ(doc.content.objects.size(), 1u);
}

// An index is valid after a paste only if its slot still holds the very object that was copied.
// Otherwise a picture is added again under a new index: slot 0 when the list was emptied, slot 1
// when another picture took slot 0. A shape that is gone has no picture to add, so its paragraph
// loses the index.
TEST(PasteText, ObjectIndexKeptOnlyWhileItNamesTheCopiedObject) {
    struct Case {
        const char* name;
        int change;  // 0 none, 1 objects emptied (undo), 2 slot now holds another picture, 3 non-picture gone
        size_t objects_after;
        std::optional<uint32_t> index;
    } cases[] = {
        {"same object", 0, 1, 0},
        {"list shortened", 1, 1, 0},   // adopted again as a new object
        {"other picture", 2, 2, 1},
        {"non-picture gone", 3, 0, std::nullopt},
    };
    for (const auto& k : cases) {
        Doc doc = make_doc(doc_with({"", "xy"}));
        ObjectRef obj = picture_object(doc.content.doc_id);
        if (k.change == 3) {
            auto shape = std::make_shared<EmbeddedObject>();
            shape->kind = ObjectKind::Shape;
            obj = shape;
        }
        doc.content.objects.push_back(obj);
        doc.content.paragraphs[0] = make_object_para(0);
        InternalClipboard clip = copy_of(doc.content, {0, 0}, {0, 0});
        clip.text = "\r\n";
        if (k.change == 1 || k.change == 3) doc.content.objects.clear();
        // Equal in content but a separate object, so a comparison by value would wrongly keep
        // index 0.
        if (k.change == 2) doc.content.objects[0] = picture_object(doc.content.doc_id);
        set_caret(doc, {1, 1});
        paste_text(doc, "\r\n", &clip);
        EXPECT_EQ(doc.content.objects.size(), k.objects_after) << k.name;
        if (!k.index) {
            // Dropped: the pasted paragraph is empty text merged at the caret.
            EXPECT_EQ(texts(doc.content), "|xy") << k.name;
            continue;
        }
        // The picture splits "xy", which gives the old object paragraph, "x", the picture and "y";
        // the pasted one is at index 2.
        ASSERT_EQ(doc.content.size(), 4u) << k.name;
        EXPECT_EQ(doc.content.para(2).inline_object, k.index) << k.name;
        {
            EXPECT_EQ(doc.content.objects[*k.index]->picture->bytes, obj->picture->bytes) << k.name;
        }
    }
}

TEST(PasteText, UndoRestoresAll) {
    Doc doc = make_doc(doc_with({"ab"}));
    const InternalClipboard clip = copy_of(doc.content, {0, 0}, {0, 2});
    set_caret(doc, {0, 2});
    paste_text(doc, "ab", &clip);
    EXPECT_EQ(texts(doc.content), "abab");
    undo(doc);
    EXPECT_EQ(texts(doc.content), "ab");
}
