/*
 * Tests searching and replacing at two levels. The first half calls replace_all_matches,
 * replace_all_action and replace_action directly on documents and checks text, formats, selection,
 * result line and undo history. The second half draws the find window through an ImGui driver and
 * works its fields and buttons by simulated mouse and keyboard. There the step buttons and Enter
 * append commands to a list, while the replace buttons change the active document at once, so the
 * tests look in a different place for each. Expected texts join paragraphs with "|".
 */
#include "test_language.h"
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app.h"
#include "core/language.h"
#include "doc/doc_helpers.h"
#include "doc/undo.h"
#include "gui/shell.h"
#include "gui/texture_null.h"
#include "headless_imgui.h"
#include "ui/find_window.h"
#include "ui/imgui_driver.h"

namespace quorvel {
namespace {

using test::describe_all;
using test::doc_with;
using test::make_cell_para;
using test::make_para;
using test::texts;
using testing::ImGuiDriver;

using quorvel::test::LanguageScope;

// ---- Replace all ----

TEST(ReplaceAll, MatchesAndTexts) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> paragraphs;
        std::string query, replacement;
        bool match_case;
        std::string after;
        uint64_t count;
    };
    // Matching goes from left to right and resumes after the match: in "aaa" the query "aa" takes
    // the first two letters and leaves one, giving "Xa". Case folding works letter by letter, so a
    // letter whose lower case is two code points matches neither of them alone. The replacement
    // loses its control characters except the tab before it is inserted, which is why "x", line
    // feed, "y", carriage return turns "a-b" into "axyb".
    const Case cases[] = {
        {"matches never overlap", {"aaaa"}, "aa", "X", false, "XX", 2},
        {"odd rest stays", {"aaa"}, "aa", "X", false, "Xa", 1},
        {"accented capitals fold", {"\u00C9t\u00E9 e"}, "\u00E9", "e", false, "ete e", 2},
        {"ascii folds", {"Aa"}, "a", "b", false, "bb", 2},
        {"match case keeps capitals", {"Aa"}, "a", "b", true, "Ab", 1},
        {"every paragraph", {"ab", "b", "cab"}, "b", "", false, "a||ca", 3},
        {"line feed is dropped", {"a-b"}, "-", "x\ny\r", false, "axyb", 1},
        {"controls dropped, tab kept", {"a-b"}, "-", "\x01\t\xC2\x85z\x7F", false, "a\tzb", 1},
        // ß has no single-letter capital mapping of its own; U+1E9E lowers to it.
        {"sharp s and its capital", {"stra\u00DFe STRA\u1E9EE"}, "\u00DF", "ss", false, "strasse STRAssE", 2},
        {"ss is not sharp s", {"stra\u00DFe"}, "ss", "x", false, "stra\u00DFe", 0},
        // U+0130 lowers to i + U+0307: two code points, so it is not an i.
        {"dotted capital I is not i", {"\u0130i"}, "i", "x", false, "\u0130x", 1},
        {"dotted capital I matches itself", {"\u0130i"}, "\u0130", "x", false, "xi", 1},
        {"longer replacement", {"a.b.c"}, ".", "--", false, "a--b--c", 2},
    };
    for (const Case& c : cases) {
        Doc doc = make_doc(doc_with(c.paragraphs));
        EXPECT_EQ(replace_all_matches(doc, c.query, c.replacement, c.match_case), c.count) << c.name;
        EXPECT_EQ(texts(doc.content), c.after) << c.name;
        // Characters and formats run in parallel, one format per character, and replacing with a
        // longer or shorter text must keep them the same length.
        for (const ParagraphRef& p : doc.content.paragraphs) EXPECT_EQ(p->chars.size(), p->formats.size()) << c.name;
    }
}

TEST(ReplaceAll, TableCellsAreSearchedToo) {
    Doc doc = make_doc(doc_with({"x"}));
    doc.content.paragraphs.push_back(make_cell_para("cx", 7, 0, 0));
    doc.content.paragraphs.push_back(make_cell_para("xx", 7, 0, 1));
    // One match in the plain paragraph, one in the first cell and two in the second.
    EXPECT_EQ(replace_all_matches(doc, "x", "y", false), 4u);
    EXPECT_EQ(texts(doc.content), "y|cy|yy");
    EXPECT_TRUE(doc.content.para(2).table_cell);
}

