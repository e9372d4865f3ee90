/*
 * Drives the insert-table and new-comment dialogs through simulated ImGui frames and checks what
 * they leave behind. An open dialog is an engaged optional in App: a test sets it, the frame body
 * draws both dialogs, and closing empties the optional again. Most tests find controls by scanning
 * the window and picking items by index, so the order of the controls matters. Commands gather in
 * commands_ and are not carried out here.
 */
#include <variant>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app.h"
#include "core/language.h"
#include "ui/comment_dialog.h"
#include "ui/imgui_driver.h"
#include "ui/insert_table_dialog.h"

namespace quorvel {
namespace {

using testing::ImGuiDriver;

// The dialogs drawn as the frame driver draws them, with the commands they append collected.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs once for each simulated frame; commands_ is not cleared between clicks, so the
        // counts in the tests cover everything since the test began.
        driver_.set_body([this] {
            draw_insert_table_dialog(app_, commands_);
            draw_comment_dialog(app_, commands_);
        });
    }
    ImGuiWindow* window(const char* id) { return ImGuiDriver::window(id); }
    // The clickable items of a dialog window, top to bottom.
    std::vector<ImGuiDriver::Item> items(const char* id) {
        // An auto-sized window takes its size in its first frames.
        driver_.frames(3);
        ImGuiWindow* w = window(id);
        if (w == nullptr) return {};
        return driver_.scan(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), 2.0f);
    }
    void click(ImVec2 p) {
        driver_.click(p);
        // Moves the pointer off the window, so that nothing stays hovered in the frames that
        // follow.
        driver_.move(ImVec2(-1000, -1000));
    }

    App app_;
    ImGuiDriver driver_;
    std::vector<Command> commands_;
};

// Items of the insert-table window: the title bar's close button, the two fields, Insert, Cancel.
struct TableDialogItems {
    // Columns come before rows on the screen, while InsertTableDialog{4, 2} means 4 rows and 2
    // columns.
    ImGuiDriver::Item close, columns, rows, insert, cancel;
};

TEST_F(DialogTest, InsertTableDialogKeepsItsValuesWhileOpen) {
    app_.insert_table_dialog = InsertTableDialog{};
    driver_.frames(3);
    ASSERT_TRUE(app_.insert_table_dialog);
    EXPECT_EQ(app_.insert_table_dialog->rows, 3u);
    EXPECT_EQ(app_.insert_table_dialog->columns, 3u);
    EXPECT_TRUE(commands_.empty());
    // ImGui takes a window's identity from the part after ###, so the title before it can change
    // with the language while the window stays the same.
    ASSERT_NE(window("###sisipkan-tabel"), nullptr);
    // The window sits at the centre of the screen.
    const ImGuiWindow& w = *window("###sisipkan-tabel");
    EXPECT_NEAR(w.Pos.x + w.Size.x * 0.5f, 600.0f, 1.0f);
    EXPECT_NEAR(w.Pos.y + w.Size.y * 0.5f, 400.0f, 1.0f);

    // A language switch keeps the dialog and its values.
    app_.insert_table_dialog->rows = 4;
    set_ui_language(Language::Indonesian);
    driver_.frame();
    // Set back before the ASSERT, which leaves the test on failure and would carry Indonesian into
    // later tests.
    set_ui_language(Language::English);
    ASSERT_TRUE(app_.insert_table_dialog);
    EXPECT_EQ(app_.insert_table_dialog->rows, 4u);
}

class InsertTableDialogTest : public DialogTest {
protected:
    TableDialogItems open_items() {
        app_.insert_table_dialog = InsertTableDialog{};
        const auto found = items("###sisipkan-tabel");
        // EXPECT, because ASSERT cannot be used in a function that returns a value; found is
        // indexed only if all five items are there.
        EXPECT_EQ(found.size(), 5u);
        TableDialogItems t;
        if (found.size() == 5) t = TableDialogItems{found[0], found[1], found[2], found[3], found[4]};
        return t;
    }
};

TEST_F(InsertTableDialogTest, InsertAppendsOneCommandAndCloses) {
    const TableDialogItems t = open_items();
    // New values go in after the items were located: the window stays open and in place, and
    // Insert must send the values held at the click.
    app_.insert_table_dialog = InsertTableDialog{4, 2};
    click(t.insert.centre());
    EXPECT_FALSE(app_.insert_table_dialog);
    ASSERT_EQ(commands_.size(), 1u);
    const auto* insert = std::get_if<cmd::InsertTable>(&commands_[0]);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->rows, 4u);
    EXPECT_EQ(insert->columns, 2u);
    // Gone: a later frame appends nothing more.
    driver_.frames(2);
    EXPECT_EQ(commands_.size(), 1u);
}

TEST_F(InsertTableDialogTest, CancelAndTheCloseButtonAppendNothing) {
    TableDialogItems t = open_items();
    click(t.cancel.centre());
    EXPECT_FALSE(app_.insert_table_dialog);
    EXPECT_TRUE(commands_.empty());

    t = open_items();
    click(t.close.centre());
    EXPECT_FALSE(app_.insert_table_dialog);
    EXPECT_TRUE(commands_.empty());
}

