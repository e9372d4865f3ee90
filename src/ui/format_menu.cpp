/*
 * Builds the Format menu as plain lists of MenuEntry and hands them to show_menu_entries for
 * drawing. format_menu_entries nests the other builders as submenus; these read the caret
 * paragraph's format or the page setup and tick the choice that equals it. A choice carries the
 * command for its own value, so a click only appends to the caller's command list and changes no
 * document here. The lists are rebuilt from the arguments on every call, and nothing is kept
 * between calls.
 */
#include "ui/format_menu.h"

#include <algorithm>

#include "core/language.h"

namespace quorvel {
namespace {

// An empty optional answers false before pred can run, so without a caret format no entry tested
// this way is ticked.
bool has(const std::optional<ParagraphFormat>& f, auto pred) { return f.has_value() && pred(*f); }

}  // namespace

std::vector<MenuEntry> format_menu_entries(bool has_tab, const std::optional<ParagraphFormat>& caret_format,
                                           const PageSetup& page) {
    // Both flags test the single list_kind field, so at most one of Bullets and Numbering is
    // ticked.
    const bool bullets = has(caret_format, [](const ParagraphFormat& f) { return f.list_kind == ListKind::Bullet; });
    const bool numbered =
        has(caret_format, [](const ParagraphFormat& f) { return f.list_kind == ListKind::Numbered; });
    // has_tab greys only the item entries; check entries and submenus take no enabled flag. The
    // first argument of submenu_entry is the id that ends up after "###", so it must not be
    // translated.
    return {
        item_entry(tr("Bold", "Tebal"), "Ctrl+B", has_tab, cmd::ToggleCharStyle{0}),
        item_entry(tr("Italic", "Miring"), "Ctrl+I", has_tab, cmd::ToggleCharStyle{1}),
        item_entry(tr("Underline", "Garis bawah"), "Ctrl+U", has_tab, cmd::ToggleCharStyle{2}),
        item_entry(tr("Strikethrough", "Coret"), "", has_tab, cmd::ToggleCharStyle{3}),
        item_entry(tr("Larger text", "Perbesar huruf"), "Ctrl+]", has_tab, cmd::StepFontSize{true}),
        item_entry(tr("Smaller text", "Perkecil huruf"), "Ctrl+[", has_tab, cmd::StepFontSize{false}),
        item_entry(tr("Clear formatting", "Hapus format"), "Ctrl+Space", has_tab, cmd::ClearFormatting{}),
        separator_entry(),
        submenu_entry("paragraph-style", tr("Paragraph style", "Gaya paragraf"), style_menu_entries(caret_format)),
        submenu_entry("alignment", tr("Alignment", "Perataan"), alignment_menu_entries(caret_format)),
        submenu_entry("line-spacing", tr("Line spacing", "Spasi baris"), line_spacing_menu_entries(caret_format)),
        check_entry(bullets, tr("Bullets", "Butir"), "Ctrl+Shift+L", cmd::SetListKind{ListKind::Bullet}),
        check_entry(numbered, tr("Numbering", "Penomoran"), "", cmd::SetListKind{ListKind::Numbered}),
        item_entry(tr("Increase indent", "Tambah inden"), "Ctrl+M", has_tab, cmd::ChangeIndent{true}),
        item_entry(tr("Decrease indent", "Kurangi inden"), "Ctrl+Shift+M", has_tab, cmd::ChangeIndent{false}),
        separator_entry(),
        submenu_entry("paper-size", tr("Paper size", "Ukuran kertas"), paper_size_menu_entries(page)),
        submenu_entry("orientation", tr("Orientation", "Orientasi"), orientation_menu_entries(page)),
        submenu_entry("margins", tr("Margins", "Margin"), margins_menu_entries(page.top, page.right, page.bottom, page.left)),
    };
}

std::vector<MenuEntry> style_menu_entries(const std::optional<ParagraphFormat>& caret_format) {
    // One kind serves both the tick test and the command, so a row cannot show one style and set
    // another.
    auto entry = [&](std::string label, const char* shortcut, StyleKind kind) {
        const bool checked = has(caret_format, [&](const ParagraphFormat& f) { return f.style == kind; });
        return check_entry(checked, std::move(label), shortcut, cmd::SetParagraphStyle{kind});
    };
    return {
        entry("Normal", "Ctrl+Shift+N", StyleKind::Normal),
        entry(tr("Title", "Judul dokumen"), "", StyleKind::Title),
        entry(tr("Heading 1", "Judul 1"), "Ctrl+Alt+1", StyleKind::Heading1),
        entry(tr("Heading 2", "Judul 2"), "Ctrl+Alt+2", StyleKind::Heading2),
        entry(tr("Heading 3", "Judul 3"), "Ctrl+Alt+3", StyleKind::Heading3),
    };
}

std::vector<MenuEntry> alignment_menu_entries(const std::optional<ParagraphFormat>& caret_format) {
    auto entry = [&](std::string label, const char* shortcut, Alignment value) {
        // The format holds one alignment, so no more than one row is ticked.
        const bool checked = has(caret_format, [&](const ParagraphFormat& f) { return f.alignment == value; });
        return check_entry(checked, std::move(label), shortcut, cmd::SetAlignment{value});
    };
    return {
        entry(tr("Left", "Rata kiri"), "Ctrl+L", Alignment::Left),
        entry(tr("Center", "Rata tengah"), "Ctrl+E", Alignment::Center),
        entry(tr("Right", "Rata kanan"), "Ctrl+R", Alignment::Right),
        entry(tr("Justify", "Rata kiri-kanan"), "Ctrl+J", Alignment::Justify),
    };
}

std::vector<MenuEntry> line_spacing_menu_entries(const std::optional<ParagraphFormat>& caret_format) {
    struct Row {
        const char* label;
        uint16_t value;
    };
    // Each value is 240 times the factor in its label: 1,15 gives 276 and 1,5 gives 360. A new row
    // has to keep that scale, since the number is both compared and sent.
    static constexpr Row kRows[] = {{"1,0", 240}, {"1,15", 276}, {"1,5", 360}, {"2,0", 480}, {"3,0", 720}};
    std::vector<MenuEntry> entries;
    for (const Row& row : kRows) {
        // The match is exact, so a paragraph with a spacing of 300 leaves all five rows unticked.
        const bool checked = has(caret_format, [&](const ParagraphFormat& f) { return f.line_spacing == row.value; });
        entries.push_back(check_entry(checked, row.label, "", cmd::SetLineSpacing{row.value}));
    }
    return entries;
}

std::vector<MenuEntry> paper_size_menu_entries(const PageSetup& page) {
    struct Row {
        const char* label;
        uint32_t short_side;
        uint32_t long_side;
    };
    // The shorter side comes first in each row, because the page's sides are sorted the same way
    // before the comparison. Lengths count 1440 to 2.54 cm: 21 / 2.54 × 1440 is about 11906.
    static constexpr Row kRows[] = {
        {"A4 (21 \u00d7 29,7 cm)", 11906, 16838},
        {"F4 / Folio (21,5 \u00d7 33 cm)", 12189, 18709},
        {"Letter (21,6 \u00d7 27,9 cm)", 12240, 15840},
        {"Legal (21,6 \u00d7 35,6 cm)", 12240, 20160},
    };
    // The orientation does not matter: the page's shorter side is compared with the paper's.
    const uint32_t short_side = std::min(page.width, page.height);
    // A landscape A4 page, 16838 wide and 11906 high, gives 11906 and 16838 here and so still
    // ticks the A4 row.
    const uint32_t long_side = std::max(page.width, page.height);
    std::vector<MenuEntry> entries;
    for (const Row& row : kRows) {
        // Both sides are needed: Letter and Legal share 12240 and differ only in the long side.
        const bool checked = short_side == row.short_side && long_side == row.long_side;
        entries.push_back(check_entry(checked, row.label, "", cmd::SetPaperSize{row.short_side, row.long_side}));
    }
    return entries;
}

std::vector<MenuEntry> orientation_menu_entries(const PageSetup& page) {
    // A square page counts as portrait, so exactly one of the two entries is ticked.
    const bool portrait = page.height >= page.width;
    return {
        check_entry(portrait, tr("Portrait", "Tegak"), "", cmd::SetOrientation{false}),
        check_entry(!portrait, tr("Landscape", "Mendatar"), "", cmd::SetOrientation{true}),
    };
}

std::vector<MenuEntry> margins_menu_entries(uint32_t top, uint32_t right, uint32_t bottom, uint32_t left) {
    auto entry = [&](std::string label, uint32_t value) {
        // A preset is ticked only when all four margins equal it; 1440 on three sides and 1080 on
        // the fourth ticks none.
        const bool checked = top == value && right == value && bottom == value && left == value;
        return check_entry(checked, std::move(label), "", cmd::SetMargins{value});
    };
    // Same scale as the paper sizes: 1.91 cm is about three quarters of 2.54 cm, hence 1080
    // against 1440.
    return {
        entry(tr("Normal (2.54 cm)", "Normal (2,54 cm)"), 1440),
        entry(tr("Narrow (1.27 cm)", "Sempit (1,27 cm)"), 720),
        entry(tr("Moderate (1.91 cm)", "Sedang (1,91 cm)"), 1080),
        entry(tr("Wide (5.08 cm)", "Lebar (5,08 cm)"), 2880),
    };
}

void show_format_menu(std::vector<Command>& commands, bool has_tab, const std::optional<ParagraphFormat>& caret_format,
                      const PageSetup& page) {
    // Has to run inside the open Format menu, as the entries are drawn into the current ImGui
    // window.
    show_menu_entries(format_menu_entries(has_tab, caret_format, page), commands);
}

}  // namespace quorvel