TEST(ReplaceAll, FormatsOfTheFirstMatchedCharacterAndTheEmptiedMark) {
    CharFormat bold;
    bold.bold = true;
    CharFormat red;
    red.color = Rgb{0xFF, 0, 0};
    auto p = make_para("aXYb");
    // "X" is bold and "Y" is red, so the match covers two formats and the test can tell which one
    // the replacement takes.
    p->formats[1] = bold;
    p->formats[2] = red;
    auto only = make_para("x", red);
    DocContent content = doc_with({});
    content.paragraphs = {p, only};
    Doc doc = make_doc(std::move(content));
    const uint64_t old_id = doc.content.para(0).para_id;
    // A second owner of the paragraph. Replacing has to put a new paragraph into the document
    // instead of editing this one in place.
    const std::shared_ptr<Paragraph> shared = doc.content.paragraphs[0];  // held elsewhere

    EXPECT_EQ(replace_all_matches(doc, "xy", "123", false), 1u);
    EXPECT_EQ(test::text_of(doc.content.para(0)), "a123b");
    const auto& f = doc.content.para(0).formats;
    EXPECT_EQ(f[1], bold);
    // Three characters replace two, and the added one is bold like the rest; the red of "Y" is
    // gone.
    EXPECT_EQ(f[2], bold);
    EXPECT_EQ(f[3], bold);
    EXPECT_EQ(f[4], CharFormat{});
    // The shared paragraph was copied, not written through.
    EXPECT_EQ(test::text_of(*shared), "aXYb");
    // A changed paragraph gets a new id.
    EXPECT_NE(doc.content.para(0).para_id, old_id);

    // A paragraph that held only the match keeps its format on the mark.
    EXPECT_EQ(replace_all_matches(doc, "x", "", false), 1u);
    EXPECT_TRUE(doc.content.para(1).empty());
    EXPECT_EQ(doc.content.para(1).mark_format, red);
}

TEST(ReplaceAll, OneUndoStepAndNoneWithoutMatch) {
    Doc doc = make_doc(doc_with({"one two one", "one"}));
    doc.anchor = Position{0, 11};
    doc.caret = Position{1, 3};
    ASSERT_TRUE(doc.undo_stack.empty());

    EXPECT_EQ(replace_all_matches(doc, "one", "1", false), 3u);
    EXPECT_EQ(texts(doc.content), "1 two 1|1");
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    // The selection is clamped into the shorter paragraphs.
    EXPECT_EQ(doc.anchor, (Position{0, 7}));
    EXPECT_EQ(doc.caret, (Position{1, 1}));

    undo(doc);
    EXPECT_EQ(texts(doc.content), "one two one|one");
    ASSERT_EQ(doc.redo_stack.size(), 1u);

    // Nothing to replace: document, undo and redo histories stay as they were.
    const uint64_t revision = doc.content.revision;
    FindState find;
    find.query = "zzz";
    replace_all_action(doc, find);
    EXPECT_EQ(find.result, "0 replaced.");
    EXPECT_EQ(doc.content.revision, revision);
    EXPECT_TRUE(doc.undo_stack.empty());
    EXPECT_EQ(doc.redo_stack.size(), 1u);
    redo(doc);
    EXPECT_EQ(texts(doc.content), "1 two 1|1");
}

// ---- Replace ----

Doc doc_selecting(std::initializer_list<std::string> paragraphs, Position anchor, Position caret) {
    // Sets both ends directly without ordering them, so an anchor after the caret makes a backward
    // selection.
    Doc doc = make_doc(doc_with(paragraphs));
    doc.anchor = anchor;
    doc.caret = caret;
    return doc;
}

TEST(Replace, CurrentMatchThenTheNextOne) {
    Doc doc = doc_selecting({"abc abc"}, Position{0, 0}, Position{0, 3});
    FindState find;
    find.query = "abc";
    find.replacement = "X";
    find.result = "old";
    // The selection already equals the query, so it is replaced and the next match selected: "X
    // abc" has it from 2 to 5. The old result line is cleared because a match was found.
    replace_action(doc, find);
    EXPECT_EQ(texts(doc.content), "X abc");
    EXPECT_EQ(doc.anchor, (Position{0, 2}));
    EXPECT_EQ(doc.caret, (Position{0, 5}));
    EXPECT_FALSE(find.result);
    EXPECT_EQ(doc.undo_stack.size(), 1u);

    replace_action(doc, find);
    EXPECT_EQ(texts(doc.content), "X X");
    EXPECT_EQ(find.result, "\"abc\" not found.");
    // With no match left the selection collapses behind the inserted "X", at offset 3.
    EXPECT_EQ(doc.anchor, doc.caret);
    EXPECT_EQ(doc.caret, (Position{0, 3}));
    EXPECT_EQ(doc.undo_stack.size(), 2u);
    // The two replacements are separate undo steps, so this takes back the second alone.
    undo(doc);
    EXPECT_EQ(texts(doc.content), "X abc");
}

