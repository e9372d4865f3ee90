/*
 * Checks the toolbar, its popups and its lists by clicking at computed points in simulated ImGui
 * frames and looking at the commands that come back. In ToolbarTest each frame builds a new
 * ToolbarState from App, show_toolbar appends commands to it, and the body moves them into
 * commands_; they are not carried out, so a test sets up document state by hand. Items are
 * addressed by their index in kRow1 and kRow2. ListTest draws one list alone in a plain window,
 * and some tests read vertex colours and positions from ImGui's draw lists.
 */
#include <array>
#include <cstdio>
#include <functional>
#include <variant>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app.h"
#include "app/date_number_text.h"
#include "core/language.h"
#include "doc/document.h"
#include "ui/color_buttons.h"
#include "ui/insert_table_dialog.h"
#include "ui/popup_memory.h"
#include "ui/toolbar.h"
#include "ui/toolbar_icons.h"
#include "ui/toolbar_lists.h"
#include "ui/imgui_driver.h"
#include "ui/program_look.h"
#include "test_language.h"

namespace quorvel {
namespace {

using testing::ImGuiDriver;

// Items of a row in drawing order: 26-wide buttons, 6-wide separators, 12-wide colour arrows and
// the combo boxes, 2 apart.
std::vector<float> lefts(std::initializer_list<float> widths) {
    std::vector<float> out;
    // Widths 26, 26, 26, 6 and 26 give 0, 28, 56, 84 and 92, so the gap after an item is already
    // counted in the next left edge.
    float x = 0;
    for (float w : widths) {
        out.push_back(x);
        x += w + 2.0f;
    }
    return out;
}

// Separators take an index like the buttons: in the first row index 3 is a separator and Undo, at
// 92, is index 4. Adding an item to a row shifts the indices after it in the tests below.
constexpr float B = 26, S = 6, A = 12;
// New Open Save | Undo Redo | Cut Copy Paste | Find | style font size
const std::vector<float> kRow1 = lefts({B, B, B, S, B, B, S, B, B, B, S, B, S, 118, 150, 44});
// B I U S clear | text arrow highlight arrow | 4 alignments | bullets numbering indent- indent+ |
// spacing | page-break table picture comment
const std::vector<float> kRow2 =
    lefts({B, B, B, B, B, S, B, A, B, A, S, B, B, B, B, S, B, B, B, B, S, 52, S, B, B, B, B});
constexpr float kRow2Top = 30.0f;

ImVec2 row1(size_t i) { return ImVec2(kRow1[i] + 10.0f, 13.0f); }
// Six points in is the middle of a 12-wide colour arrow and still lies inside the 26-wide buttons,
// so one helper serves both.
ImVec2 row2(size_t i) { return ImVec2(kRow2[i] + 6.0f, kRow2Top + 13.0f); }

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        new_untitled(app_);
        driver_.set_body([this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 70));
            // Without padding the rows start at the window's corner, so kRow1 and kRow2 are screen
            // positions as they stand. The style is read by Begin and can be popped right after
            // it.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::Begin("##toolbar-test", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus);
            ImGui::PopStyleVar();
            if (app_.active_doc() != nullptr) {
                // Built anew in each frame, so a change a test makes to app_ shows in the next
                // frame.
                ToolbarState state = toolbar_state(app_);
                show_toolbar(state);
                for (Command& c : state.commands) commands_.push_back(std::move(c));
            }
            ImGui::End();
        });
        driver_.frame();
    }

    Doc& doc() { return app_.tabs[0]; }
    std::vector<Command> click(ImVec2 p) {
        // Leaves only the commands of this click; the clear also gives commands_ a known state
        // after the std::move below.
        commands_.clear();
        driver_.click(p);
        driver_.move(ImVec2(-1000, -1000));
        return std::move(commands_);
    }
    ImGuiWindow* open_popup_window() {
        // The prefix has 16 characters, the id 8 digits and the end one byte, 25 of the 40. The
        // name must match the one the popup code gives its window.
        char name[40];
        std::snprintf(name, sizeof name, "##quorvel-popup-%08X", open_popup_id());
        return ImGuiDriver::window(name);
    }

    App app_;
    ImGuiDriver driver_;
    std::vector<Command> commands_;
};

