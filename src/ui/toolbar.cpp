/*
 * Draws the two toolbar rows from a snapshot of the active tab and turns clicks into commands.
 * toolbar_state gathers what the rows show; show_toolbar then draws them and appends to the
 * command list inside that same state, so clicks are not applied to the document here. Each row is
 * a scope object that sets the place of an item before the item is drawn. Lists, palettes and the
 * table grid open as popups from their buttons and are given the same command list.
 */
#include "ui/toolbar.h"

#include <algorithm>

#include <imgui.h>

#include "app/date_number_text.h"
#include "core/language.h"
#include "doc/editing.h"
#include "fonts/system_fonts.h"
#include "gui/font_registry.h"
#include "gui/painter.h"
#include "gui/shaping.h"
#include "ui/color_buttons.h"
#include "ui/insert_table_dialog.h"
#include "ui/panels.h"
#include "ui/popup_memory.h"
#include "ui/toolbar_icons.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr float kRowHeight = kToolbarButtonSize;
constexpr ImU32 kLetterInk = IM_COL32(0x4A, 0x52, 0x5C, 0xFF);
constexpr Color32 kLetterInk32 = rgba(0x4A, 0x52, 0x5C);

constexpr float kLetterSize = 15.0f;
constexpr float kComboInset = 5.0f;  // text from the left edge, arrow from the right edge
constexpr float kComboArrowWidth = 7.0f;
constexpr float kComboArrowGap = 2.0f;

// The toolkit sizes a font by its row height, the shaper by its em: B and I take the em at which
// their face's row is as tall as U's and S's letters at 15.
float letter_em_size(FontFamily family) {
    const auto faces = FontRegistry::global().faces(family);
    if (faces.empty()) return kLetterSize;
    // The face's row height for an em of 1. A height of 1.25 gives an em of 15 / 1.25 = 12, whose
    // row is again 15 tall; an empty family or a height of zero falls back to 15.
    const float row = faces.front()->height(1.0f);
    return row > 0.0f ? kLetterSize / row : kLetterSize;
}

// The right and bottom edges are outside, so a point on the border between two touching boxes
// belongs to just one.
bool contains(ImVec2 min, ImVec2 max, ImVec2 p) { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

// A left-to-right row whose items are centred on a 26-high line, 2 apart.
class ToolbarRow {
public:
    // The id keeps equal names in the two rows apart. The id and the spacing pushed here stay in
    // force for what is drawn during the object's life, and the destructor pops them.
    explicit ToolbarRow(const char* id) {
        ImGui::PushID(id);
        start_ = ImGui::GetCursorPos();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
    }
    ~ToolbarRow() {
        // One line of full height, so the next row starts below every item of this one.
        ImGui::SetCursorPos(start_);
        ImGui::Dummy(ImVec2(0.0f, kRowHeight));
        ImGui::PopStyleVar();
        ImGui::PopID();
    }
    // A copy would pop the id and the spacing a second time.
    ToolbarRow(const ToolbarRow&) = delete;
    ToolbarRow& operator=(const ToolbarRow&) = delete;

    // Must come before the item, with the item's own height: one 22 high in a 26-high row starts
    // (26 - 22) / 2 = 2 below the row's top. The first item gets no SameLine, which would put it
    // on the line before the row.
    void place(float height) {
        if (items_++ > 0) ImGui::SameLine();
        ImGui::SetCursorPosY(start_.y + (kRowHeight - height) * 0.5f);
    }
    // A vertical line taking 6 of spacing.
    void separator() {
        place(kRowHeight);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(6.0f, kRowHeight));
        ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x + 3.0f, p.y), ImVec2(p.x + 3.0f, p.y + kRowHeight),
                                            ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
    }

private:
    ImVec2 start_;
    int items_ = 0;
};

}  // namespace

// Positions count from the box's left edge. For a width of 44 the arrow starts at 44 - 5 - 7 = 32
// and the text runs from 5 to 30, which leaves it 25.
ComboTextRoom toolbar_combo_text_room(float width) {
    // The arrow stands in the right padding, so a list as narrow as the size list keeps room for "10.5".
    const float arrow_left = width - kComboInset - kComboArrowWidth;
    return ComboTextRoom{kComboInset, arrow_left - kComboArrowGap, arrow_left};
}