TEST(Replace, SelectionTestedAgainstTheQuery) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> paragraphs;
        Position anchor, caret;
        std::string query;
        bool match_case;
        std::string after;
        Position next_anchor, next_caret;
    };
    // The selection is replaced only if it matches the query under the current case setting;
    // otherwise the call just selects a match. With match case on, "ABC" does not equal "abc", so
    // the text stays and {0, 4} to {0, 7} is selected. Offsets count code points, not bytes: the
    // lower case "i" with its combining dot takes two, hence {0, 2} to {0, 4}.
    const Case cases[] = {
        {"capitals without match case", {"ABC abc"}, {0, 0}, {0, 3}, "abc", false, "X abc", {0, 2}, {0, 5}},
        {"capitals with match case only move", {"ABC abc"}, {0, 0}, {0, 3}, "abc", true, "ABC abc", {0, 4}, {0, 7}},
        {"backward selection", {"abc abc"}, {0, 3}, {0, 0}, "abc", false, "X abc", {0, 2}, {0, 5}},
        {"capital sharp s", {"STRA\u1E9EE stra\u00DFe"}, {0, 4}, {0, 5}, "\u00DF", false,
         "STRAXE stra\u00DFe", {0, 11}, {0, 12}},
        {"dotted capital I by its full lower case", {"\u0130 i\u0307"}, {0, 0}, {0, 1}, "i\u0307", false,
         "X i\u0307", {0, 2}, {0, 4}},
        {"dotted capital I is not i", {"\u0130 i"}, {0, 0}, {0, 1}, "i", false, "\u0130 i", {0, 2}, {0, 3}},
        {"two paragraphs only move", {"abc", "abc"}, {0, 0}, {1, 3}, "abc", false, "abc|abc", {0, 0}, {0, 3}},
        {"no selection only moves", {"x abc"}, {0, 0}, {0, 0}, "abc", false, "x abc", {0, 2}, {0, 5}},
    };
    for (const Case& c : cases) {
        Doc doc = doc_selecting(c.paragraphs, c.anchor, c.caret);
        FindState find;
        find.query = c.query;
        find.replacement = "X";
        find.match_case = c.match_case;
        replace_action(doc, find);
        EXPECT_EQ(texts(doc.content), c.after) << c.name;
        EXPECT_EQ(doc.anchor, c.next_anchor) << c.name;
        EXPECT_EQ(doc.caret, c.next_caret) << c.name;
        EXPECT_FALSE(find.result) << c.name;
        // The expected history follows from the text: unchanged means the call only moved the
        // selection and recorded nothing, changed means one step.
        EXPECT_EQ(doc.undo_stack.size(), c.after == texts(doc_with(c.paragraphs)) ? 0u : 1u) << c.name;
    }
}

TEST(Replace, ReplacementSplitsAndTakesTheFirstSelectedFormat) {
    CharFormat bold;
    bold.bold = true;
    Doc doc = doc_selecting({"a--b"}, Position{0, 1}, Position{0, 3});
    auto& formats = paragraph_mut(doc.content, 0).formats;
    // Only the first hyphen is bold. Both inserted letters must take its format, across the new
    // paragraph break, while "b" keeps its own.
    formats[1] = bold;
    FindState find;
    find.query = "--";
    find.replacement = "x\ny";
    replace_action(doc, find);
    // Here the line feed splits the paragraph, unlike in replace all, where it is dropped.
    EXPECT_EQ(texts(doc.content), "ax|yb");
    EXPECT_EQ(doc.content.para(0).formats[1], bold);
    EXPECT_EQ(doc.content.para(1).formats[0], bold);
    EXPECT_EQ(doc.content.para(1).formats[1], CharFormat{});
    EXPECT_EQ(find.result, "\"--\" not found.");
    // The caret stands after the inserted text.
    EXPECT_EQ(doc.caret, (Position{1, 1}));
    EXPECT_EQ(doc.anchor, doc.caret);
}