TEST_F(ToolbarTest, StateComesFromTheActiveTab) {
    {
        const ToolbarState s = toolbar_state(app_);
        EXPECT_FALSE(s.can_undo);
        EXPECT_FALSE(s.can_redo);
        EXPECT_FALSE(s.has_selection);
        EXPECT_FALSE(s.in_table);
        EXPECT_EQ(s.font_name, "Calibri");
        // Sizes are stored in half-points, so 22 is 11 points; line spacing counts 240 to a line,
        // so 276 is 1.15.
        EXPECT_EQ(s.typing_format.size, 22);
        EXPECT_EQ(s.paragraph_format.line_spacing, 276);
        EXPECT_EQ(s.last_text_color, (Rgb{0xC0, 0x00, 0x00}));
        EXPECT_EQ(s.last_highlight, (Rgb{0xFF, 0xFF, 0x00}));
        // Compares addresses: the state refers to the App's own hover, so what the picker writes
        // outlives the state of a single frame.
        EXPECT_EQ(&s.table_grid_hover, &app_.table_grid_hover);
    }

    // A second paragraph that is a table cell, centred, with the caret past the end of the list.
    Doc& d = doc();
    Paragraph cell;
    cell.format.alignment = Alignment::Center;
    cell.format.style = StyleKind::Heading2;
    cell.table_cell = TableCell{7, 0, 0};
    d.content.paragraphs.push_back(std::make_shared<Paragraph>(cell));
    d.content.fonts.names.push_back("Arial");
    // Only paragraphs 0 and 1 exist, so a caret in paragraph 9 must fall back to the last one, the
    // table cell; the checks for in_table, centring and Heading2 depend on that. The anchor
    // differs, which makes a selection.
    d.caret = Position{9, 0};
    d.anchor = Position{0, 0};
    d.undo_stack.push_back(UndoEntry{});
    CharFormat typing;
    typing.font = 1;
    typing.bold = true;
    typing.size = 21;
    d.typing_format = typing;
    // No colour is a remembered choice of its own and must not turn back into the default red.
    app_.last_text_color = std::nullopt;

    ToolbarState s = toolbar_state(app_);
    EXPECT_TRUE(s.can_undo);
    EXPECT_FALSE(s.can_redo);
    EXPECT_TRUE(s.has_selection);
    EXPECT_TRUE(s.in_table);
    EXPECT_EQ(s.paragraph_format.alignment, Alignment::Center);
    EXPECT_EQ(s.paragraph_format.style, StyleKind::Heading2);
    EXPECT_TRUE(s.typing_format.bold);
    EXPECT_EQ(s.font_name, "Arial");
    EXPECT_EQ(s.last_text_color, std::nullopt);

    // A font index past the document's table reads as Calibri.
    typing.font = 40;
    d.typing_format = typing;
    EXPECT_EQ(toolbar_state(app_).font_name, "Calibri");
}

template <class T>
bool holds(const std::vector<Command>& commands) {
    // Also false when a second command came along, so each use checks that one click gave exactly
    // one command.
    return commands.size() == 1 && std::holds_alternative<T>(commands[0]);
}

TEST_F(ToolbarTest, RowOneButtonsAppendTheirCommands) {
    doc().undo_stack.push_back(UndoEntry{});
    doc().redo_stack.push_back(UndoEntry{});
    doc().content.paragraphs[0]->chars = {U'a', U'b'};
    // Kept at the same length as chars.
    doc().content.paragraphs[0]->formats.resize(2);
    // The anchor stays at the start, so moving the caret makes the selection that Cut and Copy
    // need.
    doc().caret = Position{0, 2};

    // Pairs an item's index in the row with the index of the expected alternative in the Command
    // variant; a new alternative placed before one of these shifts the second numbers.
    const std::array<std::pair<size_t, size_t>, 9> expected{{
        {0, 0},    // New
        {1, 1},    // Open
        {2, 3},    // Save
        {4, 7},    // Undo
        {5, 8},    // Redo
        {7, 9},    // Cut
        {8, 10},   // Copy
        {9, 11},   // Paste
        {11, 13},  // Find
    }};
    // The nine clicks can follow one another because no command is carried out: Undo leaves the
    // stacks filled and Cut leaves the selection.
    for (const auto& [item, kind] : expected) {
        const auto commands = click(row1(item));
        ASSERT_EQ(commands.size(), 1u) << "item " << item;
        EXPECT_EQ(commands[0].index(), kind) << "item " << item;
    }
    // Nothing between the buttons.
    EXPECT_TRUE(click(ImVec2(kRow1[3] + 3.0f, 13.0f)).empty());
}

TEST_F(ToolbarTest, DisabledButtonsAppendNothing) {
    // A fresh tab: no undo, no redo, no selection.
    for (size_t item : {4u, 5u, 7u, 8u}) EXPECT_TRUE(click(row1(item)).empty()) << "item " << item;
    // Paste needs no selection.
    EXPECT_TRUE(holds<cmd::Paste>(click(row1(9))));

    // The disabled undo button is painted dimmed: ink and blue at alpha 89, nothing opaque blue.
    driver_.frame();
    // The draw list keeps the vertices of the last drawn frame, so colours can be read without a
    // renderer.
    const ImDrawList& list = *ImGuiDriver::window("##toolbar-test")->DrawList;
    bool dimmed = false, opaque_blue = false;
    for (const ImDrawVert& v : list.VtxBuffer) {
        if (v.pos.x < kRow1[4] || v.pos.x > kRow1[4] + 26 || v.pos.y > 26) continue;
        // 35 percent of 255 is 89.25, kept as 89; the shift macro picks the alpha byte out of the
        // packed colour.
        if ((v.col >> IM_COL32_A_SHIFT) == 89) dimmed = true;
        if (v.col == IM_COL32(0x1F, 0x6F, 0xC6, 0xFF)) opaque_blue = true;
    }
    EXPECT_TRUE(dimmed);
    EXPECT_FALSE(opaque_blue);
}

