/*
 * Checks the menu bar in three stages: the state read from an App, the entry lists built from that
 * state, and the drawn bar under a scripted mouse. The first two need no ImGui context, because
 * menu_bar_state() and the entry functions return plain data. Entry lists are flattened into
 * vectors of strings or flags, so one comparison covers the order as well as the content. The
 * click tests keep one MenuBarState across frames and gather the commands that the bar puts into
 * it. Labels are expected in English until a LanguageScope switches them for the rest of its
 * block.
 */
#include "test_language.h"
#include <gtest/gtest.h>

#include "doc/doc_helpers.h"
#include "headless_imgui.h"
#include "ui/edge_panel.h"
#include "ui/menu_bar.h"

namespace quorvel {
namespace {

using test::describe;
using test::describe_all;

using quorvel::test::LanguageScope;

// Separators keep their place as "--", so an index in this list is also the index in the entries.
std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) out.push_back(e.kind == MenuEntry::Kind::Separator ? "--" : e.label);
    return out;
}

// Each entry's command, or "-" for separators, labels and submenus.
std::vector<std::string> commands_of(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) out.push_back(e.command ? describe(*e.command) : "-");
    return out;
}

// Entries without a command are skipped, so these indexes do not match those of labels(): the nine
// entries of the File menu give six flags.
std::vector<bool> enabled_of(const std::vector<MenuEntry>& entries) {
    std::vector<bool> out;
    for (const MenuEntry& e : entries) {
        if (e.command) out.push_back(e.enabled);
    }
    return out;
}

// The result refers into the given vector, which has to outlive it. The first entry with the label
// wins.
const MenuEntry& find(const std::vector<MenuEntry>& entries, const std::string& label) {
    for (const MenuEntry& e : entries)
        if (e.label == label) return e;
    // Static, so the reference stays valid after a miss; the miss is recorded as a failure and the
    // test goes on.
    static const MenuEntry none;
    ADD_FAILURE() << "no entry " << label;
    return none;
}

// Takes the variant by value, so that a single command struct converts to it at the call.
std::string d(Command c) { return describe(c); }

// A document whose second paragraph is a table cell.
App app_with_table(std::optional<bool> borders) {
    App app;
    DocContent content = test::doc_with({"before"});
    content.paragraphs.push_back(test::make_cell_para("cell", 7, 0, 0));
    // The cell names table 7, and this adds the record under that number. Without a value the
    // record is left out, which gives a cell whose table is unknown.
    if (borders) content.tables[7] = TableInfo{{2000}, *borders};
    add_tab(app, std::move(content), std::nullopt, "Tabel", false, {});
    // Inside the cell's text, with the anchor at the same place, so there is no selection.
    app.tabs[0].caret = {1, 2};
    app.tabs[0].anchor = {1, 2};
    return app;
}

TEST(MenuBarState, WithoutATabEverythingTabBoundIsOffAndThePageIsANewDocuments) {
    App app;
    // The byte 0xFF cannot occur in UTF-8; the text for the menu has U+FFFD in its place. Recent
    // files and the comments switch belong to the application, so they are filled in even without
    // a tab.
    app.recent_files = {"/home/ana/a.docx", std::string("/tmp/bad\xff.txt")};
    app.comments_visible = false;
    const MenuBarState s = menu_bar_state(app);
    EXPECT_FALSE(s.has_tab);
    EXPECT_FALSE(s.can_undo);
    EXPECT_FALSE(s.can_redo);
    EXPECT_FALSE(s.has_selection);
    EXPECT_FALSE(s.comments_visible);
    EXPECT_FALSE(s.table_borders.has_value());
    EXPECT_FALSE(s.caret_format.has_value());
    EXPECT_EQ(s.page, PageSetup{});
    EXPECT_TRUE(s.tab_titles.empty());
    EXPECT_TRUE(s.commands.empty());
    EXPECT_EQ(s.recent_texts, (std::vector<std::string>{"/home/ana/a.docx", "/tmp/bad\uFFFD.txt"}));
}

