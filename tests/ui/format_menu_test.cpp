/*
 * Pins what the format menu and its submenus offer for a given paragraph format and page setup:
 * labels in order, shortcuts, commands, and which choices carry a check mark. The builders return
 * plain lists of entries, so these tests draw no frame. Helpers reduce a list to strings, and
 * commands are compared through their described text. Tests that also check Indonesian labels
 * switch language last, because the LanguageScope lasts until the test body ends.
 */
#include "test_language.h"
#include <gtest/gtest.h>

#include "headless_imgui.h"
#include "ui/format_menu.h"

namespace quorvel {
namespace {

using test::describe;

using quorvel::test::LanguageScope;

// Separators become "--", so a comparison also pins where the groups of the menu divide.
std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) out.push_back(e.kind == MenuEntry::Kind::Separator ? "--" : e.label);
    return out;
}

// The labels that carry a check mark.
std::vector<std::string> checked(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries)
        if (e.kind == MenuEntry::Kind::Check && e.checked) out.push_back(e.label);
    return out;
}

// The result refers into the list passed in, so that list must outlive it. A missing label records
// a failure but does not stop the test; the caller goes on with a default entry, which is static
// so that the reference stays valid after the return.
const MenuEntry& submenu(const std::vector<MenuEntry>& entries, const std::string& label) {
    for (const MenuEntry& e : entries)
        if (e.kind == MenuEntry::Kind::Submenu && e.label == label) return e;
    static const MenuEntry none;
    ADD_FAILURE() << "no submenu " << label;
    return none;
}

// The parameter type turns a concrete command such as cmd::SetMargins{2880} into a Command before
// it is described.
std::string d(Command c) { return describe(c); }

// Margins run top, right, bottom, left. The default of 1440 is 2.54 cm, since 720 is the 1.27 cm
// of the narrow choice.
PageSetup page(uint32_t w, uint32_t h, uint32_t top = 1440, uint32_t right = 1440, uint32_t bottom = 1440,
               uint32_t left = 1440) {
    return PageSetup{w, h, top, right, bottom, left};
}