TEST_F(ToolbarTest, RowTwoButtonsAppendTheirCommands) {
    // Items 0 to 3 are B, I, U and S, and the command carries the same number as the item.
    for (uint8_t style = 0; style < 4; ++style) {
        const auto commands = click(row2(style));
        ASSERT_TRUE(holds<cmd::ToggleCharStyle>(commands));
        EXPECT_EQ(std::get<cmd::ToggleCharStyle>(commands[0]).style, style);
    }
    EXPECT_TRUE(holds<cmd::ClearFormatting>(click(row2(4))));

    const std::array<Alignment, 4> alignments{Alignment::Left, Alignment::Center, Alignment::Right, Alignment::Justify};
    for (size_t i = 0; i < 4; ++i) {
        const auto commands = click(row2(11 + i));
        ASSERT_TRUE(holds<cmd::SetAlignment>(commands));
        EXPECT_EQ(std::get<cmd::SetAlignment>(commands[0]).value, alignments[i]);
    }
    auto c = click(row2(16));
    ASSERT_TRUE(holds<cmd::SetListKind>(c));
    EXPECT_EQ(std::get<cmd::SetListKind>(c[0]).value, ListKind::Bullet);
    c = click(row2(17));
    ASSERT_TRUE(holds<cmd::SetListKind>(c));
    EXPECT_EQ(std::get<cmd::SetListKind>(c[0]).value, ListKind::Numbered);
    c = click(row2(18));
    ASSERT_TRUE(holds<cmd::ChangeIndent>(c));
    EXPECT_FALSE(std::get<cmd::ChangeIndent>(c[0]).increase);
    c = click(row2(19));
    ASSERT_TRUE(holds<cmd::ChangeIndent>(c));
    EXPECT_TRUE(std::get<cmd::ChangeIndent>(c[0]).increase);

    // Item 24, the table button, opens the picker instead of appending a command and has its own
    // tests.
    EXPECT_TRUE(holds<cmd::InsertPageBreak>(click(row2(23))));
    EXPECT_TRUE(holds<cmd::InsertPicture>(click(row2(25))));
    EXPECT_TRUE(holds<cmd::ShowCommentDialog>(click(row2(26))));
}

TEST_F(ToolbarTest, BoldClickedWithBoldSetStillAppendsTheToggle) {
    CharFormat bold;
    bold.bold = true;
    doc().typing_format = bold;
    const auto commands = click(row2(0));
    ASSERT_TRUE(holds<cmd::ToggleCharStyle>(commands));
    // The check is on the style alone: the button sends the same toggle whether bold is on or off.
    EXPECT_EQ(std::get<cmd::ToggleCharStyle>(commands[0]).style, 0);
}

TEST_F(ToolbarTest, SwatchesApplyTheLastColours) {
    auto c = click(row2(6));
    ASSERT_TRUE(holds<cmd::SetTextColor>(c));
    EXPECT_EQ(std::get<cmd::SetTextColor>(c[0]).color, (Rgb{0xC0, 0x00, 0x00}));
    c = click(row2(8));
    ASSERT_TRUE(holds<cmd::SetHighlight>(c));
    EXPECT_EQ(std::get<cmd::SetHighlight>(c[0]).color, (Rgb{0xFF, 0xFF, 0x00}));

    app_.last_text_color = Rgb{0x00, 0xB0, 0x50};
    // With no last highlight the swatch still sends a command, one that carries no colour.
    app_.last_highlight = std::nullopt;
    c = click(row2(6));
    ASSERT_TRUE(holds<cmd::SetTextColor>(c));
    EXPECT_EQ(std::get<cmd::SetTextColor>(c[0]).color, (Rgb{0x00, 0xB0, 0x50}));
    c = click(row2(8));
    ASSERT_TRUE(holds<cmd::SetHighlight>(c));
    EXPECT_EQ(std::get<cmd::SetHighlight>(c[0]).color, std::nullopt);
}