TEST(MenuBarState, ReadsTheActiveTab) {
    App app;
    add_tab(app, test::doc_with({"one", "two"}), "/d/first.docx", "first", false, {});
    // The tab added last becomes the active one, so the state below is that of "second".
    add_tab(app, test::doc_with({"alpha", "beta"}), std::nullopt, "second", false, {});
    Doc& doc = app.tabs[1];
    // An empty entry is enough: can_undo depends on whether the stack holds anything, not on what
    // it holds.
    doc.undo_stack.push_back(UndoEntry{});
    doc.anchor = {0, 1};
    doc.caret = {9, 0};  // past the last paragraph: the last one is the caret paragraph
    // Set on the last paragraph only, so finding it in caret_format shows that a caret at
    // paragraph 9 was brought back to paragraph 1.
    paragraph_mut(doc.content, 1).format.alignment = Alignment::Right;
    doc.content.page_setup.width = 16838;
    doc.content.page_setup.height = 11906;

    const MenuBarState s = menu_bar_state(app);
    EXPECT_TRUE(s.has_tab);
    EXPECT_TRUE(s.can_undo);
    EXPECT_FALSE(s.can_redo);
    EXPECT_TRUE(s.has_selection);
    ASSERT_TRUE(s.caret_format.has_value());
    EXPECT_EQ(s.caret_format->alignment, Alignment::Right);
    EXPECT_EQ(s.page.width, 16838u);
    EXPECT_EQ(s.tab_titles, (std::vector<std::string>{"first", "second"}));  // bare, without the mark
    EXPECT_EQ(s.active, 1u);
    EXPECT_FALSE(s.table_borders.has_value());

    // The index is checked against the tabs before it is used, and the values fall back to those
    // of an application without a tab.
    app.active = 5;  // past the tabs: no active tab
    EXPECT_FALSE(menu_bar_state(app).can_undo);
    EXPECT_FALSE(menu_bar_state(app).caret_format.has_value());
}

// Three outcomes: borders on, borders off, and nothing at all when the caret is in a cell whose
// table has no record. The menus treat the last one as being outside a table.
TEST(MenuBarState, TheCaretsTableCountsOnlyWithItsRecord) {
    EXPECT_EQ(menu_bar_state(app_with_table(true)).table_borders, std::optional<bool>(true));
    EXPECT_EQ(menu_bar_state(app_with_table(false)).table_borders, std::optional<bool>(false));
    EXPECT_FALSE(menu_bar_state(app_with_table(std::nullopt)).table_borders.has_value());
}

TEST(Menus, FileMenuInBothLanguages) {
    MenuBarState s;
    const auto entries = file_menu_entries(s);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"New", "Open…", "Recent files", "--", "Save", "Save as…", "--",
                                                         "Close", "Exit"}));
    EXPECT_EQ(commands_of(entries), (std::vector<std::string>{d(cmd::NewDocument{}), d(cmd::OpenDocument{}), "-", "-",
                                                              d(cmd::Save{}), d(cmd::SaveAs{}), "-",
                                                              d(cmd::CloseTab{}), d(cmd::Exit{})}));
    // Indexes count separators and the submenu, so Exit is 8 and "Save as…" is 5.
    EXPECT_EQ(entries[8].shortcut, "Alt+F4");
    EXPECT_EQ(entries[5].shortcut, "Ctrl+Shift+S");
    // Without a tab: New, Open and Exit stay usable.
    EXPECT_EQ(enabled_of(entries), (std::vector<bool>{true, true, false, false, false, true}));
    // A tab turns on Save, Save as and Close; no history or selection is needed for them.
    s.has_tab = true;
    EXPECT_EQ(enabled_of(file_menu_entries(s)), (std::vector<bool>(6, true)));

    // Takes effect from here to the end of the block, which is why it stands after the English
    // expectations. The tests that follow count on English being back.
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(labels(file_menu_entries(s)),
              (std::vector<std::string>{"Baru", "Buka…", "Terakhir dibuka", "--", "Simpan", "Simpan sebagai…", "--",
                                        "Tutup", "Keluar"}));
}

