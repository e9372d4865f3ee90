/*
 * Runs commands through AppFixture's run and checks what they do to the app, the active document
 * and the fake dialogs, clipboard and process launcher. The first tests pin the numbering of the
 * command kinds and which of them need an active tab; tables of cases then cover commands without
 * a tab and edits on a small document, and the later tests follow longer sequences. Those
 * sequences carry state from one run to the next, such as the selection, the find query and the
 * recent list, so the order of their steps matters. Tests that need saved settings read and write
 * settings.json inside the fixture's own folder.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/date_number_text.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "platform/picture_fixtures.h"
#include "doc/char_format_ops.h"
#include "doc/comments.h"
#include "doc/undo.h"
#include "doc/editing.h"

namespace quorvel {
namespace {

using testing::AppFixture;

// One command of each kind, in the kinds' order.
std::vector<Command> one_of_each() {
    // The position in this list must equal the kind's index in the Command variant, since the
    // tests below use it as the kind's number. A new kind therefore goes in at its own place, not
    // at the end. The payloads are plain samples; index 0 or comment 1 need not exist in the app
    // that runs them.
    return {cmd::NewDocument{}, cmd::OpenDocument{}, cmd::OpenRecent{0}, cmd::Save{}, cmd::SaveAs{},
            cmd::CloseTab{}, cmd::Exit{}, cmd::Undo{}, cmd::Redo{}, cmd::Cut{}, cmd::Copy{}, cmd::Paste{},
            cmd::SelectAll{}, cmd::Find{}, cmd::Replace{}, cmd::FindNext{}, cmd::FindPrevious{},
            cmd::ToggleCharStyle{0}, cmd::ClearFormatting{}, cmd::SetFont{"Arial"}, cmd::SetFontSize{14},
            cmd::StepFontSize{true}, cmd::SetTextColor{Rgb{1, 2, 3}}, cmd::SetHighlight{Rgb{4, 5, 6}},
            cmd::SetAlignment{Alignment::Center}, cmd::SetListKind{ListKind::Bullet}, cmd::ChangeIndent{true},
            cmd::SetLineSpacing{360}, cmd::SetParagraphStyle{StyleKind::Heading1}, cmd::InsertPageBreak{},
            cmd::InsertDate{}, cmd::ShowInsertTableDialog{}, cmd::InsertTable{2, 2}, cmd::InsertPicture{},
            cmd::ShowCommentDialog{}, cmd::AddComment{"Ana", "note"}, cmd::SelectComment{1},
            cmd::DeleteComment{1}, cmd::ToggleCommentsPanel{}, cmd::EditTable{TableOp::InsertRowBelow},
            cmd::SetPaperSize{12240, 15840}, cmd::SetOrientation{true}, cmd::SetMargins{720}, cmd::ZoomIn{},
            cmd::ZoomOut{}, cmd::SetZoom{2.0f}, cmd::ZoomToPageWidth{}, cmd::SetLanguage{Language::English},
            cmd::CheckForUpdates{}, cmd::OpenWebsite{}, cmd::ShowAbout{}, cmd::ActivateTab{0}, cmd::NextTab{}};
}

TEST(Command, KindsAreNumberedInTheirOrder) {
    const auto all = one_of_each();
    // Stops here on a wrong count, since a missing kind would shift the ones after it and make the
    // loop report a mismatch for each.
    ASSERT_EQ(all.size(), kCommandKinds);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].index(), i);
}

TEST(Command, KindsThatNeedAnActiveTab) {
    // 7 to 12, 17 to 30, 32, 34 to 37, 39 to 46.
    std::vector<bool> expected(kCommandKinds, false);
    // Some kinds that concern tabs or documents are left out because they do something sensible
    // without one: Save, SaveAs and CloseTab (3 to 5), the find kinds (13 to 16), the insert table
    // dialog (31), the picture dialog (33) and the comments panel (38).
    for (size_t i : {7, 8, 9, 10, 11, 12, 32, 34, 35, 36, 37}) expected[i] = true;
    for (size_t i = 17; i <= 30; ++i) expected[i] = true;
    for (size_t i = 39; i <= 46; ++i) expected[i] = true;
    const auto all = one_of_each();
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(needs_active_tab(all[i]), expected[i]) << "kind " << i;
}

TEST(RunCommand, KindsNeedingATabDoNothingWithoutOne) {
    // A non-const reference into the temporary vector, so that the command can be moved out of it
    // below.
    for (Command& c : one_of_each()) {
        if (!needs_active_tab(c)) continue;
        SCOPED_TRACE(c.index());
        AppFixture f;
        // Asked before the move in the next line, after which the command's payload can no longer
        // be relied on.
        const bool add_comment = std::holds_alternative<cmd::AddComment>(c);
        f.run(std::move(c));
        EXPECT_TRUE(f.app->tabs.empty());
        EXPECT_FALSE(f.app->comment_dialog);
        EXPECT_FALSE(f.app->insert_table_dialog);
        // SetTextColor is among these kinds: without a tab it must not even remember its colour.
        EXPECT_EQ(f.app->last_text_color, (Rgb{0xC0, 0, 0}));
        // Covers Cut and Copy, which must leave the system clipboard as it was when there is no
        // document.
        EXPECT_EQ(f.clipboard->set_calls, 0);
        // AddComment is the exception that speaks up: the user has written a comment, so its loss
        // is reported. The other kinds stay silent.
        if (add_comment) {
            ASSERT_TRUE(f.app->status);
            EXPECT_EQ(f.app->status->text,
                      "Select the text to comment on (or put the caret in a word), and write the comment.");
        } else {
            EXPECT_FALSE(f.app->status);
        }
    }
}

TEST(RunCommand, KindsWithoutATabStillAct) {
    struct Case {
        Command command;
        std::function<void(AppFixture&)> check;
    };
    // Each case runs on a new fixture with no tab open, so zero counts and an active index of 0
    // are the starting state. NextTab has nothing to cycle through and must leave the index there.
    const std::vector<Case> cases = {
        {cmd::NewDocument{}, [](AppFixture& f) { EXPECT_EQ(f.app->tabs.size(), 1u); }},
        {cmd::OpenDocument{}, [](AppFixture& f) {
             ASSERT_EQ(f.dialogs->requests.size(), 1u);
             EXPECT_EQ(f.dialogs->requests[0].options.title, "Open document");
         }},
        {cmd::ShowAbout{}, [](AppFixture& f) { EXPECT_TRUE(f.app->about_open); }},
        {cmd::ShowInsertTableDialog{},
         [](AppFixture& f) { EXPECT_EQ(f.app->insert_table_dialog, (InsertTableDialog{3, 3})); }},
        {cmd::ToggleCommentsPanel{}, [](AppFixture& f) { EXPECT_FALSE(f.app->comments_visible); }},
        {cmd::CheckForUpdates{}, [](AppFixture& f) {
             EXPECT_TRUE(f.app->updates_open);
             // The fixture's request channel is closed, so the send fails. Setting the flag anyway
             // would leave the window waiting for an answer that cannot come.
             EXPECT_FALSE(f.app->update_checking) << "no update thread listens: nothing to wait for";
         }},
        {cmd::OpenWebsite{}, [](AppFixture& f) {
             EXPECT_EQ(f.processes->urls, (std::vector<std::string>{std::string(kProductPageUrl)}));
         }},
        {cmd::FindNext{}, [](AppFixture& f) {
             EXPECT_TRUE(f.app->find.open);  // empty query: Find
         }},
        {cmd::InsertPicture{}, [](AppFixture& f) {
             ASSERT_EQ(f.dialogs->requests.size(), 1u);  // shown also without a tab
             EXPECT_EQ(f.dialogs->requests[0].options.title, "Insert picture");
             // The filter's patterns are counted, so adding or removing a picture format means
             // changing this number too.
             EXPECT_EQ(f.dialogs->requests[0].options.filters.at(0).patterns.size(), 7u);
         }},
        {cmd::Exit{}, [](AppFixture& f) { EXPECT_TRUE(f.context.close_requested_next_frame()); }},
        {cmd::NextTab{}, [](AppFixture& f) { EXPECT_EQ(f.app->active, 0u); }},
        {cmd::CloseTab{}, [](AppFixture& f) { EXPECT_FALSE(f.app->prompt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.index());
        AppFixture f;
        // The case is const, so the command is passed as a copy and the entry stays intact.
        f.run(c.command);
        c.check(f);
    }
}

TEST(RunCommand, FindNextWithAQueryAndNoTabSaysNotFound) {
    AppFixture f;
    f.app->find.query = "kata";
    f.run(cmd::FindNext{});
    // With a query set, the search runs and reports its failure without opening the panel; it is
    // the empty query that opens it.
    EXPECT_EQ(f.app->find.result, "\"kata\" not found.");
    EXPECT_FALSE(f.app->find.open);
}

TEST(RunCommand, EditingKindsActOnTheActiveTab) {
    // setup is optional and prepares the document, mostly by selecting text; check then gets the
    // fixture and the active document after the command has run.
    struct Case {
        const char* name;
        Command command;
        std::function<void(Doc&)> setup;
        std::function<void(AppFixture&, Doc&)> check;
    };
    auto select_all_of = [](Doc& d) { select_all(d); };
    // The document holds "hello" with the caret at its end, which is why typing "ab" gives
    // "helloab" and one undo takes both letters away. Font sizes are stored in half points: 14
    // becomes 28, and one step up from the default 22 gives 24. The unknown style number must
    // leave no undo entry behind.
    const std::vector<Case> cases = {
        {"undo", cmd::Undo{}, [](Doc& d) { type_text(d, "ab"); },
         [](AppFixture& f, Doc& d) { EXPECT_EQ(f.text_of(d), "hello"); }},
        {"redo", cmd::Redo{}, [](Doc& d) { type_text(d, "ab"); undo(d); },
         [](AppFixture& f, Doc& d) { EXPECT_EQ(f.text_of(d), "helloab"); }},
        {"select all", cmd::SelectAll{}, [](Doc& d) { d.anchor = d.caret = Position{0, 2}; },
         [](AppFixture&, Doc& d) {
             EXPECT_EQ(d.selection_start(), (Position{0, 0}));
             EXPECT_EQ(d.selection_end(), (Position{0, 5}));
         }},
        {"bold", cmd::ToggleCharStyle{0}, select_all_of,
         [](AppFixture&, Doc& d) { EXPECT_TRUE(d.content.para(0).formats[0].bold); }},
        {"italic", cmd::ToggleCharStyle{1}, select_all_of,
         [](AppFixture&, Doc& d) { EXPECT_TRUE(d.content.para(0).formats[0].italic); }},
        {"underline", cmd::ToggleCharStyle{2}, select_all_of,
         [](AppFixture&, Doc& d) { EXPECT_TRUE(d.content.para(0).formats[0].underline); }},
        {"strike", cmd::ToggleCharStyle{3}, select_all_of,
         [](AppFixture&, Doc& d) { EXPECT_TRUE(d.content.para(0).formats[0].strike); }},
        {"unknown style", cmd::ToggleCharStyle{9}, select_all_of,
         [](AppFixture&, Doc& d) { EXPECT_TRUE(d.undo_stack.empty()); }},
        {"clear formatting", cmd::ClearFormatting{},
         [](Doc& d) { select_all(d); toggle_bold(d); },
         [](AppFixture&, Doc& d) { EXPECT_FALSE(d.content.para(0).formats[0].bold); }},
        {"font", cmd::SetFont{"Arial"}, select_all_of,
         [](AppFixture&, Doc& d) {
             // The format holds a reference into the document's font table, so the name has to be
             // looked up there.
             EXPECT_EQ(d.content.fonts.name_of(d.content.para(0).formats[0].font), "Arial");
         }},
        {"font size", cmd::SetFontSize{14}, select_all_of,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.para(0).formats[0].size, 28); }},
        {"step font size", cmd::StepFontSize{true}, select_all_of,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.para(0).formats[0].size, 24); }},
        {"alignment", cmd::SetAlignment{Alignment::Center}, nullptr,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.para(0).format.alignment, Alignment::Center); }},
        {"list", cmd::SetListKind{ListKind::Bullet}, nullptr,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.para(0).format.list_kind, ListKind::Bullet); }},
        {"indent", cmd::ChangeIndent{true}, nullptr,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.para(0).format.list_level, 1); }},
        {"line spacing", cmd::SetLineSpacing{360}, nullptr,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.para(0).format.line_spacing, 360); }},
        {"style", cmd::SetParagraphStyle{StyleKind::Heading1}, nullptr,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.para(0).format.style, StyleKind::Heading1); }},
        {"page break", cmd::InsertPageBreak{}, [](Doc& d) { d.anchor = d.caret = Position{0, 2}; },
         [](AppFixture&, Doc& d) {
             // The break falls after "he" and splits the paragraph in two. It is kept as a flag on
             // the second paragraph, not as a character in the text.
             ASSERT_EQ(d.content.size(), 2u);
             EXPECT_TRUE(d.content.para(1).format.page_break_before);
         }},
        {"date", cmd::InsertDate{}, nullptr,
         [](AppFixture& f, Doc& d) { EXPECT_EQ(f.text_of(d), "hello" + today_text()); }},
        {"table edit outside a table", cmd::EditTable{TableOp::InsertRowBelow}, nullptr,
         [](AppFixture&, Doc& d) { EXPECT_EQ(d.content.size(), 1u); }},
        {"margins", cmd::SetMargins{720}, nullptr,
         [](AppFixture&, Doc& d) {
             // The first two numbers are the untouched A4 paper size; the command sets the four
             // margins alike.
             EXPECT_EQ(d.content.page_setup, (PageSetup{11906, 16838, 720, 720, 720, 720}));
         }},
        {"zoom in", cmd::ZoomIn{}, nullptr, [](AppFixture&, Doc& d) { EXPECT_FLOAT_EQ(d.zoom, 1.25f); }},
        {"zoom out", cmd::ZoomOut{}, nullptr, [](AppFixture&, Doc& d) { EXPECT_FLOAT_EQ(d.zoom, 0.75f); }},
        {"page width", cmd::ZoomToPageWidth{}, nullptr,
         [](AppFixture&, Doc& d) { EXPECT_FLOAT_EQ(d.zoom, 0.94f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        Doc& d = f.tab_with("hello");
        // Cases with nullptr have nothing to prepare, and calling an empty std::function would
        // throw.
        if (c.setup) c.setup(d);
        f.run(c.command);
        c.check(f, f.doc());
    }
}

TEST(RunCommand, ColoursRememberOnlyARealColour) {
    AppFixture f;
    Doc& d = f.tab_with("hello");
    select_all(d);
    f.run(cmd::SetTextColor{Rgb{1, 2, 3}});
    EXPECT_EQ(d.content.para(0).formats[0].color, (Rgb{1, 2, 3}));
    EXPECT_EQ(f.app->last_text_color, (Rgb{1, 2, 3}));
    // No value removes the colour from the text. The remembered colour must survive that, so that
    // it can be applied again.
    f.run(cmd::SetTextColor{std::nullopt});
    EXPECT_FALSE(d.content.para(0).formats[0].color);
    EXPECT_EQ(f.app->last_text_color, (Rgb{1, 2, 3}));

    f.run(cmd::SetHighlight{Rgb{9, 9, 9}});
    EXPECT_EQ(d.content.para(0).formats[0].highlight, (Rgb{9, 9, 9}));
    EXPECT_EQ(f.app->last_highlight, (Rgb{9, 9, 9}));
    // Highlight follows the same rule: cleared in the text, kept in the app.
    f.run(cmd::SetHighlight{std::nullopt});
    EXPECT_FALSE(d.content.para(0).formats[0].highlight);
    EXPECT_EQ(f.app->last_highlight, (Rgb{9, 9, 9}));
}

TEST(RunCommand, PayloadsThatAreNotFiniteChangeNothing) {
    // NaN needs a case of its own, because comparisons with it are false and a plain range clamp
    // would let it through.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        AppFixture f;
        Doc& d = f.tab_with("hello");
        // With text selected, a font size that got through would change the formats and the
        // revision.
        select_all(d);
        const uint64_t revision = d.content.revision;
        f.run(cmd::SetZoom{v});
        f.run(cmd::SetFontSize{v});
        EXPECT_EQ(d.zoom, 1.0f);
        // A valid zoom sets this flag, as the next test shows, so false means the command gave up
        // before doing any of its work.
        EXPECT_FALSE(d.scroll_to_caret);
        EXPECT_EQ(d.content.revision, revision);
        EXPECT_EQ(d.content.para(0).formats[0].size, 22);
    }
}

TEST(RunCommand, SetZoomClampsAndRoundsToHundredths) {
    // The limits are 0.25 and 4. In between, 1.234 is 123.4 hundredths and goes down to 1.23,
    // while 1.235 is 123.5 and goes up to 1.24.
    const std::pair<float, float> cases[] = {{5.0f, 4.0f}, {0.1f, 0.25f}, {1.234f, 1.23f}, {1.235f, 1.24f}};
    for (auto [in, out] : cases) {
        AppFixture f;
        Doc& d = f.tab_with("");
        f.run(cmd::SetZoom{in});
        // Compared with a float tolerance, since most hundredths have no exact binary form.
        EXPECT_FLOAT_EQ(d.zoom, out) << in;
        EXPECT_TRUE(d.scroll_to_caret);
        // Zoom belongs to the view, so changing it must not become an undo step.
        EXPECT_TRUE(d.undo_stack.empty());
    }
}

TEST(RunCommand, PaperSizeAndOrientation) {
    struct Case {
        const char* name;
        PageSetup before;
        Command command;
        uint32_t width, height;
    };
    // A new paper size keeps the page's present orientation: 16000 by 12000 is wider than tall, so
    // A4 given as 11906 by 16838 is stored as 16838 by 11906. A square page looks the same either
    // way round. The four margins differ from each other so that a swap among them would be
    // noticed; turning the page does not turn them.
    const Case cases[] = {
        {"A4 on landscape", {16000, 12000, 1, 2, 3, 4}, cmd::SetPaperSize{11906, 16838}, 16838, 11906},
        {"A4 on portrait", {12240, 15840, 1, 2, 3, 4}, cmd::SetPaperSize{11906, 16838}, 11906, 16838},
        {"landscape on square", {12000, 12000, 1, 2, 3, 4}, cmd::SetOrientation{true}, 12000, 12000},
        {"portrait on square", {12000, 12000, 1, 2, 3, 4}, cmd::SetOrientation{false}, 12000, 12000},
        {"landscape on portrait", {11906, 16838, 1, 2, 3, 4}, cmd::SetOrientation{true}, 16838, 11906},
        {"portrait on landscape", {16838, 11906, 1, 2, 3, 4}, cmd::SetOrientation{false}, 11906, 16838},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        Doc& d = f.tab_with("");
        d.content.page_setup = c.before;
        f.run(c.command);
        EXPECT_EQ(d.content.page_setup, (PageSetup{c.width, c.height, 1, 2, 3, 4}));
    }
}

TEST(RunCommand, FindPrefillsFromASelectionInOneParagraph) {
    AppFixture f;
    Doc& d = f.tab_with("hello world");
    f.app->find.query = "old";
    f.app->find.result = "x";
    // The anchor lies behind the caret, as after selecting backwards. The query must come from the
    // ordered range 6 to 11, which is "world".
    d.anchor = Position{0, 11};
    d.caret = Position{0, 6};
    f.run(cmd::Replace{});
    EXPECT_EQ(f.app->find.query, "world");
    EXPECT_TRUE(f.app->find.open && f.app->find.replace_mode && f.app->find.focus_request);
    // A result left over from the old query would be misleading beside the new one.
    EXPECT_FALSE(f.app->find.result);

    // Leaves "hello" and " world" as two paragraphs. The selection set next crosses the boundary,
    // so it cannot fill a one-line query and the existing one stays.
    split_paragraph(d.content, 0, 5);
    d.anchor = Position{0, 1};
    d.caret = Position{1, 2};
    f.app->find.query = "kept";
    f.run(cmd::Find{});
    EXPECT_EQ(f.app->find.query, "kept");
    // The Replace run above had switched this on, so Find has to switch it off itself.
    EXPECT_FALSE(f.app->find.replace_mode);
}

TEST(RunCommand, FindNextAndPrevious) {
    AppFixture f;
    Doc& d = f.tab_with("one two one");
    d.anchor = d.caret = Position{0, 0};
    f.app->find.query = "one";
    f.app->find.result = "stale";
    // A match that begins right at the caret counts, so the first search finds the "one" at 0 and
    // clears the stale result.
    f.run(cmd::FindNext{});
    EXPECT_FALSE(f.app->find.result);
    EXPECT_EQ(d.selection_start(), (Position{0, 0}));
    // The search now goes on from the end of the selected match and finds the second "one" at
    // offset 8.
    f.run(cmd::FindNext{});
    EXPECT_EQ(d.selection_start(), (Position{0, 8}));
    f.run(cmd::FindPrevious{});
    EXPECT_EQ(d.selection_start(), (Position{0, 0}));

    f.app->find.query = "three";
    f.run(cmd::FindPrevious{});
    EXPECT_EQ(f.app->find.result, "\"three\" not found.");

    // Without a query, FindNext acts as Find: it opens the panel and leaves replace mode, which is
    // switched on here to make that visible.
    f.app->find.query.clear();
    f.app->find.replace_mode = true;
    f.run(cmd::FindNext{});
    EXPECT_TRUE(f.app->find.open);
    EXPECT_FALSE(f.app->find.replace_mode);
}

TEST(RunCommand, ClipboardKinds) {
    AppFixture f;
    Doc& d = f.tab_with("hello");
    d.anchor = Position{0, 0};
    d.caret = Position{0, 2};
    f.run(cmd::Copy{});
    EXPECT_EQ(f.clipboard->text, "he");
    // Copy also fills a clipboard of the app's own beside the system one.
    ASSERT_TRUE(f.app->clipboard);
    EXPECT_EQ(f.app->clipboard->text, "he");
    EXPECT_FALSE(f.app->status);

    // Copy left the selection in place, so this removes the same two letters and puts the caret at
    // 0.
    f.run(cmd::Cut{});
    EXPECT_EQ(f.text_of(d), "llo");

    // Differs from the "he" that the app holds itself, so the paste below shows that newer text on
    // the system clipboard wins.
    f.clipboard->text = "XY";
    f.run(cmd::Paste{});
    EXPECT_EQ(f.text_of(d), "XYllo");

    f.clipboard->fail_set = true;
    d.anchor = Position{0, 0};
    d.caret = Position{0, 1};
    f.run(cmd::Copy{});
    ASSERT_TRUE(f.app->status);
    EXPECT_EQ(f.app->status->text, "The clipboard is busy — try again.");
    EXPECT_EQ(f.app->clipboard->text, "X");  // our own copy is kept even so

    // The busy message has to go first, or the check for no message would see the old one.
    f.app->status.reset();
    d.anchor = d.caret;
    f.run(cmd::Copy{});  // empty selection: nothing, no message
    EXPECT_FALSE(f.app->status);
}

TEST(RunCommand, CommentDialogSuggestsTheStoredAuthorElseTheUserName) {
    AppFixture f;
    f.tab_with("hello");
    // The fallback name comes from this variable, so it is pinned to make the result independent
    // of who runs the test.
    testing::ScopedEnv user("USERNAME", "budi");
    f.run(cmd::ShowCommentDialog{});
    ASSERT_TRUE(f.app->comment_dialog);
    EXPECT_EQ(f.app->comment_dialog->author, "budi");
    EXPECT_TRUE(f.app->comment_dialog->text.empty());
    EXPECT_TRUE(f.app->comment_dialog->focus_request);

    // Written between two runs on the same app: the changed author shows up without a restart, so
    // the settings are read when the dialog opens.
    testing::write_file(f.dir / "Quorvel" / "settings.json", "{\"author\": \"  \"}");
    f.run(cmd::ShowCommentDialog{});
    EXPECT_EQ(f.app->comment_dialog->author, "budi");  // blank after trimming

    testing::write_file(f.dir / "Quorvel" / "settings.json", "{\"author\": \" Ana \"}");
    f.run(cmd::ShowCommentDialog{});
    EXPECT_EQ(f.app->comment_dialog->author, " Ana ");  // as stored
}

TEST(RunCommand, AddCommentSelectAndDelete) {
    AppFixture f;
    Doc& d = f.tab_with("hello world");
    // Hidden beforehand, to show that adding a comment brings the panel back.
    f.app->comments_visible = false;
    d.anchor = Position{0, 0};
    d.caret = Position{0, 5};
    // Puts an open dialog in place to prove that the command leaves it alone; closing it is not
    // AddComment's job.
    f.app->comment_dialog = CommentDialog{"Ana", "x", false};
    f.run(cmd::AddComment{"Ana", " looks good "});
    ASSERT_EQ(d.content.comments.size(), 1u);
    EXPECT_TRUE(f.app->comments_visible);
    // The author is saved with the comment, which is what the comment dialog later suggests.
    EXPECT_EQ(stored_author(), "Ana");
    EXPECT_TRUE(f.app->comment_dialog);  // not touched
    const uint16_t id = d.content.comments.begin()->first;

    // Moves the caret outside the commented range, so the selection 0 to 5 checked below can only
    // come from the comment.
    d.anchor = d.caret = Position{0, 8};
    f.run(cmd::SelectComment{id});
    EXPECT_EQ(d.selection_start(), (Position{0, 0}));
    EXPECT_EQ(d.selection_end(), (Position{0, 5}));
    f.run(cmd::DeleteComment{id});
    EXPECT_TRUE(d.content.comments.empty());

    // Text that is blank after trimming is refused with the same message as a missing selection.
    f.run(cmd::AddComment{"Ana", "   "});
    ASSERT_TRUE(f.app->status);
    EXPECT_TRUE(f.app->status->text.starts_with("Select the text to comment on"));
}

TEST(RunCommand, LanguageIsSetAndStored) {
    AppFixture f;
    f.run(cmd::SetLanguage{Language::Indonesian});
    EXPECT_EQ(current_language(), Language::Indonesian);
    new_untitled(*f.app);
    EXPECT_EQ(f.doc().title, "Dokumen 1");
    // The language is process-wide, so it is put back before the ASSERT, which could end the test
    // early.
    set_ui_language(Language::English);
    auto settings = testing::read_file(f.dir / "Quorvel" / "settings.json");
    ASSERT_TRUE(settings);
    // The file holds the short code "id", not the language's name.
    EXPECT_NE(settings->find("\"language\": \"id\""), std::string::npos) << *settings;
}

TEST(RunCommand, CheckForUpdatesOnlyOpensTheWindowWhileAnUpdateIsOffered) {
    AppFixture f;
    f.app->update_status = update_status::Available{"1.3.0"};
    // Starting a check clears this text, as the second half shows, so its survival means that no
    // new check began.
    f.app->update_info = "kept";
    f.run(cmd::CheckForUpdates{});
    EXPECT_TRUE(f.app->updates_open);
    EXPECT_FALSE(f.app->update_checking);
    EXPECT_EQ(f.app->update_info, "kept");

    // Idle: a request goes to the thread, which here is a test's receiver.
    auto [tx, rx] = make_channel<UpdateRequest>();
    // Replaces the fixture's closed channel. The receiver stays alive in this test, so the send
    // succeeds and the command may start waiting.
    f.app->update_request_tx = tx;
    f.app->update_status = update_status::Idle{};
    f.run(cmd::CheckForUpdates{});
    EXPECT_TRUE(f.app->update_checking);
    EXPECT_FALSE(f.app->update_info);
    std::optional<UpdateRequest> request;
    // Item confirms that a request was really queued and the flag was not just set.
    EXPECT_EQ(rx.try_receive(request), ReceiveStatus::Item);
}

TEST(RunCommand, TableCommandsInsertAndEdit) {
    AppFixture f;
    Doc& d = f.tab_with("");
    f.run(cmd::InsertTable{2, 3});
    // Two rows of three cells make 6 paragraphs, plus the empty one.
    EXPECT_EQ(d.content.size(), 7u);  // six cells and the empty paragraph after them
    // Acts on the table at the caret, so it depends on InsertTable leaving the caret inside. The
    // new row adds three cells: 7 becomes 10.
    f.run(cmd::EditTable{TableOp::InsertRowBelow});
    EXPECT_EQ(d.content.size(), 10u);
    f.run(cmd::EditTable{TableOp::DeleteTable});
    // The nine cells go, and the empty paragraph that followed the table remains.
    EXPECT_EQ(d.content.size(), 1u);
}

TEST(RunCommand, TabsActivateAndCycle) {
    AppFixture f;
    for (int i = 0; i < 3; ++i) new_untitled(*f.app);
    // Index 5 is past the three tabs and is ignored, so the last one opened stays active.
    f.run(cmd::ActivateTab{5});
    EXPECT_EQ(f.app->active, 2u);
    // Goes from the last tab, 2, around to the first.
    f.run(cmd::NextTab{});
    EXPECT_EQ(f.app->active, 0u);
    f.run(cmd::ActivateTab{1});
    EXPECT_EQ(f.app->active, 1u);
    f.run(cmd::CloseTab{});
    EXPECT_EQ(f.app->tabs.size(), 2u);
    f.run(cmd::NewDocument{});
    // Numbers are not reused: three tabs were made before, so this is 4 although one of them has
    // been closed.
    EXPECT_EQ(f.doc().title, "Document 4");
}

TEST(RunCommand, OpenRecentOpensAnExistingFileAndForgetsAMissingOne) {
    AppFixture f;
    const auto note = f.dir / "note.txt";
    testing::write_file(note, "line one\nline two");
    // A folder with a file's name: the path exists but holds no document, and it must count as
    // missing.
    const auto folder = f.dir / "folder.txt";
    std::filesystem::create_directories(folder);
    f.app->recent_files = {folder.string(), note.string()};

    // An index past the end of the list does nothing.
    f.run(cmd::OpenRecent{9});
    EXPECT_TRUE(f.app->tabs.empty());

    // Opening moves the note to the front of the list, which pushes the folder to index 1 for the
    // run below.
    f.run(cmd::OpenRecent{1});
    ASSERT_EQ(f.app->tabs.size(), 1u);
    EXPECT_EQ(f.doc().title, "note.txt");
    EXPECT_TRUE(f.doc().plain_text);
    EXPECT_EQ(f.app->recent_files.front(), note.string());

    f.run(cmd::OpenRecent{1});  // now the folder
    EXPECT_EQ(f.app->recent_files, (std::vector<std::string>{note.string()}));
    ASSERT_TRUE(f.app->status);
    EXPECT_EQ(f.app->status->text, folder.string() + " no longer exists.");
}

TEST(RunCommand, SaveAsksForAPathThenSavesThere) {
    AppFixture f;
    f.tab_with("hello");
    const auto target = f.dir / "out.txt";
    // The document has no path yet, so Save turns to the dialog, and this is the answer it gets.
    f.dialogs->answer = {target};
    f.run(cmd::Save{});
    ASSERT_EQ(f.dialogs->requests.size(), 1u);
    EXPECT_EQ(f.dialogs->requests[0].suggested_name, "Document 1.docx");
    EXPECT_EQ(f.doc().path, target.string());
    EXPECT_EQ(f.doc().title, "out.txt");
    // The suggested name ends in .docx, but the chosen one ends in .txt, and the choice decides
    // the format.
    EXPECT_TRUE(f.doc().plain_text);
    EXPECT_FALSE(f.doc().modified());
    auto bytes = testing::read_file(target);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("hello"), std::string::npos);

    // A package shown simplified asks before it is overwritten.
    f.doc().plain_text = false;
    // A document that is not plain text and carries warnings would lose content when saved. Its
    // path is already known, so Save shows no dialog and raises the prompt instead.
    f.doc().warnings = {1};
    f.run(cmd::Save{});
    EXPECT_EQ(f.app->prompt, (PendingPrompt{PromptKind::OverwriteLossy, f.doc().tab_id}));

    // Save As cancelled keeps everything.
    f.app->prompt.reset();
    // An empty answer stands for a cancelled dialog.
    f.dialogs->answer.clear();
    f.run(cmd::SaveAs{});
    EXPECT_EQ(f.doc().path, target.string());
}

TEST(RunCommand, InsertPictureFromTheDialog) {
    AppFixture f;
    Doc& d = f.tab_with("");
    // A well-formed picture of 4 by 2 pixels, so that decoding succeeds and the insertion runs to
    // its end.
    testing::write_file(f.dir / "p.png", test::png_bytes(4, 2, test::pattern(4, 2)));
    f.dialogs->answer = {f.dir / "p.png"};
    f.run(cmd::InsertPicture{});
    EXPECT_EQ(d.content.objects.size(), 1u);
    EXPECT_FALSE(f.app->status);

    f.dialogs->answer.clear();
    f.run(cmd::InsertPicture{});  // cancelled
    // Still the one object from the first run: a cancelled dialog adds nothing.
    EXPECT_EQ(d.content.objects.size(), 1u);
}

}  // namespace
}  // namespace quorvel

TEST(CheckForUpdates, WaitsForTheThreadWhenOneListens) {
    quorvel::testing::AppFixture f;
    auto [tx, rx] = quorvel::make_channel<quorvel::UpdateRequest>();
    // Moves the sender into the app while rx stays here. As long as rx lives, the send succeeds
    // and the waiting flag is set, unlike with the fixture's own closed channel.
    f.app->update_request_tx = std::move(tx);
    f.run(quorvel::cmd::CheckForUpdates{});
    EXPECT_TRUE(f.app->update_checking);
    std::optional<quorvel::UpdateRequest> got;
    rx.try_receive(got);
    // Checks that the request itself arrived; the flag alone would not prove that anything was
    // sent.
    EXPECT_TRUE(got.has_value());
}