// The palette's none button, then a grid of 20 × 20 swatches 4 apart, five to a row.
ImVec2 palette_swatch(const ImGuiWindow& w, size_t i) {
    // The style must be the one the popup was drawn with. Swatch 14 is column 4, row 2, counted
    // from 0, so its centre lies 4 * 24 + 10 = 106 right and 2 * 24 + 10 = 58 below the grid's
    // corner.
    const ImGuiStyle& st = ImGui::GetStyle();
    const float top = w.Pos.y + st.WindowPadding.y + ImGui::GetFrameHeight() + st.ItemSpacing.y;
    return ImVec2(w.Pos.x + st.WindowPadding.x + static_cast<float>(i % 5) * 24.0f + 10.0f,
                  top + static_cast<float>(i / 5) * 24.0f + 10.0f);
}
ImVec2 palette_none(const ImGuiWindow& w) {
    const ImGuiStyle& st = ImGui::GetStyle();
    return ImVec2(w.Pos.x + st.WindowPadding.x + 10.0f, w.Pos.y + st.WindowPadding.y + 5.0f);
}

TEST_F(ToolbarTest, TextPaletteChoosesAColourAndCloses) {
    EXPECT_TRUE(click(row2(7)).empty());
    ImGuiWindow* w = open_popup_window();
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Pos.x, kRow2[7]);
    EXPECT_FLOAT_EQ(w->Pos.y, kRow2Top + 26.0f);

    const auto c = click(palette_swatch(*w, 5));
    ASSERT_TRUE(holds<cmd::SetTextColor>(c));
    EXPECT_EQ(std::get<cmd::SetTextColor>(c[0]).color, (Rgb{0x00, 0xB0, 0x50}));
    EXPECT_EQ(open_popup_id(), 0u);
}

TEST_F(ToolbarTest, NoneEntriesCarryNoColour) {
    click(row2(7));
    auto c = click(palette_none(*open_popup_window()));
    ASSERT_TRUE(holds<cmd::SetTextColor>(c));
    // A choice of none is a command that holds nullopt, not the absence of a command.
    EXPECT_EQ(std::get<cmd::SetTextColor>(c[0]).color, std::nullopt);
    EXPECT_EQ(open_popup_id(), 0u);

    click(row2(9));
    ImGuiWindow* w = open_popup_window();
    ASSERT_NE(w, nullptr);
    c = click(palette_swatch(*w, 14));
    ASSERT_TRUE(holds<cmd::SetHighlight>(c));
    EXPECT_EQ(std::get<cmd::SetHighlight>(c[0]).color, (Rgb{0, 0, 0}));
    click(row2(9));
    c = click(palette_none(*open_popup_window()));
    ASSERT_TRUE(holds<cmd::SetHighlight>(c));
    EXPECT_EQ(std::get<cmd::SetHighlight>(c[0]).color, std::nullopt);
}

TEST_F(ToolbarTest, PalettesShareOneOpenPopup) {
    click(row2(7));
    const ImGuiID text_palette = open_popup_id();
    ASSERT_NE(text_palette, 0u);
    // The other arrow opens its palette in place of this one.
    EXPECT_TRUE(click(row2(9)).empty());
    const ImGuiID highlight_palette = open_popup_id();
    EXPECT_NE(highlight_palette, 0u);
    EXPECT_NE(highlight_palette, text_palette);
    // Its own arrow closes it again.
    click(row2(9));
    EXPECT_EQ(open_popup_id(), 0u);

    // Escape closes without a command; so does a click elsewhere.
    click(row2(7));
    // press_escape bypasses click(), which would otherwise clear the commands first.
    commands_.clear();
    driver_.press_escape();
    EXPECT_EQ(open_popup_id(), 0u);
    EXPECT_TRUE(commands_.empty());
    click(row2(7));
    // The point lies below the toolbar's 70-point window, so nothing but the closing can react.
    EXPECT_TRUE(click(ImVec2(900, 400)).empty());
    EXPECT_EQ(open_popup_id(), 0u);
}

TEST(ColorButtons, PalettesAndTooltips) {
    EXPECT_EQ(color_tooltip(Rgb{0x7F, 0x7F, 0x7F}), "#7F7F7F");
    EXPECT_EQ(color_tooltip(Rgb{0x00, 0x70, 0xC0}), "#0070C0");
    EXPECT_EQ(TEXT_PALETTE[0], (Rgb{0xC0, 0, 0}));
    EXPECT_EQ(TEXT_PALETTE[14], (Rgb{0x1F, 0x38, 0x64}));
    EXPECT_EQ(HIGHLIGHT_PALETTE[0], (Rgb{0xFF, 0xFF, 0}));
    EXPECT_EQ(HIGHLIGHT_PALETTE[13], (Rgb{0xC0, 0xC0, 0xC0}));
    std::vector<Command> commands;
    push_text_color_command(commands, std::nullopt);
    push_highlight_command(commands, Rgb{1, 2, 3});
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(std::get<cmd::SetTextColor>(commands[0]).color, std::nullopt);
    EXPECT_EQ(std::get<cmd::SetHighlight>(commands[1]).color, (Rgb{1, 2, 3}));
}