TEST(Menus, RecentFilesSubmenu) {
    // With no files the submenu still has one entry: a label without a command, so a click on it
    // can queue nothing.
    const auto empty = recent_menu_entries({});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].kind, MenuEntry::Kind::Label);
    EXPECT_EQ(empty[0].label, "(empty)");
    EXPECT_FALSE(empty[0].command.has_value());
    {
        LanguageScope id(Language::Indonesian);
        EXPECT_EQ(recent_menu_entries({})[0].label, "(kosong)");
    }
    // The order is kept, and each command carries the position in the list, not the path.
    const auto three = recent_menu_entries({"/c.docx", "/b.docx", "/a.docx"});
    EXPECT_EQ(labels(three), (std::vector<std::string>{"/c.docx", "/b.docx", "/a.docx"}));
    EXPECT_EQ(commands_of(three), (std::vector<std::string>{d(cmd::OpenRecent{0}), d(cmd::OpenRecent{1}),
                                                            d(cmd::OpenRecent{2})}));
}

TEST(Menus, EditMenuFollowsHistoryAndSelection) {
    MenuBarState s;
    s.has_tab = true;  // a tab with an empty history and no selection
    auto entries = edit_menu_entries(s);
    EXPECT_EQ(labels(entries),
              (std::vector<std::string>{"Undo", "Redo", "--", "Cut", "Copy", "Paste", "Select all", "--", "Find…",
                                        "Replace…", "Find next", "Find previous"}));
    // In order: Undo, Redo, Cut and Copy are off, and the six from Paste to Find previous are on.
    // Having a tab is enough for those six.
    EXPECT_EQ(enabled_of(entries),
              (std::vector<bool>{false, false, false, false, true, true, true, true, true, true}));
    EXPECT_EQ(find(entries, "Find previous").shortcut, "Shift+F3");
    EXPECT_EQ(describe(*find(entries, "Replace…").command), d(cmd::Replace{}));
    // Undo and Redo follow their own flags, so Redo stays off here, while the selection turns on
    // Cut and Copy together.
    s.can_undo = true;
    s.has_selection = true;
    entries = edit_menu_entries(s);
    EXPECT_TRUE(find(entries, "Undo").enabled);
    EXPECT_FALSE(find(entries, "Redo").enabled);
    EXPECT_TRUE(find(entries, "Cut").enabled);
    EXPECT_TRUE(find(entries, "Copy").enabled);

    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(labels(edit_menu_entries(s)),
              (std::vector<std::string>{"Urungkan", "Ulangi", "--", "Potong", "Salin", "Tempel", "Pilih semua", "--",
                                        "Cari…", "Ganti…", "Cari berikutnya", "Cari sebelumnya"}));
}

TEST(Menus, ViewMenuAndTheLanguageSubmenu) {
    MenuBarState s;
    s.comments_visible = true;
    const auto entries = view_menu_entries(s);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"Zoom in", "Zoom out", "100%", "Page width", "--",
                                                         "Comments panel", "--", "Language (Bahasa)"}));
    EXPECT_EQ(entries[1].shortcut, "Ctrl+\u2212");
    EXPECT_EQ(describe(*entries[2].command), d(cmd::SetZoom{1.0f}));
    // Without a tab the four zoom entries are off, but the comments panel can still be switched.
    // The language submenu has no command of its own and so gives no flag.
    EXPECT_EQ(enabled_of(entries), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(entries[5].kind, MenuEntry::Kind::Check);
    EXPECT_TRUE(entries[5].checked);
    const MenuEntry& language = entries[7];
    ASSERT_EQ(language.kind, MenuEntry::Kind::Submenu);
    EXPECT_EQ(labels(language.children), (std::vector<std::string>{"English", "Bahasa Indonesia"}));
    // The mark follows the language in use at the time the entries are built, so the list has to
    // be built again after a change, as is done below.
    EXPECT_TRUE(language.children[0].checked);
    EXPECT_FALSE(language.children[1].checked);
    EXPECT_EQ(describe(*language.children[1].command), d(cmd::SetLanguage{Language::Indonesian}));

    LanguageScope id(Language::Indonesian);
    const MenuEntry indonesian = language_menu_entry();
    // The title starts with the word in the current language and has the other in brackets. The
    // names of the languages themselves stay the same in both.
    EXPECT_EQ(indonesian.label, "Bahasa (Language)");
    EXPECT_EQ(labels(indonesian.children), (std::vector<std::string>{"English", "Bahasa Indonesia"}));
    EXPECT_FALSE(indonesian.children[0].checked);
    EXPECT_TRUE(indonesian.children[1].checked);
    EXPECT_EQ(labels(view_menu_entries(s))[0], "Perbesar");
    EXPECT_EQ(labels(view_menu_entries(s))[5], "Panel komentar");
}