TEST_F(InsertTableDialogTest, FieldsStayWithinTheirLimits) {
    const TableDialogItems t = open_items();
    // 0.25 per point: 2000 points up would be 500 more.
    driver_.drag(t.columns.centre(), ImVec2(t.columns.centre().x + 2000, t.columns.centre().y), 40);
    ASSERT_TRUE(app_.insert_table_dialog);
    EXPECT_EQ(app_.insert_table_dialog->columns, 63u);
    driver_.drag(t.rows.centre(), ImVec2(t.rows.centre().x + 2000, t.rows.centre().y), 40);
    EXPECT_EQ(app_.insert_table_dialog->rows, 200u);
    driver_.drag(t.rows.centre(), ImVec2(t.rows.centre().x - 2000, t.rows.centre().y), 40);
    EXPECT_EQ(app_.insert_table_dialog->rows, 1u);
    EXPECT_EQ(app_.insert_table_dialog->columns, 63u);
    EXPECT_TRUE(commands_.empty());
    // A small drag moves by a quarter per point.
    driver_.drag(t.columns.centre(), ImVec2(t.columns.centre().x - 40, t.columns.centre().y), 10);
    // 40 points at 0.25 are 10, and 63 - 10 = 53: the drag starts from the limit, with nothing
    // left over from the earlier overshoot.
    EXPECT_EQ(app_.insert_table_dialog->columns, 53u);
}

TEST(InsertTablePicker, LabelAndRange) {
    EXPECT_EQ(table_picker_label(TableGridHover{}), "Insert table");
    // The hover holds rows first, but the label puts columns first: 2 rows and 3 columns read 3 ×
    // 2.
    EXPECT_EQ(table_picker_label(TableGridHover{2, 3}), "3 \u00D7 2");
    set_ui_language(Language::Indonesian);
    EXPECT_EQ(table_picker_label(TableGridHover{}), "Sisipkan tabel");
    set_ui_language(Language::English);
    EXPECT_TRUE(in_picker_range(TableGridHover{2, 3}, 2, 3));
    EXPECT_TRUE(in_picker_range(TableGridHover{2, 3}, 1, 1));
    EXPECT_FALSE(in_picker_range(TableGridHover{2, 3}, 3, 1));
    EXPECT_FALSE(in_picker_range(TableGridHover{2, 3}, 1, 4));
    // An empty hover has zero rows, so not even the first cell, counted from 1, lies in range.
    EXPECT_FALSE(in_picker_range(TableGridHover{}, 1, 1));
}

// The new-comment window: close button, name field, comment field, then Add (when enabled) and Cancel.
class CommentDialogTest : public DialogTest {
protected:
    std::vector<ImGuiDriver::Item> open_items(CommentDialog dialog) {
        app_.comment_dialog = std::move(dialog);
        return items("###komentar-baru");
    }
};

TEST_F(CommentDialogTest, AddSendsTheTrimmedAuthorAndTheTextAsTyped) {
    const auto found = open_items(CommentDialog{"  Ana  ", " a note ", false});
    ASSERT_EQ(found.size(), 5u);
    click(found[3].centre());
    EXPECT_FALSE(app_.comment_dialog);
    ASSERT_EQ(commands_.size(), 1u);
    const auto* add = std::get_if<cmd::AddComment>(&commands_[0]);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->author, "Ana");
    EXPECT_EQ(add->text, " a note ");
}

TEST_F(CommentDialogTest, AddIsRefusedForBlankText) {
    EXPECT_FALSE(comment_text_addable(""));
    EXPECT_FALSE(comment_text_addable(" \n\t "));
    // No-break space and em space count as blank too, not only the ASCII ones.
    EXPECT_FALSE(comment_text_addable("\u00A0\u2003"));
    EXPECT_TRUE(comment_text_addable(" x "));

    // Add is disabled: a click on it does nothing.
    const auto found = open_items(CommentDialog{"Ana", "  \n ", false});
    // The disabled Add must still be found as an item; otherwise index 3 would be Cancel and the
    // click would drop the dialog.
    ASSERT_EQ(found.size(), 5u);
    click(found[3].centre());
    EXPECT_TRUE(commands_.empty());
    ASSERT_TRUE(app_.comment_dialog);
    EXPECT_EQ(app_.comment_dialog->text, "  \n ");
}

TEST_F(CommentDialogTest, CancelAndCloseDropTheDialog) {
    auto found = open_items(CommentDialog{"Ana", "text", false});
    ASSERT_EQ(found.size(), 5u);
    click(found[4].centre());
    EXPECT_FALSE(app_.comment_dialog);
    EXPECT_TRUE(commands_.empty());

    found = open_items(CommentDialog{"Ana", "text", false});
    ASSERT_EQ(found.size(), 5u);
    click(found[0].centre());
    EXPECT_FALSE(app_.comment_dialog);
    EXPECT_TRUE(commands_.empty());
}

TEST_F(CommentDialogTest, TheCommentFieldTakesTheFocusOnOpening) {
    app_.comment_dialog = CommentDialog{"Ana", "", true};
    driver_.frame();
    ASSERT_TRUE(app_.comment_dialog);
    // Put back with the request cleared, so it happens once.
    EXPECT_FALSE(app_.comment_dialog->focus_request);
    // ImGui gives the requested focus in the frame after the request, hence a second frame before
    // ActiveId is read.
    driver_.frame();
    // A nonzero ActiveId shows only that some item is active; the typing below shows which.
    EXPECT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
    // Typing goes into the comment, not the name.
    ImGui::GetIO().AddInputCharactersUTF8("hi");
    driver_.frames(2);
    ASSERT_TRUE(app_.comment_dialog);
    EXPECT_EQ(app_.comment_dialog->text, "hi");
    EXPECT_EQ(app_.comment_dialog->author, "Ana");
}

}  // namespace
}  // namespace quorvel