TEST(ToolbarIcons, DimmingIsThirtyFivePercentOfThePremultipliedColour) {
    // Each channel is multiplied by 0.35 and rounded: 0x4A is 74, giving 25.9 and so 26 or 0x1A;
    // 0x52 gives 28.7 and 0x1D, 0x5C gives 32.2 and 0x20, and 255 gives 89.
    EXPECT_EQ(dim_icon_color(icon_rgb(0x4A525C)), (IconColor{0x1A, 0x1D, 0x20, 89}));
    EXPECT_EQ(dim_icon_color(IconColor{}), IconColor{});
    // Drawn with straight alpha, the dimmed ink keeps its hue.
    const ImU32 drawn = icon_draw_color(dim_icon_color(icon_rgb(0x4A525C)));
    EXPECT_EQ(drawn >> IM_COL32_A_SHIFT, 89u);
    // Dividing the alpha out again gives 26 * 255 / 89 = 74.5, so rounding may miss 0x4A, which is
    // 74, by one.
    EXPECT_NEAR(static_cast<int>((drawn >> IM_COL32_R_SHIFT) & 0xFF), 0x4A, 1);
}

TEST(ToolbarIcons, EveryIconStaysInsideItsButton) {
    ImGuiDriver driver;
    for (int i = 0; i < kToolbarIconCount; ++i) {
        for (bool enabled : {true, false}) {
            size_t vertices = 0;
            bool inside = true;
            // The body refers to locals of this pass; the next pass sets its own body before
            // drawing another frame, so no frame runs with dead references.
            driver.set_body([&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(200, 200));
                ImGui::Begin("##icons", nullptr, ImGuiWindowFlags_NoDecoration);
                ImDrawList& list = *ImGui::GetWindowDrawList();
                // Begin may have added vertices of its own; only those after this count belong to
                // the icon.
                const int before = list.VtxBuffer.Size;
                paint_toolbar_icon(list, ImVec2(50, 50), ImVec2(76, 76), static_cast<ToolbarIcon>(i), enabled);
                for (int v = before; v < list.VtxBuffer.Size; ++v) {
                    const ImVec2 p = list.VtxBuffer[v].pos;
                    // Strokes reach a little past their points.
                    if (p.x < 50 || p.x > 76 || p.y < 50 || p.y > 76) inside = false;
                    ++vertices;
                }
                ImGui::End();
            });
            driver.frame();
            // Without this an icon that draws nothing would pass the bounds check.
            EXPECT_GT(vertices, 0u) << "icon " << i;
            EXPECT_TRUE(inside) << "icon " << i;
        }
    }
}

TEST_F(ToolbarTest, HoverShowsOnDisabledButtonsAndSelectedWins) {
    // The disabled undo button shows the hover fill.
    driver_.move(row1(4));
    // Checks x only, so vertices of both rows in that column count; with one pointer there is just
    // one hovered item to colour.
    auto has_color = [](ImU32 color, float x0) {
        const ImDrawList& list = *ImGuiDriver::window("##toolbar-test")->DrawList;
        for (const ImDrawVert& v : list.VtxBuffer)
            if (v.col == color && v.pos.x >= x0 && v.pos.x <= x0 + 26) return true;
        return false;
    };
    EXPECT_TRUE(has_color(IM_COL32(0xE8, 0xF0, 0xFA, 0xFF), kRow1[4]));
    // Align left is selected in a new paragraph: hovered, it keeps only the selected look.
    driver_.move(row2(11));
    EXPECT_TRUE(has_color(IM_COL32(0xE4, 0xEF, 0xFA, 0xFF), kRow2[11]));
    EXPECT_FALSE(has_color(IM_COL32(0xE8, 0xF0, 0xFA, 0xFF), kRow2[11]));
}

// The picker: a strong label, then 8 rows of ten 16 × 16 cells 2 apart.
ImVec2 picker_cell(const ImGuiWindow& w, size_t r, size_t c) {
    // Rows and columns count from 1 and a cell repeats every 16 + 2 = 18 points: row 2, column 3
    // lies 2 * 18 + 8 = 44 right and 18 + 8 = 26 below the grid's corner.
    const ImGuiStyle& st = ImGui::GetStyle();
    const float top = w.Pos.y + st.WindowPadding.y + ImGui::GetTextLineHeight() + 2.0f;
    return ImVec2(w.Pos.x + st.WindowPadding.x + static_cast<float>(c - 1) * 18.0f + 8.0f,
                  top + static_cast<float>(r - 1) * 18.0f + 8.0f);
}