TEST(FindTexts, BothLanguagesWithPlainCounts) {
    EXPECT_EQ(replaced_text(0), "0 replaced.");
    EXPECT_EQ(replaced_text(1234567), "1234567 replaced.");
    // A quotation mark in the query is shown as it is, without escaping.
    EXPECT_EQ(not_found_text("a\"b"), "\"a\"b\" not found.");
    EXPECT_EQ(find_window_title(false), "Find");
    EXPECT_EQ(find_window_title(true), "Find and replace");
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(replaced_text(1234), "1234 diganti.");
    EXPECT_EQ(not_found_text("kata"), "\"kata\" tidak ditemukan.");
    EXPECT_EQ(find_window_title(false), "Cari");
    EXPECT_EQ(find_window_title(true), "Cari dan ganti");
}

TEST(FindTexts, SelectionMatchAndFilter) {
    EXPECT_TRUE(selection_matches_query("ABC", "abc", false));
    EXPECT_FALSE(selection_matches_query("ABC", "abc", true));
    EXPECT_TRUE(selection_matches_query("\u1E9E", "\u00DF", false));
    // Folding maps one letter to one letter, so two capital S do not match a sharp s.
    EXPECT_FALSE(selection_matches_query("SS", "\u00DF", false));
    // Dropped are the line feed, U+001F and U+009F. The tab stays, and so does U+00A0, which comes
    // right after the last control character.
    EXPECT_EQ(filtered_replacement("a\nb\tc\x1F\xC2\x9F\xC2\xA0"), (CodePoints{U'a', U'b', U'\t', U'c', 0xA0}));
}

// ---- The window ----

constexpr int kEnterKey = 40;  // SDL's scancode for Return
const std::string kNext = test::describe(cmd::FindNext{});
const std::string kPrevious = test::describe(cmd::FindPrevious{});

class FindWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ImGui looks a named key up through KeyMap and then reads KeysDown at that index. Without
        // this entry press_enter would go unnoticed.
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnterKey;
        app_.tabs.push_back(make_doc(doc_with({"one two one"})));
        app_.tabs.back().tab_id = 1;
        app_.find.open = true;
        driver_.set_body([this] { draw_find_window(app_, context_, commands_); });
    }
    // The window's id comes from the part after "###", so it is found under this name whatever its
    // title says, in either mode or language.
    static ImGuiWindow* window() { return ImGui::FindWindowByName("###quorvel-cari"); }
    // The window's clickable item with the given id (the text after "###"), found by pointing.
    ImGuiDriver::Item item(const char* id) {
        // Lets the layout settle before the window is scanned, so a row that has just appeared is
        // included.
        driver_.frames(3);
        ImGuiWindow* w = window();
        if (w == nullptr) return {};
        const ImGuiID wanted = w->GetID(id);
        for (const auto& it : driver_.scan(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), 3.0f))
            if (it.id == wanted) return it;
        // Reports the missing item and returns an empty one whose id is 0. Without a window the
        // function returns earlier and records no failure itself.
        ADD_FAILURE() << "no item " << id;
        return {};
    }
    void click(const char* id) {
        const ImVec2 at = item(id).centre();
        driver_.click(at);
        driver_.move(ImVec2(-1000, -1000));
    }
    // Holds the key for one frame and releases it for another, so that two calls in a row count as
    // two presses. Shift is down only while Enter is.
    void press_enter(bool shift) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        io.KeysDown[kEnterKey] = true;
        driver_.frame();
        io.KeysDown[kEnterKey] = false;
        io.KeyShift = false;
        driver_.frame();
    }
    static ImGuiID active_id() { return GImGui->ActiveId; }

    ImGuiDriver driver_;
    App app_;
    NullTextureBackend textures_;
    // Built from textures_, which therefore has to be declared before it.
    ShellContext context_ = ShellContext::headless(textures_);
    std::vector<Command> commands_;
};

TEST_F(FindWindowTest, ShownWhileOpenWithATabAtItsPlace) {
    driver_.frames(3);
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);
    EXPECT_NEAR(w->Pos.x + w->Size.x, 1200.0f - 24.0f, 0.5f);
    EXPECT_NEAR(w->Pos.y, 120.0f, 0.5f);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMove);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);

    // Without a tab it is not drawn, and its state stays.
    app_.tabs.clear();
    driver_.frames(2);
    // ImGui keeps the window object after it stops being drawn, so the pointer is still there and
    // Active tells whether it was drawn.
    EXPECT_FALSE(window()->Active);
    EXPECT_TRUE(app_.find.open);
}

