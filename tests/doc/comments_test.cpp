/*
 * Runs the comment operations on small documents and reads the outcome from the comment map, the
 * ids carried by characters and paragraph marks, and the undo stack. doc_selecting prepares text
 * and selection, add_comment, delete_comment or select_comment acts on it, and anchors turns one
 * paragraph's ids into a short string that can be compared. Several tests keep working on the
 * document left by their earlier steps, so ids and undo counts depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include "doc/comments.h"
#include "doc/editing.h"
#include "doc/undo.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Month, day, hour, minute and second are single digits, so the expected 2025-03-07T09:05:03Z also
// proves that the date is padded with zeros.
class FixedClock final : public UtcClock {
public:
    UtcTime now() const override { return UtcTime{2025, 3, 7, 9, 5, 3}; }
};

const FixedClock kClock;

// Stores both positions unclamped, so callers must pass ones that exist. The anchor may lie after
// the caret, which makes a backwards selection.
Doc doc_selecting(std::initializer_list<std::string> paras, Position anchor, Position caret) {
    Doc doc = make_doc(doc_with(paras));
    doc.anchor = anchor;
    doc.caret = caret;
    return doc;
}

// Per character: the comment id as a digit, '.' for none; the mark after '/'.
std::string anchors(const Paragraph& p) {
    std::string out;
    // The id is added to '0', so only ids 0 to 9 read as digits; tests comparing this string must
    // keep their ids that small.
    for (const auto& f : p.formats) out += f.comment ? static_cast<char>('0' + *f.comment) : '.';
    out += '/';
    out += p.mark_format.comment ? static_cast<char>('0' + *p.mark_format.comment) : '.';
    return out;
}

}  // namespace

TEST(AddComment, RecordIdsDateInitialsAndTrim) {
    Doc doc = doc_selecting({"foo bar"}, {0, 1}, {0, 1});
    ASSERT_TRUE(add_comment(doc, "  ada  lovelace ", " \r\n note\nline two \t", kClock));
    ASSERT_EQ(doc.content.comments.count(0), 1u);
    const Comment& c = doc.content.comments.at(0);
    // The author is kept exactly as given, while the initials skip the extra spaces and the text
    // loses only its outer white space, not its inner line break.
    EXPECT_EQ(c.author, "  ada  lovelace ");
    EXPECT_EQ(c.initials, "AL");
    EXPECT_EQ(c.date, "2025-03-07T09:05:03Z");
    EXPECT_EQ(c.text, "note\nline two");
    // With nothing selected, the caret at offset 1 stands for its word plus the space after it:
    // offsets 0 to 4 of "foo bar". The mark stays free because "bar" is not covered.
    EXPECT_EQ(anchors(doc.content.para(0)), "0000.../.");
    EXPECT_EQ(doc.anchor, (Position{0, 0}));
    EXPECT_EQ(doc.caret, (Position{0, 4}));
    EXPECT_EQ(doc.undo_stack.size(), 1u);

    // Ids continue after the largest; initials follow full upper-casing.
    doc.content.comments[5] = Comment{};
    // The caret is now inside "bar". The new id is 6 although 1 to 4 are unused, and three
    // characters are covered because no space follows the word.
    set_caret(doc, {0, 5});
    ASSERT_TRUE(add_comment(doc, "\xC3\x9F" "ob \xC3\xA9va", "x", kClock));  // "ßob éva"
    EXPECT_EQ(doc.content.comments.at(6).initials, "SS\xC3\x89");
    EXPECT_EQ(anchors(doc.content.para(0)).substr(4), "\x36\x36\x36/.");  // '0'+6
}

TEST(AddComment, SystemClockDate) {
    Doc doc = doc_selecting({"word"}, {0, 0}, {0, 4});
    ASSERT_TRUE(add_comment(doc, "A", "t"));
    const std::string& date = doc.content.comments.at(0).date;
    // The real time can't be predicted, so only the shape is checked: 10 characters of date, the
    // T, 8 of time and the Z make 20.
    ASSERT_EQ(date.size(), 20u);
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[10], 'T');
    EXPECT_EQ(date.back(), 'Z');
}

TEST(AddComment, Anchors) {
    // A paragraph mark takes the id only if the whole paragraph is covered. From offset 2 of "abc"
    // the selection runs on into the next paragraph, yet the first gives "..0/."; "de" is covered
    // from end to end and gives "00/0". An empty paragraph in between can carry the comment on its
    // mark alone.
    struct Case {
        const char* name;
        std::initializer_list<std::string> paras;
        Position a, b;
        std::vector<std::string> expect;
    } cases[] = {
        {"from offset 2 to end of next", {"abc", "de"}, {0, 2}, {1, 2}, {"..0/.", "00/0"}},
        {"empty middle paragraph", {"ab", "", "cd"}, {0, 1}, {2, 1}, {".0/.", "/0", "0./."}},
        {"whole first paragraph", {"ab", "cd"}, {0, 0}, {1, 1}, {"00/0", "0./."}},
        {"backwards selection", {"abc"}, {0, 3}, {0, 1}, {".00/."}},
    };
    for (const auto& k : cases) {
        Doc doc = doc_selecting(k.paras, k.a, k.b);
        ASSERT_TRUE(add_comment(doc, "A", "t", kClock)) << k.name;
        for (size_t i = 0; i < k.expect.size(); ++i)
            EXPECT_EQ(anchors(doc.content.para(i)), k.expect[i]) << k.name << " " << i;
        // The selection comes back in document order, so a backwards one is turned round.
        EXPECT_EQ(doc.anchor, std::min(k.a, k.b)) << k.name;
        EXPECT_EQ(doc.caret, std::max(k.a, k.b)) << k.name;
    }
}

TEST(AddComment, RefusedWithoutChange) {
    // Each case must fail before anything is recorded. The blank text includes a no-break space,
    // which counts as white space too. From the end of "ab" to the start of "cd" no character is
    // selected and neither paragraph is wholly covered.
    struct Case {
        const char* name;
        std::initializer_list<std::string> paras;
        Position a, b;
        const char* text;
        bool object = false;
        bool full_ids = false;
    } cases[] = {
        {"empty paragraph", {""}, {0, 0}, {0, 0}, "t"},
        {"blank text", {"abc"}, {0, 0}, {0, 2}, " \t\r\n\xC2\xA0"},
        {"end of one to start of next", {"ab", "cd"}, {0, 2}, {1, 0}, "t"},
        {"object paragraph", {"x"}, {0, 0}, {0, 0}, "t", true},
        {"ids exhausted", {"abc"}, {0, 0}, {0, 2}, "t", false, true},
    };
    for (const auto& k : cases) {
        Doc doc = doc_selecting(k.paras, k.a, k.b);
        if (k.object) doc.content.paragraphs[0] = make_object_para(0);
        // The next id is one above the largest, so 65535 alone exhausts them, even with the lower
        // ids free.
        if (k.full_ids) doc.content.comments[65535] = Comment{};
        const uint64_t rev = doc.content.revision;
        const size_t count = doc.content.comments.size();
        EXPECT_FALSE(add_comment(doc, "A", k.text, kClock)) << k.name;
        EXPECT_TRUE(doc.undo_stack.empty()) << k.name;
        EXPECT_EQ(doc.content.revision, rev) << k.name;
        EXPECT_EQ(doc.content.comments.size(), count) << k.name;
        EXPECT_EQ(doc.anchor, k.a) << k.name;
    }
    // The end of an empty paragraph to the next: the empty paragraph is wholly covered.
    Doc doc = doc_selecting({"", "cd"}, {0, 0}, {1, 0});
    EXPECT_TRUE(add_comment(doc, "A", "t", kClock));
    EXPECT_EQ(anchors(doc.content.para(0)), "/0");
}

TEST(AddComment, MovesCharactersFromAnOlderComment) {
    Doc doc = doc_selecting({"abcd"}, {0, 0}, {0, 4});
    ASSERT_TRUE(add_comment(doc, "A", "first", kClock));
    doc.anchor = {0, 1};
    doc.caret = {0, 3};
    ASSERT_TRUE(add_comment(doc, "A", "second", kClock));
    // A character holds one comment id, so offsets 1 and 2 pass to comment 1. The mark stays with
    // comment 0 because the second selection doesn't cover the whole paragraph.
    EXPECT_EQ(anchors(doc.content.para(0)), "0110/0");
    select_comment(doc, 0);
    EXPECT_EQ(doc.anchor, (Position{0, 0}));
    EXPECT_EQ(doc.caret, (Position{0, 4}));  // spans the other comment's characters
}

TEST(DeleteComment, ClearsOnlyItsAnchorAndAlwaysSteps) {
    Doc doc = doc_selecting({"ab", "cd"}, {0, 0}, {1, 1});
    ASSERT_TRUE(add_comment(doc, "A", "t", kClock));
    doc.anchor = {1, 1};
    doc.caret = {1, 2};
    ASSERT_TRUE(add_comment(doc, "A", "u", kClock));
    // Paragraph 1 reads "01/." here, with characters of both comments. Deleting comment 0
    // therefore has to change it and renew its id.
    const uint64_t untouched = doc.content.para(1).para_id;
    delete_comment(doc, 0);
    EXPECT_EQ(anchors(doc.content.para(0)), "../.");
    EXPECT_EQ(anchors(doc.content.para(1)), ".1/.");
    EXPECT_NE(doc.content.para(1).para_id, untouched);
    EXPECT_EQ(doc.content.comments.count(0), 0u);
    EXPECT_EQ(doc.undo_stack.size(), 3u);

    // An id nothing carries: removed from the map, a step and a new revision.
    doc.content.comments[9] = Comment{};
    const uint64_t id0 = doc.content.para(0).para_id, rev = doc.content.revision;
    delete_comment(doc, 9);
    EXPECT_EQ(doc.content.comments.count(9), 0u);
    EXPECT_EQ(doc.undo_stack.size(), 4u);
    EXPECT_NE(doc.content.revision, rev);
    EXPECT_EQ(doc.content.para(0).para_id, id0);

    // The first undo takes back the removal of id 9, the second that of comment 0 with its
    // anchors.
    undo(doc);
    undo(doc);
    EXPECT_EQ(anchors(doc.content.para(0)), "00/0");
    EXPECT_EQ(doc.content.comments.count(0), 1u);
}

TEST(SelectComment, MarkOnlySelectsNothingAndTypingStartsNewStep) {
    Doc doc = doc_selecting({"", "xy"}, {0, 0}, {0, 0});
    paragraph_mut(doc.content, 0).mark_format.comment = 2;
    doc.content.comments[2] = Comment{};
    // Cleared first, so the check below shows that a comment found only on a mark requests no
    // scrolling.
    doc.scroll_to_caret = false;
    select_comment(doc, 2);
    EXPECT_EQ(doc.anchor, (Position{0, 0}));
    EXPECT_EQ(doc.caret, (Position{0, 0}));
    EXPECT_FALSE(doc.scroll_to_caret);

    paragraph_mut(doc.content, 1).formats[1].comment = 3;
    type_text(doc, "a");
    doc.typing_format = CharFormat{};
    select_comment(doc, 3);
    EXPECT_EQ(doc.anchor, (Position{1, 1}));
    EXPECT_EQ(doc.caret, (Position{1, 2}));
    EXPECT_FALSE(doc.typing_format);
    // Selecting a comment ends the typing run. Otherwise "b" could join the undo step of "a" and
    // the stack would stay at 1.
    EXPECT_EQ(doc.last_undo_kind, UndoKind::None);
    type_text(doc, "b");
    EXPECT_EQ(doc.undo_stack.size(), 2u);
}