TEST_F(ToolbarTest, TablePickerHoversAndInsertsAndStartsAfresh) {
    // A hover left from an earlier opening; pressing the button must reset it, or the picker would
    // open with 5 × 5 marked.
    app_.table_grid_hover = TableGridHover{5, 5};
    EXPECT_TRUE(click(row2(24)).empty());
    EXPECT_EQ(app_.table_grid_hover.rows, 0u);
    ImGuiWindow* w = open_popup_window();
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Pos.x, kRow2[24]);
    EXPECT_EQ(table_picker_label(app_.table_grid_hover), "Insert table");

    driver_.move(picker_cell(*w, 2, 3));
    EXPECT_EQ(app_.table_grid_hover.rows, 2u);
    EXPECT_EQ(app_.table_grid_hover.columns, 3u);
    EXPECT_EQ(table_picker_label(app_.table_grid_hover), "3 \u00D7 2");
    // Off the grid the last hovered cell stays.
    driver_.move(ImVec2(w->Pos.x + 2, w->Pos.y + 2));
    EXPECT_EQ(app_.table_grid_hover.rows, 2u);

    const auto c = click(picker_cell(*w, 2, 3));
    ASSERT_TRUE(holds<cmd::InsertTable>(c));
    EXPECT_EQ(std::get<cmd::InsertTable>(c[0]).rows, 2u);
    EXPECT_EQ(std::get<cmd::InsertTable>(c[0]).columns, 3u);
    EXPECT_EQ(open_popup_id(), 0u);

    // The largest cell is 8 × 10.
    click(row2(24));
    w = open_popup_window();
    const auto big = click(picker_cell(*w, 8, 10));
    ASSERT_TRUE(holds<cmd::InsertTable>(big));
    EXPECT_EQ(std::get<cmd::InsertTable>(big[0]).rows, 8u);
    EXPECT_EQ(std::get<cmd::InsertTable>(big[0]).columns, 10u);
}

TEST_F(ToolbarTest, TablePickerTogglesClosesAndOffersMore) {
    click(row2(24));
    EXPECT_NE(open_popup_id(), 0u);
    click(row2(24));
    EXPECT_EQ(open_popup_id(), 0u);
    click(row2(24));
    driver_.press_escape();
    EXPECT_EQ(open_popup_id(), 0u);

    // "More…" sits under the grid and the separator.
    click(row2(24));
    ImGuiWindow* w = open_popup_window();
    ASSERT_NE(w, nullptr);
    const auto items = driver_.scan(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), 3.0f);
    ASSERT_FALSE(items.empty());
    // The scan's clicks-free moves keep it open; the last item found is the button.
    ASSERT_NE(open_popup_id(), 0u);
    const auto c = click(items.back().centre());
    EXPECT_TRUE(holds<cmd::ShowInsertTableDialog>(c));
    EXPECT_EQ(open_popup_id(), 0u);
}

TEST_F(ToolbarTest, TableButtonInATableCannotOpenTheGrid) {
    // The caret stands in this paragraph, so in_table becomes true and the table button is
    // disabled.
    doc().content.paragraphs[0]->table_cell = TableCell{1, 0, 0};
    EXPECT_TRUE(click(row2(24)).empty());
    EXPECT_EQ(open_popup_id(), 0u);
    // The other buttons are unaffected.
    EXPECT_TRUE(holds<cmd::InsertPageBreak>(click(row2(23))));
}

