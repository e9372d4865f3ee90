// Which steps free memory in bulk and ask for it to go back to the system, and which leave the
// heaps alone (typing must never pay for walking them).
#include <gtest/gtest.h>

#include <functional>

#include "app/app.h"
#include "app/file_roads.h"
#include "app_fixture.h"
#include "core/memory_return.h"
#include "doc/editing.h"
#include "doc/undo.h"

namespace quorvel {
namespace {

using testing::AppFixture;

// The time goes in before push_undo because that call decides from it whether to open a new step:
// text typed at 1.0 and 1.5 shares one step, while typing 10.0 apart gives a new step each time.
void type_step(Doc& doc, double time, const char* text) {
    doc.input_time = time;
    push_undo(doc, UndoKind::Typing);
    insert_text(doc.content, doc.caret, text, CharFormat{});
}

// The request outlives a test and is not a counter. The first call clears whatever earlier tests
// left behind; two requests then give one true answer, and that answer uses them up.
TEST(MemoryReturn, AskedOnceAndAnsweredOnce) {
    (void)give_back_memory_if_asked();
    EXPECT_FALSE(give_back_memory_if_asked());
    give_back_memory_soon();
    give_back_memory_soon();
    EXPECT_TRUE(give_back_memory_if_asked());
    EXPECT_FALSE(give_back_memory_if_asked());
}

// For each row the loop runs before, drops any request it raised, runs step and compares what is
// left with asks. A row expecting false thus shows that the step itself raised nothing, even where
// its preparation did.
TEST(MemoryReturn, BulkFreesAskAndEditsDoNot) {
    struct Case {
        const char* name;
        std::function<void(AppFixture&)> before;  // not counted
        std::function<void(AppFixture&)> step;
        bool asks;
    };
    const Case cases[] = {
        {"closing a tab", [](AppFixture& f) { new_untitled(*f.app); new_untitled(*f.app); },
         [](AppFixture& f) { close_tab_now(*f.app, 0); }, true},
        {"closing an unmodified tab from its button", [](AppFixture& f) { new_untitled(*f.app); },
         [](AppFixture& f) { close_tab(*f.app, 0); }, true},
        {"a modified tab only asks first", [](AppFixture& f) {
             new_untitled(*f.app);
             type_step(f.app->tabs[0], 1.0, "x");
         },
         [](AppFixture& f) { close_tab(*f.app, 0); }, false},
        {"saving", [](AppFixture& f) { new_untitled(*f.app); },
         [](AppFixture& f) { save_to_path(*f.app, 0, (f.dir.path() / "a.docx").string(), false); }, true},
        {"a failed save", [](AppFixture& f) { new_untitled(*f.app); },
         [](AppFixture& f) { save_to_path(*f.app, 0, (f.dir.path() / "no" / "a.docx").string(), false); }, true},
        {"a new tab", [](AppFixture&) {}, [](AppFixture& f) { new_untitled(*f.app); }, false},
        {"typing a new undo step", [](AppFixture& f) { new_untitled(*f.app); },
         [](AppFixture& f) { type_step(f.app->tabs[0], 1.0, "x"); }, false},
        {"typing into the same step", [](AppFixture& f) {
             new_untitled(*f.app);
             type_step(f.app->tabs[0], 1.0, "x");
         },
         [](AppFixture& f) { type_step(f.app->tabs[0], 1.5, "y"); }, false},
        {"the oldest step falls off a full history", [](AppFixture& f) {
             new_untitled(*f.app);
             // With i running from 0 to kUndoLimit - 1, the gap of 10.0 keeps the steps apart and
             // fills the stack exactly. The counted step at 10.0 * kUndoLimit then has to push the
             // oldest one out, and freeing it raises the request.
             for (size_t i = 0; i < kUndoLimit; ++i) type_step(f.app->tabs[0], 10.0 * i, "x");
             ASSERT_EQ(f.app->tabs[0].undo_stack.size(), kUndoLimit);
         },
         [](AppFixture& f) { type_step(f.app->tabs[0], 10.0 * kUndoLimit, "x"); }, true},
        {"typing after an undo drops the redo steps", [](AppFixture& f) {
             new_untitled(*f.app);
             type_step(f.app->tabs[0], 1.0, "x");
             // The undone step now waits as a redo step. Typing at 9.0 makes it unreachable, so it
             // is freed and the request raised; the undo alone raises none, as the last row shows.
             undo(f.app->tabs[0]);
         },
         [](AppFixture& f) { type_step(f.app->tabs[0], 9.0, "y"); }, true},
        {"an undo", [](AppFixture& f) {
             new_untitled(*f.app);
             type_step(f.app->tabs[0], 1.0, "x");
         },
         [](AppFixture& f) { undo(f.app->tabs[0]); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        c.before(f);
        (void)give_back_memory_if_asked();
        c.step(f);
        EXPECT_EQ(give_back_memory_if_asked(), c.asks);
    }
}

}  // namespace
}  // namespace quorvel