TEST(Menus, InsertAndTableMenusFollowTheCaretsTable) {
    // There is a tab here and its caret is in a cell, but the missing record makes the menus act
    // as if it were in plain text.
    MenuBarState outside = menu_bar_state(app_with_table(std::nullopt));  // a cell without its record
    MenuBarState shown = menu_bar_state(app_with_table(true));
    MenuBarState hidden = menu_bar_state(app_with_table(false));

    EXPECT_EQ(labels(insert_menu_entries(outside)),
              (std::vector<std::string>{"Picture…", "Table…", "Comment…", "Page break", "Today's date"}));
    EXPECT_EQ(enabled_of(insert_menu_entries(outside)), (std::vector<bool>{true, true, true, true, true}));
    // In a table, entries 1 and 3 are off: no table inside a table, and no page break inside a
    // cell.
    EXPECT_EQ(enabled_of(insert_menu_entries(shown)), (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(insert_menu_entries(shown)[2].shortcut, "Ctrl+Alt+M");

    const auto in_table = table_menu_entries(shown);
    EXPECT_EQ(labels(in_table),
              (std::vector<std::string>{"Insert table…", "--", "Insert row above", "Insert row below",
                                        "Insert column left", "Insert column right", "--", "Delete row",
                                        "Delete column", "Delete table", "--", "Hide borders", "--",
                                        "Tab / Shift+Tab: next / previous cell"}));
    EXPECT_EQ(commands_of(in_table),
              (std::vector<std::string>{d(cmd::ShowInsertTableDialog{}), "-", d(cmd::EditTable{TableOp::InsertRowAbove}),
                                        d(cmd::EditTable{TableOp::InsertRowBelow}),
                                        d(cmd::EditTable{TableOp::InsertColumnLeft}),
                                        d(cmd::EditTable{TableOp::InsertColumnRight}), "-",
                                        d(cmd::EditTable{TableOp::DeleteRow}), d(cmd::EditTable{TableOp::DeleteColumn}),
                                        d(cmd::EditTable{TableOp::DeleteTable}), "-",
                                        d(cmd::EditTable{TableOp::ToggleBorders}), "-", "-"}));
    // The nine flags are the nine commands in order. Inserting a table is off inside one, and the
    // row, column, table and border commands are on.
    EXPECT_EQ(enabled_of(in_table), (std::vector<bool>{false, true, true, true, true, true, true, true, true}));
    EXPECT_EQ(in_table.back().kind, MenuEntry::Kind::Label);
    EXPECT_FLOAT_EQ(in_table.back().text_size, 11.5f);

    EXPECT_EQ(table_menu_entries(hidden)[11].label, "Show borders");
    // The reverse of the case above: only inserting a table is on. The border entry still needs a
    // label and shows "Hide borders", though it is disabled.
    const auto no_table = table_menu_entries(outside);
    EXPECT_EQ(no_table[11].label, "Hide borders");
    EXPECT_FALSE(no_table[11].enabled);
    EXPECT_EQ(enabled_of(no_table), (std::vector<bool>{true, false, false, false, false, false, false, false, false}));

    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(table_menu_entries(hidden)[11].label, "Tampilkan garis tepi");
    EXPECT_EQ(table_menu_entries(shown)[11].label, "Sembunyikan garis tepi");
    EXPECT_EQ(table_menu_entries(shown)[13].label, "Tab / Shift+Tab: sel berikut / sebelumnya");
    EXPECT_EQ(labels(insert_menu_entries(shown)),
              (std::vector<std::string>{"Gambar…", "Tabel…", "Komentar…", "Pemisah halaman", "Tanggal hari ini"}));
}

// The sizes 5 and 9 are the numbers of entries with a command in each menu, so a command added to
// either menu changes them.
TEST(Menus, WithoutATabTheInsertAndTableMenusAreOff) {
    const MenuBarState s;
    EXPECT_EQ(enabled_of(insert_menu_entries(s)), (std::vector<bool>(5, false)));
    EXPECT_EQ(enabled_of(table_menu_entries(s)), (std::vector<bool>(9, false)));
}

TEST(Menus, WindowMenuListsTheTabs) {
    MenuBarState s;
    // With no tabs the list and its separator are left out, and only the disabled "Next document"
    // remains.
    auto entries = window_menu_entries(s);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "Next document");
    EXPECT_FALSE(entries[0].enabled);

    s.tab_titles = {"Report"};
    entries = window_menu_entries(s);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"Report", "--", "Next document"}));
    EXPECT_TRUE(entries[0].checked);
    // One tab has no other to go to; the entry is enabled from two tabs on.
    EXPECT_FALSE(entries[2].enabled);

    s.tab_titles = {"Report", "Notes"};
    s.active = 1;
    entries = window_menu_entries(s);
    EXPECT_FALSE(entries[0].checked);
    EXPECT_TRUE(entries[1].checked);
    EXPECT_EQ(describe(*entries[0].command), d(cmd::ActivateTab{0}));
    // Index 3 comes after two tabs and the separator; with one tab the same entry was at 2.
    EXPECT_TRUE(entries[3].enabled);
    EXPECT_EQ(entries[3].shortcut, "Ctrl+Tab");
    EXPECT_EQ(describe(*entries[3].command), d(cmd::NextTab{}));

    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(window_menu_entries(s)[3].label, "Dokumen berikutnya");
}