TEST(ToolbarLists, LabelsAndTooltips) {
    // 300 / 240 = 1.25 is written with the English point, while 276, 240 and 720 have labels with
    // a comma even in English.
    EXPECT_EQ(line_spacing_label(300), "1.25");
    EXPECT_EQ(line_spacing_label(276), "1,15");
    EXPECT_EQ(line_spacing_label(240), "1,0");
    EXPECT_EQ(line_spacing_label(720), "3,0");
    // A negative stored value reads as unsigned.
    EXPECT_EQ(line_spacing_label(static_cast<uint16_t>(int16_t{-240})), "272.07");

    EXPECT_STREQ(style_label(StyleKind::Normal), "Normal");
    EXPECT_STREQ(style_label(static_cast<StyleKind>(9)), "Normal");
    EXPECT_FLOAT_EQ(style_preview_size(StyleKind::Normal), 11.0f);
    EXPECT_FLOAT_EQ(style_preview_size(StyleKind::Title), 20.0f);
    EXPECT_NEAR(style_preview_size(StyleKind::Heading1), 14.4f, 1e-4);
    EXPECT_NEAR(style_preview_size(StyleKind::Heading2), 11.7f, 1e-4);
    EXPECT_FLOAT_EQ(style_preview_size(StyleKind::Heading3), 11.0f);
    EXPECT_FALSE(style_is_strong(StyleKind::Title));
    EXPECT_TRUE(style_is_strong(StyleKind::Heading3));

    // The language outlives the test, so each change here is undone by hand before the end; a test
    // that left it set would alter the labels in later ones.
    set_ui_language(Language::Indonesian);
    EXPECT_STREQ(style_label(StyleKind::Title), "Judul dokumen");
    EXPECT_STREQ(style_label(StyleKind::Heading1), "Judul 1");
    EXPECT_STREQ(style_label(StyleKind::Normal), "Normal");
    set_ui_language(Language::English);
    EXPECT_STREQ(style_label(StyleKind::Title), "Title");

    std::vector<LoadedFontFamily> families(2);
    families[0].name = "Arial";
    families[1].name = "Segoe UI";
    EXPECT_TRUE(font_names_match("arial", "Arial"));
    EXPECT_FALSE(font_names_match("Arial ", "Arial"));
    // Only ASCII letters fold.
    EXPECT_FALSE(font_names_match("\xC3\xA9", "\xC3\x89"));
    EXPECT_EQ(font_list_tooltip("arial", families), "Font");
    EXPECT_EQ(font_list_tooltip("Gill Sans", families),
              "Font \u2014 Gill Sans is not on this computer; shown in a similar one");
    EXPECT_EQ(font_list_tooltip("Arial", {}), "Font \u2014 Arial is not on this computer; shown in a similar one");
    set_ui_language(Language::Indonesian);
    EXPECT_EQ(font_list_tooltip("Arial", families), "Jenis huruf");
    EXPECT_EQ(font_list_tooltip("Gill Sans", families),
              "Jenis huruf \u2014 Gill Sans tidak ada di komputer ini; ditampilkan dengan yang mirip");
    set_ui_language(Language::English);
}

TEST(ToolbarLists, FontSizeLabels) {
    std::vector<std::string> english, indonesian;
    // Whole sizes print without decimals, and the decimal sign follows the language set at the
    // call.
    for (float size : kFontSizes) english.push_back(format_number(size));
    set_ui_language(Language::Indonesian);
    for (float size : kFontSizes) indonesian.push_back(format_number(size));
    set_ui_language(Language::English);
    const std::vector<std::string> expected_en{"8",  "9",  "10", "10.5", "11", "12", "14", "16",
                                               "18", "20", "24", "28",   "36", "48", "72"};
    EXPECT_EQ(english, expected_en);
    EXPECT_EQ(indonesian[3], "10,5");
    EXPECT_EQ(indonesian[0], "8");
    // The button shows the typing size: 21 half-points is 10.5.
    EXPECT_EQ(format_number(21 / 2.0f), "10.5");
}

// A list's entries drawn into a plain window, one row each.
class ListTest : public ::testing::Test {
protected:
    void show(std::function<void()> content) {
        // The body holds its own copy of content and outlives show(), but whatever content itself
        // captures by reference must live as long as frames are drawn.
        driver_.set_body([content] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(300, 600));
            ImGui::Begin("##list", nullptr, ImGuiWindowFlags_NoDecoration);
            content();
            ImGui::End();
        });
        driver_.frame();
    }
    std::vector<Command> click(ImVec2 p) {
        commands_.clear();
        driver_.click(p);
        driver_.move(ImVec2(-1000, -1000));
        return std::move(commands_);
    }
    std::vector<testing::ImGuiDriver::Item> rows() {
        // A strip one point wide over the full height meets each entry once, from top to bottom,
        // so an index is a row number.
        return driver_.scan(ImVec2(10, 0), ImVec2(11, 600), 1.0f);
    }
    testing::ImGuiDriver driver_;
    std::vector<Command> commands_;
};

TEST_F(ListTest, FontSizesAppendTheirSize) {
    // 10.504 is near 10.5 but not equal to it; the list still has just its fixed sizes and gains
    // no row for the current one.
    show([this] { font_size_popup(10.504f, commands_); });
    const auto items = rows();
    ASSERT_EQ(items.size(), kFontSizes.size());
    const auto c = click(items[3].centre());
    ASSERT_TRUE(holds<cmd::SetFontSize>(c));
    EXPECT_FLOAT_EQ(std::get<cmd::SetFontSize>(c[0]).points, 10.5f);
    EXPECT_FLOAT_EQ(std::get<cmd::SetFontSize>(click(items[14].centre())[0]).points, 72.0f);
}

TEST_F(ListTest, LineSpacingsAndStylesAppendTheirValues) {
    show([this] { line_spacing_popup(300, commands_); });
    auto items = rows();
    ASSERT_EQ(items.size(), kLineSpacingPresets.size());
    auto c = click(items[1].centre());
    ASSERT_TRUE(holds<cmd::SetLineSpacing>(c));
    EXPECT_EQ(std::get<cmd::SetLineSpacing>(c[0]).value, 276);

    // The current style is a bare number cast to StyleKind; the five rows must still be offered.
    show([this] { style_list_popup(static_cast<StyleKind>(7), commands_); });
    items = rows();
    ASSERT_EQ(items.size(), 5u);
    c = click(items[4].centre());
    ASSERT_TRUE(holds<cmd::SetParagraphStyle>(c));
    EXPECT_EQ(std::get<cmd::SetParagraphStyle>(c[0]).value, StyleKind::Heading3);
}