namespace {

// A combo box whose button shows `text` as it is (drawn, never read as a label or format).
template <class Content>
void toolbar_combo(ToolbarRow& row, const char* id, float width, const std::string& text, const char* tooltip,
                   Content&& content) {
    row.place(ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(width);
    // The draw list and the box's corner are taken before BeginCombo: once the list is open the
    // current window is the popup, and the text and arrow would land there.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const float h = ImGui::GetFrameHeight();
    // A small arrow of our own leaves the narrow lists room for their text.
    const bool open = ImGui::BeginCombo(id, nullptr, ImGuiComboFlags_HeightLarge | ImGuiComboFlags_NoArrowButton);
    const ComboTextRoom room = toolbar_combo_text_room(width);
    list->PushClipRect(ImVec2(p.x + room.text_left, p.y), ImVec2(p.x + room.text_right, p.y + h), true);
    list->AddText(ImVec2(p.x + room.text_left, p.y + pad.y), ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
    list->PopClipRect();
    const float cy = p.y + h * 0.5f;
    const float arrow_x = p.x + room.arrow_left;
    list->AddTriangleFilled(ImVec2(arrow_x, cy - 1.5f), ImVec2(arrow_x + kComboArrowWidth, cy - 1.5f),
                            ImVec2(arrow_x + kComboArrowWidth * 0.5f, cy + 2.5f), rgb32(0x4A525C));
    if (open) {
        content();
        ImGui::EndCombo();
    }
    // Comes after EndCombo, when the toolbar's window is current again, so that the tip belongs to
    // the box and not to an entry of its list.
    hover_tooltip(tooltip);
}

// B, I, U and S: the letter centred on the button, with U's underline and S's stroke.
void letter_button(std::vector<Command>& commands, uint8_t style, bool selected, const char* tooltip,
                   const ListPainting& painting) {
    // The style number is the index here and also the value sent with the command, so it must be 0
    // to 3, in this order.
    static constexpr const char* kLetters[4] = {"B", "I", "U", "S"};
    const char* letter = kLetters[style];
    // The four buttons share the label "##huruf"; the letter on the id stack tells them apart.
    ImGui::PushID(letter);
    const ButtonResponse r = toggle_button("##huruf", true, selected);
    const ImVec2 centre((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
    ImDrawList& list = *ImGui::GetWindowDrawList();

    // Bold and italic take the interface family's own faces (Segoe UI's, or its stand-in's).
    std::optional<FontFamily> family;
    if (style <= 1 && painting.atlas != nullptr && painting.textures != nullptr)
        family = ui_face_family(loaded_font_families(), style == 0 ? 1 : 2);
    ImVec2 text_min, text_max;
    if (family) {
        ShapeRequest request;
        request.text = letter;
        TextStyle ts;
        ts.family = *family;
        ts.size_px = letter_em_size(*family);
        ts.color = kLetterInk32;
        request.sections.push_back(TextSection{0, 1, ts});
        const GalleyRef galley = shape(request);
        text_min = ImVec2(centre.x - galley->width() * 0.5f, centre.y - galley->height() * 0.5f);
        text_max = ImVec2(text_min.x + galley->width(), text_min.y + galley->height());
        Painter painter(list, *painting.atlas, *painting.textures);
        // A galley need not begin at x = 0: with min_x = -1 the text is painted 1 further right,
        // so its left end falls on text_min.x.
        painter.text(*galley, ImVec2(text_min.x - galley->min_x, text_min.y), kLetterInk32);
    } else {
        ImFont* font = ImGui::GetFont();
        const ImVec2 extent = font->CalcTextSizeA(kLetterSize, FLT_MAX, 0.0f, letter);
        text_min = ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f);
        text_max = ImVec2(text_min.x + extent.x, text_min.y + extent.y);
        list.AddText(font, kLetterSize, text_min, kLetterInk, letter);
    }
    // U and S were measured with ImGui's font, and their lines follow that box: the underline runs
    // 2 above its bottom, the stroke 1 below its middle and 1 longer at each end.
    if (style == 2) {
        list.AddLine(ImVec2(text_min.x, text_max.y - 2.0f), ImVec2(text_max.x, text_max.y - 2.0f), kLetterInk, 1.3f);
    } else if (style == 3) {
        const float m = (text_min.y + text_max.y) * 0.5f;
        list.AddLine(ImVec2(text_min.x - 1.0f, m + 1.0f), ImVec2(text_max.x + 1.0f, m + 1.0f), kLetterInk, 1.3f);
    }
    hover_tooltip(tooltip);
    if (r.clicked) commands.push_back(cmd::ToggleCharStyle{style});
    ImGui::PopID();
}

void insert_table_button(std::vector<Command>& commands, bool in_table, TableGridHover& hover) {
    const ButtonResponse r = icon_button(ToolbarIcon::InsertTable, tr("Insert table", "Sisipkan tabel"), !in_table, false);
    const ImGuiID id = ImGui::GetID("grid-tabel");
    if (r.clicked) {
        // Each click resets the grid's hover, whether it opens or closes the popup.
        hover = TableGridHover{};
        toggle_popup_id(id);
    }
    // The room inside a popup as wide as the button: 26 less 8 of padding on each side leaves 10.
    // If the padding is larger, the call below gets 0, not a negative width.
    const float inner = r.max.x - r.min.x - ImGui::GetStyle().WindowPadding.x * 2.0f;
    if (!begin_anchored_popup(id, ImVec2(r.min.x, r.max.y), std::max(0.0f, inner))) return;
    const bool chosen = table_picker_popup(hover, commands);
    ImVec2 popup_min, popup_max;
    end_anchored_popup(&popup_min, &popup_max);
    ImVec2 at;
    // A release on the button does not count as outside: the toggle above has already dealt with
    // that click, and closing here would undo the opening at once. The position is read only when
    // click_released returns true.
    const bool clicked_outside = click_released(&at) && !contains(r.min, r.max, at) && !contains(popup_min, popup_max, at);
    if (chosen || escape_pressed() || clicked_outside) close_popup_id(id);
}

}  // namespace

ToolbarState toolbar_state(App& app) {
    // The caller must have a tab open, as the pointer is used without a test.
    Doc& doc = *app.active_doc();
    const DocContent& content = doc.content;
    // Needs at least one paragraph; with none the subtraction would wrap around to a huge index.
    const size_t last = content.size() - 1;
    const Paragraph& caret_paragraph = content.para(std::min<uint64_t>(doc.caret.paragraph, last));
    const CharFormat typing = typing_format(doc);
    // Paragraph settings come from the caret's paragraph, letter settings from typing_format,
    // whose font number the document's own font table turns into a name. The command list starts
    // empty and is filled by show_toolbar.
    return ToolbarState{
        .commands = {},
        .can_undo = !doc.undo_stack.empty(),
        .can_redo = !doc.redo_stack.empty(),
        .has_selection = doc.has_selection(),
        .paragraph_format = caret_paragraph.format,
        .in_table = caret_paragraph.table_cell.has_value(),
        .typing_format = typing,
        .font_name = content.fonts.name_of(typing.font),
        .last_text_color = app.last_text_color,
        .last_highlight = app.last_highlight,
        .table_grid_hover = app.table_grid_hover,
    };
}

void show_main_toolbar(std::vector<Command>& commands, bool can_undo, bool can_redo, bool has_selection,
                       StyleKind style, const std::string& font_name, const CharFormat& typing_format,
                       const ListPainting& painting) {
    ToolbarRow row("baris-utama");
    auto button = [&](ToolbarIcon icon, const char* tooltip, bool enabled, Command command) {
        row.place(kToolbarButtonSize);
        toolbar_button(commands, icon, tooltip, enabled, std::move(command));
    };
    button(ToolbarIcon::New, tr("New (Ctrl+N)", "Baru (Ctrl+N)"), true, cmd::NewDocument{});
    button(ToolbarIcon::Open, tr("Open (Ctrl+O)", "Buka (Ctrl+O)"), true, cmd::OpenDocument{});
    button(ToolbarIcon::Save, tr("Save (Ctrl+S)", "Simpan (Ctrl+S)"), true, cmd::Save{});
    row.separator();
    button(ToolbarIcon::Undo, tr("Undo (Ctrl+Z)", "Urungkan (Ctrl+Z)"), can_undo, cmd::Undo{});
    button(ToolbarIcon::Redo, tr("Redo (Ctrl+Y)", "Ulangi (Ctrl+Y)"), can_redo, cmd::Redo{});
    row.separator();
    // Cut and Copy need a selection; Paste stays enabled without a look at the clipboard.
    button(ToolbarIcon::Cut, tr("Cut (Ctrl+X)", "Potong (Ctrl+X)"), has_selection, cmd::Cut{});
    button(ToolbarIcon::Copy, tr("Copy (Ctrl+C)", "Salin (Ctrl+C)"), has_selection, cmd::Copy{});
    button(ToolbarIcon::Paste, tr("Paste (Ctrl+V)", "Tempel (Ctrl+V)"), true, cmd::Paste{});
    row.separator();
    button(ToolbarIcon::Find, tr("Find and replace (Ctrl+F / Ctrl+H)", "Cari dan ganti (Ctrl+F / Ctrl+H)"), true,
           cmd::Find{});
    row.separator();

    toolbar_combo(row, "##daftar-gaya", 118.0f, style_label(style), tr("Paragraph style", "Gaya paragraf"),
                  [&] { style_list_popup(style, commands); });
    const auto families = loaded_font_families();
    // Kept in a variable because toolbar_combo gets only a pointer to its characters. The family
    // list is likewise fetched once and shared by the tip and the popup.
    const std::string font_tooltip = font_list_tooltip(font_name, families);
    toolbar_combo(row, "##daftar-huruf", 150.0f, font_name, font_tooltip.c_str(),
                  [&] { font_list_popup(font_name, commands, painting, families); });
    // The size is held in half points: 21 becomes 10.5. Dividing by 2.0f keeps the half, which an
    // integer division would drop.
    const float points = static_cast<float>(typing_format.size) / 2.0f;
    toolbar_combo(row, "##daftar-ukuran", 44.0f, format_number(points),
                  tr("Font size (Ctrl+] / Ctrl+[)", "Ukuran huruf (Ctrl+] / Ctrl+[)"),
                  [&] { font_size_popup(points, commands); });
}

void show_format_toolbar(std::vector<Command>& commands, bool bold, bool italic, bool underline, bool strike,
                         std::optional<Rgb> last_text_color, std::optional<Rgb> last_highlight, Alignment alignment,
                         ListKind list_kind, int16_t line_spacing, bool in_table, TableGridHover& table_grid_hover,
                         const ListPainting& painting) {
    ToolbarRow row("baris-format");
    auto letter = [&](uint8_t style, bool selected, const char* tooltip) {
        row.place(kToolbarButtonSize);
        letter_button(commands, style, selected, tooltip, painting);
    };
    letter(0, bold, tr("Bold (Ctrl+B)", "Tebal (Ctrl+B)"));
    letter(1, italic, tr("Italic (Ctrl+I)", "Miring (Ctrl+I)"));
    letter(2, underline, tr("Underline (Ctrl+U)", "Garis bawah (Ctrl+U)"));
    letter(3, strike, tr("Strikethrough", "Coret"));
    row.place(kToolbarButtonSize);
    if (icon_button(ToolbarIcon::ClearFormatting, tr("Clear formatting (Ctrl+Space)", "Hapus format (Ctrl+Space)"), true,
                    false)
            .clicked)
        commands.push_back(cmd::ClearFormatting{});
    row.separator();

    row.place(kToolbarButtonSize);
    // A click applies the last colour again, and an empty value is sent on as it is. The arrow
    // beside it opens the palette for another choice.
    if (color_swatch_button(SwatchKind::TextColor, last_text_color, tr("Text colour", "Warna teks")).clicked)
        commands.push_back(cmd::SetTextColor{last_text_color});
    row.place(kToolbarButtonSize);
    const ButtonResponse text_arrow = color_dropdown_button("##panah-teks", tr("Text colours", "Pilihan warna teks"));
    palette_popup(text_arrow, "palet-teks", TEXT_PALETTE, tr("Automatic", "Otomatis"), commands,
                  push_text_color_command);
    row.place(kToolbarButtonSize);
    if (color_swatch_button(SwatchKind::Highlight, last_highlight, tr("Highlight", "Stabilo")).clicked)
        commands.push_back(cmd::SetHighlight{last_highlight});
    row.place(kToolbarButtonSize);
    const ButtonResponse highlight_arrow =
        color_dropdown_button("##panah-stabilo", tr("Highlight colours", "Pilihan warna stabilo"));
    palette_popup(highlight_arrow, "palet-stabilo", HIGHLIGHT_PALETTE, tr("No colour", "Tanpa warna"), commands,
                  push_highlight_command);
    row.separator();

    auto toggle = [&](ToolbarIcon icon, const char* tooltip, bool selected, Command command) {
        row.place(kToolbarButtonSize);
        toolbar_toggle_button(commands, icon, tooltip, selected, std::move(command));
    };
    toggle(ToolbarIcon::AlignLeft, tr("Align left (Ctrl+L)", "Rata kiri (Ctrl+L)"), alignment == Alignment::Left,
           cmd::SetAlignment{Alignment::Left});
    toggle(ToolbarIcon::AlignCenter, tr("Center (Ctrl+E)", "Rata tengah (Ctrl+E)"), alignment == Alignment::Center,
           cmd::SetAlignment{Alignment::Center});
    toggle(ToolbarIcon::AlignRight, tr("Align right (Ctrl+R)", "Rata kanan (Ctrl+R)"), alignment == Alignment::Right,
           cmd::SetAlignment{Alignment::Right});
    toggle(ToolbarIcon::Justify, tr("Justify (Ctrl+J)", "Rata kiri-kanan (Ctrl+J)"), alignment == Alignment::Justify,
           cmd::SetAlignment{Alignment::Justify});
    row.separator();
    toggle(ToolbarIcon::Bullets, tr("Bullets (Ctrl+Shift+L)", "Butir (Ctrl+Shift+L)"), list_kind == ListKind::Bullet,
           cmd::SetListKind{ListKind::Bullet});
    toggle(ToolbarIcon::Numbering, tr("Numbering", "Penomoran"), list_kind == ListKind::Numbered,
           cmd::SetListKind{ListKind::Numbered});
    // The indent buttons are steps, not states, so they are never shown selected.
    toggle(ToolbarIcon::DecreaseIndent, tr("Decrease indent (Ctrl+Shift+M)", "Kurangi inden (Ctrl+Shift+M)"), false,
           cmd::ChangeIndent{false});
    toggle(ToolbarIcon::IncreaseIndent,
           tr("Increase indent (Ctrl+M, or Tab in a list)", "Tambah inden (Ctrl+M, atau Tab dalam daftar)"), false,
           cmd::ChangeIndent{true});
    row.separator();

    // The label and the list take the spacing unsigned; values from 0 up come through the cast
    // unchanged.
    const auto spacing = static_cast<uint16_t>(line_spacing);
    toolbar_combo(row, "##daftar-spasi", 52.0f, line_spacing_label(spacing),
                  tr("Line spacing (Ctrl+1 / Ctrl+5 / Ctrl+2)", "Spasi baris (Ctrl+1 / Ctrl+5 / Ctrl+2)"),
                  [&] { line_spacing_popup(spacing, commands); });
    row.separator();

    row.place(kToolbarButtonSize);
    if (icon_button(ToolbarIcon::PageBreak, tr("Page break (Ctrl+Enter)", "Pemisah halaman (Ctrl+Enter)"), true, false)
            .clicked)
        commands.push_back(cmd::InsertPageBreak{});
    row.place(kToolbarButtonSize);
    insert_table_button(commands, in_table, table_grid_hover);
    row.place(kToolbarButtonSize);
    if (icon_button(ToolbarIcon::InsertPicture,
                    tr("Insert picture (or drop a picture file on the page)",
                       "Sisipkan gambar (atau seret berkas gambar ke halaman)"),
                    true, false)
            .clicked)
        commands.push_back(cmd::InsertPicture{});
    row.place(kToolbarButtonSize);
    if (icon_button(ToolbarIcon::NewComment, tr("New comment (Ctrl+Alt+M)", "Komentar baru (Ctrl+Alt+M)"), true, false)
            .clicked)
        commands.push_back(cmd::ShowCommentDialog{});
}

// The main row is finished when its function returns, since the row object's destructor moves the
// cursor below it; the format row then starts there. Both add to state.commands in the order
// drawn, and changes to the grid's hover stay in the state for the caller.
void show_toolbar(ToolbarState& state, const ListPainting& painting) {
    const CharFormat& tf = state.typing_format;
    const ParagraphFormat& pf = state.paragraph_format;
    show_main_toolbar(state.commands, state.can_undo, state.can_redo, state.has_selection, pf.style, state.font_name, tf,
                      painting);
    show_format_toolbar(state.commands, tf.bold, tf.italic, tf.underline, tf.strike, state.last_text_color,
                        state.last_highlight, pf.alignment, pf.list_kind, pf.line_spacing, state.in_table,
                        state.table_grid_hover, painting);
}

}  // namespace quorvel