TEST(Menus, HelpMenu) {
    const auto entries = help_menu_entries();
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"Check for updates…", "Language (Bahasa)", "--",
                                                         "Zelmor Office website", "About Quorvel"}));
    // The two dashes are the language submenu, whose commands are on its children, and the
    // separator.
    EXPECT_EQ(commands_of(entries), (std::vector<std::string>{d(cmd::CheckForUpdates{}), "-", "-",
                                                              d(cmd::OpenWebsite{}), d(cmd::ShowAbout{})}));
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(labels(help_menu_entries()), (std::vector<std::string>{"Periksa pembaruan…", "Bahasa (Language)", "--",
                                                                     "Situs Zelmor Office", "Tentang Quorvel"}));
}

TEST(Menus, CheckMarkColumn) {
    EXPECT_EQ(check_mark_label(true, "Bullets"), "\u2714 Bullets");
    // Four spaces take the place of the mark and its space when the item is off.
    EXPECT_EQ(check_mark_label(false, "Bullets"), "    Bullets");
}

// The bar drawn in its panel, clicked with the mouse.
class MenuBarClicks : public ::testing::Test {
protected:
    // Runs once per frame. The bar takes its height off the top of the room, so the room's new
    // upper edge is the bar's lower one. Commands are moved out and the queue is emptied each
    // time; otherwise the four frames of a click would record the same command again and again.
    void draw() {
        PanelLayout room = frame_layout();
        show_menu_bar_panel(room, state);
        for (Command& c : state.commands) taken.push_back(std::move(c));
        state.commands.clear();
        panel_bottom = room.min.y;
    }
    // The lambda keeps a pointer to the fixture, so each frame draws with the state as it is at
    // that moment, and a test may change it between clicks.
    auto body() {
        return [this] { draw(); };
    }
    // Opens a menu by clicking its title at x in the bar.
    void open_menu(float x) {
        imgui.click(ImVec2(x, 8), body());
        ASSERT_NE(test::HeadlessImGui::open_popup(), nullptr);
    }

    test::HeadlessImGui imgui;
    MenuBarState state;
    // Gathers the commands of all frames in a test, in the order they were queued.
    std::vector<Command> taken;
    float panel_bottom = 0;
};

