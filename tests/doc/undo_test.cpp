/*
 * Checks how edits are grouped into undo entries, how the two stacks are limited and cleared, and
 * that stored states stay isolated from later edits. Some tests type real text with the clock set
 * by hand; others call push_undo alone, which is enough to study the stacks. Grouping depends on
 * state kept inside Doc (input_time, last_undo_kind, the caret), so the order of calls in each
 * test matters.
 */
#include <gtest/gtest.h>

#include "doc/editing.h"
#include "doc/undo.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {
// The clock must be set before typing, since grouping compares the input_time of successive edits.
void type_at(Doc& doc, double t, const char* s) {
    doc.input_time = t;
    type_text(doc, s);
}
}  // namespace

TEST(Undo, CoalescingTable) {
    struct Step {
        double time;
        UndoKind kind;
    };
    // The gap counts from the previous push, not from the start of the group: in the first row 2.9
    // - 1.0 = 1.9 s still merges. A gap of exactly 2.0 s already splits.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t entries;
    } cases[] = {
        {"three quick keys", {{0.0, UndoKind::Typing}, {1.0, UndoKind::Typing}, {2.9, UndoKind::Typing}}, 1},
        {"pause of exactly 2.0 s", {{0.0, UndoKind::Typing}, {2.0, UndoKind::Typing}}, 2},
        {"just under 2 s", {{0.0, UndoKind::Typing}, {1.999, UndoKind::Typing}}, 1},
        {"typing then deleting", {{0.0, UndoKind::Typing}, {0.1, UndoKind::Deleting}}, 2},
        {"two deletions", {{0.0, UndoKind::Deleting}, {0.1, UndoKind::Deleting}}, 1},
        {"structural never merges", {{0.0, UndoKind::Structural}, {0.1, UndoKind::Structural}}, 2},
    };
    for (const auto& c : cases) {
        Doc doc = make_doc(new_document());
        for (const auto& s : c.steps) {
            doc.input_time = s.time;
            push_undo(doc, s.kind);
        }
        EXPECT_EQ(doc.undo_stack.size(), c.entries) << c.name;
    }
}

TEST(Undo, TypingIsOneStepAndUndoRestoresCaret) {
    Doc doc = make_doc(new_document());
    type_at(doc, 0.0, "a");
    type_at(doc, 0.5, "b");
    type_at(doc, 1.0, "c");
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    undo(doc);
    EXPECT_EQ(texts(doc.content), "");
    EXPECT_EQ(doc.caret, (Position{0, 0}));
    // The kind is reset so that the next typed letter does not join the entry from before the
    // undo.
    EXPECT_EQ(doc.last_undo_kind, UndoKind::None);
    redo(doc);
    EXPECT_EQ(texts(doc.content), "abc");
    EXPECT_EQ(doc.caret, (Position{0, 3}));
}

TEST(Undo, CaretMoveSplitsSteps) {
    Doc doc = make_doc(new_document());
    type_at(doc, 0.0, "a");
    // The letters are only 0.1 s apart, so it is the caret move that splits them.
    set_caret(doc, {0, 0});
    type_at(doc, 0.1, "b");
    EXPECT_EQ(doc.undo_stack.size(), 2u);
}

TEST(Undo, EmptyStacksChangeNothing) {
    Doc doc = make_doc(new_document());
    const uint64_t rev = doc.content.revision;
    undo(doc);
    redo(doc);
    EXPECT_EQ(doc.content.revision, rev);
}

TEST(Undo, LimitAndRedoCleared) {
    Doc doc = make_doc(new_document());
    // Structural pushes never merge, so 301 calls make 301 entries and the oldest is dropped.
    for (int i = 0; i < 301; ++i) push_undo(doc, UndoKind::Structural);
    EXPECT_EQ(doc.undo_stack.size(), 300u);
    undo(doc);
    undo(doc);
    EXPECT_EQ(doc.redo_stack.size(), 2u);
    push_undo(doc, UndoKind::Typing);
    EXPECT_TRUE(doc.redo_stack.empty());

    // After redos the stack may exceed 300 until later pushes trim it one at a time.
    Doc d2 = make_doc(new_document());
    for (int i = 0; i < 300; ++i) push_undo(d2, UndoKind::Structural);
    undo(d2);
    undo(d2);
    redo(d2);
    redo(d2);
    EXPECT_EQ(d2.undo_stack.size(), 300u);
    d2.undo_stack.push_back(d2.undo_stack.back());  // a redo beyond the limit
    // Each push adds one entry and drops one, so the size holds at 301.
    push_undo(d2, UndoKind::Structural);
    EXPECT_EQ(d2.undo_stack.size(), 301u);
    push_undo(d2, UndoKind::Structural);
    EXPECT_EQ(d2.undo_stack.size(), 301u);
}

TEST(Undo, SnapshotUnchangedByLaterEditsAndModifiedAfterRoundTrip) {
    Doc doc = make_doc(doc_with({"abc"}));
    doc.saved_revision = doc.content.revision;
    doc.caret = doc.anchor = {0, 3};
    type_at(doc, 0.0, "d");
    // The entry holds the content from before the edit.
    EXPECT_EQ(text_of(doc.undo_stack[0].content.para(0)), "abc");
    undo(doc);
    EXPECT_TRUE(doc.modified());  // a restored state still counts as changed
    redo(doc);
    EXPECT_EQ(texts(doc.content), "abcd");
}