TEST(FormatMenu, EntriesCommandsAndShortcuts) {
    const auto entries = format_menu_entries(true, ParagraphFormat{}, PageSetup{});
    EXPECT_EQ(labels(entries),
              (std::vector<std::string>{"Bold", "Italic", "Underline", "Strikethrough", "Larger text", "Smaller text",
                                        "Clear formatting", "--", "Paragraph style", "Alignment", "Line spacing",
                                        "Bullets", "Numbering", "Increase indent", "Decrease indent", "--",
                                        "Paper size", "Orientation", "Margins"}));
    struct Row {
        size_t index;
        const char* shortcut;
        Command command;
    };
    // Indexes follow the label list above. 7 is the separator and 8 to 10 are submenus, so they
    // have no row here; an empty shortcut means the entry shows none.
    const Row rows[] = {
        {0, "Ctrl+B", cmd::ToggleCharStyle{0}},      {1, "Ctrl+I", cmd::ToggleCharStyle{1}},
        {2, "Ctrl+U", cmd::ToggleCharStyle{2}},      {3, "", cmd::ToggleCharStyle{3}},
        {4, "Ctrl+]", cmd::StepFontSize{true}},      {5, "Ctrl+[", cmd::StepFontSize{false}},
        {6, "Ctrl+Space", cmd::ClearFormatting{}},   {11, "Ctrl+Shift+L", cmd::SetListKind{ListKind::Bullet}},
        {12, "", cmd::SetListKind{ListKind::Numbered}}, {13, "Ctrl+M", cmd::ChangeIndent{true}},
        {14, "Ctrl+Shift+M", cmd::ChangeIndent{false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(entries[row.index].label);
        EXPECT_EQ(entries[row.index].shortcut, row.shortcut);
        // Stops the test before the next line would dereference an empty optional.
        ASSERT_TRUE(entries[row.index].command.has_value());
        EXPECT_EQ(describe(*entries[row.index].command), describe(row.command));
    }

    LanguageScope id(Language::Indonesian);
    // Passing no paragraph format must leave the number and order of the entries unchanged.
    EXPECT_EQ(labels(format_menu_entries(true, std::nullopt, PageSetup{})),
              (std::vector<std::string>{"Tebal", "Miring", "Garis bawah", "Coret", "Perbesar huruf", "Perkecil huruf",
                                        "Hapus format", "--", "Gaya paragraf", "Perataan", "Spasi baris", "Butir",
                                        "Penomoran", "Tambah inden", "Kurangi inden", "--", "Ukuran kertas",
                                        "Orientasi", "Margin"}));
}

TEST(FormatMenu, WithoutATabOnlyTheCharacterAndIndentEntriesAreOff) {
    const auto entries = format_menu_entries(false, std::nullopt, PageSetup{});
    for (const MenuEntry& e : entries) {
        // The entry's kind decides: plain items must be disabled, while check entries such as
        // Bullets and Numbering stay enabled even without a tab.
        if (e.kind == MenuEntry::Kind::Item) {
            EXPECT_FALSE(e.enabled) << e.label;
        }
        if (e.kind == MenuEntry::Kind::Check) {
            EXPECT_TRUE(e.enabled) << e.label;
        }
    }
    // Without a paragraph format there is nothing to mark, neither a list kind here nor a choice
    // in the three paragraph submenus. The page submenus still mark theirs, because a page setup
    // is passed in either way.
    EXPECT_TRUE(checked(entries).empty());
    EXPECT_TRUE(checked(submenu(entries, "Paragraph style").children).empty());
    EXPECT_TRUE(checked(submenu(entries, "Alignment").children).empty());
    EXPECT_TRUE(checked(submenu(entries, "Line spacing").children).empty());
    // The page of a new document.
    EXPECT_EQ(checked(submenu(entries, "Paper size").children), (std::vector<std::string>{"A4 (21 \u00d7 29,7 cm)"}));
    EXPECT_EQ(checked(submenu(entries, "Orientation").children), (std::vector<std::string>{"Portrait"}));
    EXPECT_EQ(checked(submenu(entries, "Margins").children), (std::vector<std::string>{"Normal (2.54 cm)"}));
}

TEST(FormatMenu, ParagraphSubmenusMarkTheCaretParagraph) {
    ParagraphFormat f;
    f.style = StyleKind::Heading2;
    f.alignment = Alignment::Justify;
    // A single line is 240, as 720 for "3,0" shows below, so 276 / 240 = 1.15.
    f.line_spacing = 276;
    f.list_kind = ListKind::Numbered;
    const auto entries = format_menu_entries(true, f, PageSetup{});
    // Of the four values set above, only the list kind shows at the top level; the other three are
    // marked inside their submenus.
    EXPECT_EQ(checked(entries), (std::vector<std::string>{"Numbering"}));

    const auto styles = style_menu_entries(f);
    EXPECT_EQ(labels(styles), (std::vector<std::string>{"Normal", "Title", "Heading 1", "Heading 2", "Heading 3"}));
    EXPECT_EQ(checked(styles), (std::vector<std::string>{"Heading 2"}));
    EXPECT_EQ(styles[0].shortcut, "Ctrl+Shift+N");
    EXPECT_EQ(styles[4].shortcut, "Ctrl+Alt+3");
    EXPECT_EQ(describe(*styles[1].command), d(cmd::SetParagraphStyle{StyleKind::Title}));

    const auto alignments = alignment_menu_entries(f);
    EXPECT_EQ(labels(alignments), (std::vector<std::string>{"Left", "Center", "Right", "Justify"}));
    EXPECT_EQ(checked(alignments), (std::vector<std::string>{"Justify"}));
    EXPECT_EQ(alignments[1].shortcut, "Ctrl+E");
    EXPECT_EQ(describe(*alignments[2].command), d(cmd::SetAlignment{Alignment::Right}));

    const auto spacing = line_spacing_menu_entries(f);
    EXPECT_EQ(labels(spacing), (std::vector<std::string>{"1,0", "1,15", "1,5", "2,0", "3,0"}));
    EXPECT_EQ(checked(spacing), (std::vector<std::string>{"1,15"}));
    EXPECT_EQ(describe(*spacing[4].command), d(cmd::SetLineSpacing{720}));
    // 264 / 240 = 1.1, which is not on offer. Nothing is marked then, not even the nearest choice,
    // 1,15.
    f.line_spacing = 264;
    EXPECT_TRUE(checked(line_spacing_menu_entries(f)).empty());

    // Bullets and Numbering reflect one value, so at most one of them is checked, and None clears
    // both.
    f.list_kind = ListKind::None;
    EXPECT_TRUE(checked(format_menu_entries(true, f, PageSetup{})).empty());
    f.list_kind = ListKind::Bullet;
    EXPECT_EQ(checked(format_menu_entries(true, f, PageSetup{})), (std::vector<std::string>{"Bullets"}));

    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(labels(style_menu_entries(f)),
              (std::vector<std::string>{"Normal", "Judul dokumen", "Judul 1", "Judul 2", "Judul 3"}));
    EXPECT_EQ(labels(alignment_menu_entries(f)),
              (std::vector<std::string>{"Rata kiri", "Rata tengah", "Rata kanan", "Rata kiri-kanan"}));
    // Spacing labels use a decimal comma in both languages, unlike the margin labels, which have a
    // point in English.
    EXPECT_EQ(labels(line_spacing_menu_entries(f)), (std::vector<std::string>{"1,0", "1,15", "1,5", "2,0", "3,0"}));
}

TEST(FormatMenu, PaperSizeIgnoresOrientationAndCarriesShortThenLong) {
    struct Case {
        PageSetup page;
        std::vector<std::string> paper;
        std::vector<std::string> orientation;
    };
    // The two sides are matched whichever comes first, so 11906 by 16838 and its turned form are
    // both A4. The match is exact: a long side of 16839 marks no paper, though the orientation is
    // still marked. An empty list means no check mark is expected.
    const Case cases[] = {
        {page(11906, 16838), {"A4 (21 \u00d7 29,7 cm)"}, {"Portrait"}},
        {page(16838, 11906), {"A4 (21 \u00d7 29,7 cm)"}, {"Landscape"}},
        {page(12189, 18709), {"F4 / Folio (21,5 \u00d7 33 cm)"}, {"Portrait"}},
        {page(15840, 12240), {"Letter (21,6 \u00d7 27,9 cm)"}, {"Landscape"}},
        {page(12240, 20160), {"Legal (21,6 \u00d7 35,6 cm)"}, {"Portrait"}},
        {page(12000, 12000), {}, {"Portrait"}},  // square counts as portrait
        {page(11906, 16839), {}, {"Portrait"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page.width) + "x" + std::to_string(c.page.height));
        EXPECT_EQ(checked(paper_size_menu_entries(c.page)), c.paper);
        EXPECT_EQ(checked(orientation_menu_entries(c.page)), c.orientation);
    }
    const auto papers = paper_size_menu_entries(page(16838, 11906));
    // The page passed in is landscape, yet the command still carries the short side first.
    // Choosing a paper therefore names a size and says nothing of the orientation.
    EXPECT_EQ(describe(*papers[0].command), d(cmd::SetPaperSize{11906, 16838}));
    EXPECT_EQ(describe(*papers[1].command), d(cmd::SetPaperSize{12189, 18709}));
    EXPECT_EQ(describe(*papers[2].command), d(cmd::SetPaperSize{12240, 15840}));
    EXPECT_EQ(describe(*papers[3].command), d(cmd::SetPaperSize{12240, 20160}));
    const auto orientations = orientation_menu_entries(PageSetup{});
    // True stands for landscape, the second entry.
    EXPECT_EQ(describe(*orientations[1].command), d(cmd::SetOrientation{true}));

    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(labels(orientation_menu_entries(PageSetup{})), (std::vector<std::string>{"Tegak", "Mendatar"}));
    EXPECT_EQ(labels(paper_size_menu_entries(PageSetup{}))[0], "A4 (21 \u00d7 29,7 cm)");
}

TEST(FormatMenu, MarginsNeedAllFourSidesEqual) {
    EXPECT_EQ(checked(margins_menu_entries(720, 720, 720, 720)), (std::vector<std::string>{"Narrow (1.27 cm)"}));
    EXPECT_EQ(checked(margins_menu_entries(1080, 1080, 1080, 1080)), (std::vector<std::string>{"Moderate (1.91 cm)"}));
    EXPECT_EQ(checked(margins_menu_entries(2880, 2880, 2880, 2880)), (std::vector<std::string>{"Wide (5.08 cm)"}));
    // Three sides fit the normal choice and the left one fits the moderate choice, so neither may
    // be marked.
    EXPECT_TRUE(checked(margins_menu_entries(1440, 1440, 1440, 1080)).empty());
    // The Format menu hands the page's own margins to the submenu, in top, right, bottom, left order.
    const auto entries = format_menu_entries(true, std::nullopt, page(11906, 16838, 720, 720, 720, 1440));
    // Here the left margin alone differs, 1440 against 720, so a mark on either Narrow or Normal
    // would mean that a side was ignored.
    EXPECT_TRUE(checked(submenu(entries, "Margins").children).empty());
    // Zero margins serve where only commands and labels matter, as those do not depend on the
    // current values.
    const auto margins = margins_menu_entries(0, 0, 0, 0);
    // One value stands for all four sides. Index 3 is the wide choice, last in the order listed
    // below.
    EXPECT_EQ(describe(*margins[3].command), d(cmd::SetMargins{2880}));

    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(labels(margins_menu_entries(0, 0, 0, 0)),
              (std::vector<std::string>{"Normal (2,54 cm)", "Sempit (1,27 cm)", "Sedang (1,91 cm)", "Lebar (5,08 cm)"}));
}

TEST(FormatMenu, SubmenuEntriesAreClickableChecks) {
    // Built with no tab and no paragraph format, the state in which the plain items of the menu
    // itself are disabled; the choices inside the submenus must stay enabled all the same.
    const auto entries = format_menu_entries(false, std::nullopt, PageSetup{});
    for (const char* name : {"Paragraph style", "Alignment", "Line spacing", "Paper size", "Orientation", "Margins"}) {
        for (const MenuEntry& e : submenu(entries, name).children) {
            EXPECT_EQ(e.kind, MenuEntry::Kind::Check) << e.label;
            EXPECT_TRUE(e.enabled) << e.label;
        }
    }
}

}  // namespace
}  // namespace quorvel