TEST_F(ListTest, FontListOffersTheLoadedFamilies) {
    std::vector<LoadedFontFamily> families(2);
    families[0].name = "Arial";
    families[1].name = "Georgia";
    // The current font matches Arial only when case is ignored; it adds no third row.
    show([&] { font_list_popup("arial", commands_, {}, families); });
    const auto items = rows();
    ASSERT_EQ(items.size(), 2u);
    const auto c = click(items[1].centre());
    ASSERT_TRUE(holds<cmd::SetFont>(c));
    EXPECT_EQ(std::get<cmd::SetFont>(c[0]).name, "Georgia");

    show([&] { font_list_popup("arial", commands_, {}, {}); });
    EXPECT_TRUE(rows().empty());
}


// Every entry of the four lists reacts across the list's whole width, not only over its text.
TEST_F(ListTest, EveryEntrySpansTheList) {
    std::vector<LoadedFontFamily> families(2);
    families[0].name = "Arial";
    families[1].name = "Times New Roman";
    const std::vector<std::pair<const char*, std::function<void()>>> lists = {
        {"style", [this] { style_list_popup(StyleKind::Heading2, commands_); }},
        {"font", [&, this] { font_list_popup("Arial", commands_, {}, families); }},
        {"size", [this] { font_size_popup(11.0f, commands_); }},
        {"line spacing", [this] { line_spacing_popup(276, commands_); }},
    };
    for (const auto& [name, content] : lists) {
        SCOPED_TRACE(name);
        show(content);
        const auto entries = rows();
        ASSERT_FALSE(entries.empty());
        const ImGuiWindow* w = ImGuiDriver::window("##list");
        // One point inside the right edge, where an entry only as wide as its text would no longer
        // react.
        const float right = w->WorkRect.Max.x - 1.0f;
        for (const auto& entry : entries) {
            driver_.move(ImVec2(right, entry.centre().y));
            // rows() found the id near the left edge, so the same id here shows that one item
            // covers the whole width.
            EXPECT_EQ(GImGui->HoveredId, entry.id) << "at the list's right edge, y " << entry.centre().y;
        }
        driver_.move(ImVec2(-1000, -1000));
    }
}

// The size list's button in the program's own style and font: 21 half-points reads "10.5" (and
// "10,5" in Indonesian) with every glyph inside the room left of the arrow.
TEST(ToolbarLook, TheSizeListShowsHalfPointsWhole) {
    ImGuiDriver driver;
    // Declared after the driver, so that the ImGui context exists before it and outlives it.
    test::ProgramLook look;
    // Lines drawn with the white pixel, so that only glyphs sample the rest of the atlas.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    App app;
    new_untitled(app);
    CharFormat typing;
    typing.size = 21;
    app.tabs[0].typing_format = typing;
    const float left = kRow1[15];
    // Its positions count from the button's left edge, so the button's own left is added before
    // comparing with vertices.
    const ComboTextRoom room = toolbar_combo_text_room(44.0f);
    EXPECT_LE(room.text_right, room.arrow_left);
    EXPECT_LT(room.arrow_left, 44.0f);
    for (const Language language : {Language::English, Language::Indonesian}) {
        test::LanguageScope scope(language);
        SCOPED_TRACE(format_number(10.5f));
        size_t vertices = 0;
        float min_x = 1e9f, max_x = -1e9f;
        driver.set_body([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 70));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::Begin("##toolbar-look", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::PopStyleVar();
            ToolbarState state = toolbar_state(app);
            show_toolbar(state);
            const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
            // The body runs twice; without the reset the second frame would add its glyphs to the
            // first and count 32.
            vertices = 0;
            min_x = 1e9f;
            max_x = -1e9f;
            for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) {
                if (v.uv.x == white.x && v.uv.y == white.y) continue;
                if (v.pos.x < left || v.pos.x > left + 44.0f || v.pos.y > 26.0f) continue;
                ++vertices;
                min_x = std::min(min_x, v.pos.x);
                max_x = std::max(max_x, v.pos.x);
            }
            ImGui::End();
        });
        driver.frames(2);
        // ImGui draws a glyph as a quad of four vertices, and both 10.5 and 10,5 have four
        // characters, so a missing or doubled glyph changes the count.
        EXPECT_EQ(vertices, 4u * 4u) << "four glyphs drawn";
        EXPECT_GE(min_x, left + room.text_left);
        EXPECT_LE(max_x, left + room.text_right);
    }
}

}  // namespace
}  // namespace quorvel