TEST_F(FindWindowTest, FocusRequestIsTakenOnceAndTheFieldGetsTheKeyboard) {
    app_.find.focus_request = true;
    driver_.frames(3);
    // The window clears the request once it has acted on it; left set, it would pull the keyboard
    // back into the field again and again.
    EXPECT_FALSE(app_.find.focus_request);
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(active_id(), w->GetID("##cari"));
    EXPECT_EQ(context_.focus().current().kind, FocusKind::TextField);

    // Typing changes the query and clears the result line.
    app_.find.result = "\"one\" not found.";
    ImGui::GetIO().AddInputCharacter('x');
    driver_.frame();
    EXPECT_EQ(app_.find.query, "x");
    EXPECT_FALSE(app_.find.result);
}

TEST_F(FindWindowTest, EnterStepsAndKeepsTheField) {
    app_.find.query = "one";
    app_.find.focus_request = true;
    driver_.frames(3);
    const ImGuiID field = window()->GetID("##cari");
    ASSERT_EQ(active_id(), field);
    press_enter(false);
    // Reaches the field only if it still has the keyboard. ImGui's single-line input gives it up
    // on Enter, so the window has to take it back after the first press.
    press_enter(true);
    EXPECT_EQ(describe_all(commands_), (std::vector<std::string>{kNext, kPrevious}));
    driver_.frame();
    EXPECT_EQ(active_id(), field);
}

TEST_F(FindWindowTest, StepButtonsAppendAndReplaceOpensReplaceMode) {
    click("###sebelumnya");
    click("###berikutnya");
    EXPECT_EQ(describe_all(commands_), (std::vector<std::string>{kPrevious, kNext}));
    const ImGuiWindow* before = window();
    const float height = before->Size.y;
    click("###ganti-mode");
    EXPECT_TRUE(app_.find.replace_mode);
    driver_.frames(2);
    // The same window, grown by the replacement row; the replace buttons are there.
    EXPECT_EQ(window(), before);
    EXPECT_GT(window()->Size.y, height);
    EXPECT_NE(item("###ganti-semua").id, 0u);
    // Still the two commands from the step buttons: switching to replace mode changes app_.find
    // directly.
    EXPECT_EQ(commands_.size(), 2u);
}

TEST_F(FindWindowTest, ReplaceButtonsActInTheFrame) {
    app_.find.replace_mode = true;
    app_.find.query = "one";
    app_.find.replacement = "1";
    click("###ganti-semua");
    EXPECT_EQ(texts(app_.tabs[0].content), "1 two 1");
    EXPECT_EQ(app_.find.result, "2 replaced.");
    EXPECT_TRUE(commands_.empty());

    app_.find.query = "two";
    // The selection doesn't match "two" yet, so this click only selects it, from {0, 2} on.
    click("###ganti-satu");
    // The first click finds the match, the second replaces it.
    EXPECT_EQ(texts(app_.tabs[0].content), "1 two 1");
    EXPECT_EQ(app_.tabs[0].anchor, (Position{0, 2}));
    EXPECT_FALSE(app_.find.result);
    click("###ganti-satu");
    EXPECT_EQ(texts(app_.tabs[0].content), "1 1 1");
    EXPECT_EQ(app_.find.result, "\"two\" not found.");

    // An empty query does nothing.
    app_.find.query.clear();
    app_.find.result.reset();
    click("###ganti-semua");
    // The result line stays empty; "0 replaced." is for a query that was searched for and not
    // found.
    EXPECT_FALSE(app_.find.result);
    EXPECT_TRUE(commands_.empty());
}

TEST_F(FindWindowTest, MatchCaseAndTheCloseButton) {
    click("###cocokkan");
    EXPECT_TRUE(app_.find.match_case);
    app_.find.query = "kept";
    // The title bar's close button sits at its right end.
    driver_.frames(2);
    const ImGuiWindow* w = window();
    // ImGui names the title bar's close button "#CLOSE" and seeds it with the window's id, so the
    // button is recognised by id and not by a computed position.
    const ImGuiID close = ImGui::GetIDWithSeed("#CLOSE", nullptr, w->ID);
    const ImRect title = w->TitleBarRect();
    for (const auto& it : driver_.scan(title.Min, title.Max, 2.0f)) {
        if (it.id != close) continue;
        driver_.click(it.centre());
        // One click is enough, and it closes the window, so the remaining items of the scan no
        // longer apply.
        break;
    }
    EXPECT_FALSE(app_.find.open);
    // Closing clears only the open flag; the query and the match case setting are there when the
    // window opens again.
    EXPECT_EQ(app_.find.query, "kept");
    EXPECT_TRUE(app_.find.match_case);
}

}  // namespace
}  // namespace quorvel