TEST_F(MenuBarClicks, TheBarTakesItsHeightOffTheRoom) {
    imgui.frame(body());
    // panel_bottom is overwritten by each draw, so the height checked is that of the second frame,
    // when ImGui has already seen the panel once.
    imgui.frame(body());
    EXPECT_GE(panel_bottom, kMinPanelHeight);
    EXPECT_LT(panel_bottom, 40.0f);
}

TEST_F(MenuBarClicks, AClickedEntryQueuesItsCommandAndClosesTheMenu) {
    // ImGui works out what the pointer is over from the windows of the frame before, so the bar
    // has to be drawn once before the first click.
    imgui.frame(body());
    open_menu(12);  // File
    // Taken before the click, since the popup is gone from the stack afterwards.
    ImGuiWindow* menu = test::HeadlessImGui::open_popup();
    imgui.click(test::HeadlessImGui::row_centre(menu, 0), body());  // New
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::NewDocument{})}));
    EXPECT_EQ(test::HeadlessImGui::open_popups(), 0);
}

TEST_F(MenuBarClicks, ADisabledEntryQueuesNothing) {
    imgui.frame(body());
    // Starts from the point used for File and goes on by that title's width and twice the item
    // spacing, which leads to the next title; the last 6 moves further into it.
    const float edit_x = 12 + ImGui::CalcTextSize("File").x + ImGui::GetStyle().ItemSpacing.x * 2 + 6;
    open_menu(edit_x);  // Edit, with no tab: Undo is disabled
    imgui.click(test::HeadlessImGui::row_centre(test::HeadlessImGui::open_popup(), 0), body());
    EXPECT_TRUE(taken.empty());
    // A click on a disabled entry leaves the menu open, so the next click can use the same row
    // without opening it again.
    EXPECT_EQ(test::HeadlessImGui::open_popups(), 1);
    // The same place once there is something to undo.
    state.can_undo = true;
    imgui.click(test::HeadlessImGui::row_centre(test::HeadlessImGui::open_popup(), 0), body());
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::Undo{})}));
}

TEST_F(MenuBarClicks, FormatMenuBoldWithATab) {
    state.has_tab = true;
    imgui.frame(body());
    // The sixth title: File Edit View Insert Table, then Format.
    float x = 8 + ImGui::GetStyle().ItemSpacing.x;
    for (const char* t : {"File", "Edit", "View", "Insert", "Table"}) x += ImGui::CalcTextSize(t).x + ImGui::GetStyle().ItemSpacing.x * 2;
    open_menu(x + 6);
    imgui.click(test::HeadlessImGui::row_centre(test::HeadlessImGui::open_popup(), 0), body());
    // Row 0 of the Format menu is Bold, which is character style 0.
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::ToggleCharStyle{0})}));
}

TEST_F(MenuBarClicks, AClickInASubmenuClosesTheWholeMenu) {
    // ImGui hides what follows "##" in a label and uses it for the id, so the second path checks
    // that such a name does not upset the list. The row clicked below is the third.
    state.recent_texts = {"/one.docx", "/two##x.docx", "/three.docx"};
    imgui.frame(body());
    open_menu(12);
    ImGuiWindow* menu = test::HeadlessImGui::open_popup();
    // Row 2 has no separator above it, so none is passed. The pointer rests for six frames because
    // the submenu opens by hovering, not by a click.
    imgui.hover(test::HeadlessImGui::row_centre(menu, 2), body(), 6);  // Recent files
    ImGuiWindow* recent = test::HeadlessImGui::open_popup(1);
    ASSERT_NE(recent, nullptr);
    // Brings the pointer into the submenu and lets it rest there before the button goes down, so
    // the submenu is still open when the click comes.
    imgui.hover(test::HeadlessImGui::row_centre(recent, 2), body(), 3);
    imgui.click(test::HeadlessImGui::row_centre(recent, 2), body());
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::OpenRecent{2})}));
    // Both levels are closed: the submenu and the File menu that it was opened from.
    EXPECT_EQ(test::HeadlessImGui::open_popups(), 0);
}

}  // namespace
}  // namespace quorvel
