/*
 * Gives each user action a small value type and joins them in one variant, so a request can be
 * queued by value and dispatched later by its type. Types without members are pure signals; the
 * others carry the arguments of the action. Nothing is checked on construction, so the code that
 * runs a command has to bound indices, sizes and zoom itself. A default-constructed Command holds
 * NewDocument, the first alternative.
 */
#pragma once
// A request for one user action. Controls only append commands; run_command carries them out.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/language.h"
#include "doc/document.h"
#include "doc/tables.h"

namespace quorvel {

namespace cmd {
struct NewDocument {};
struct OpenDocument {};
// Looked up in the recent list when the command runs, not when it was queued; an index past the
// end does nothing.
struct OpenRecent {
    size_t index = 0;
};
struct Save {};
struct SaveAs {};
struct CloseTab {};
struct Exit {};
struct Undo {};
struct Redo {};
struct Cut {};
struct Copy {};
struct Paste {};
struct SelectAll {};
struct Find {};
struct Replace {};
struct FindNext {};
struct FindPrevious {};
struct ToggleCharStyle {
    uint8_t style = 0;  // 0 bold, 1 italic, 2 underline, 3 strikethrough
};
struct ClearFormatting {};
struct SetFont {
    std::string name;
};
struct SetFontSize {
    float points = 11.0f;
};
struct StepFontSize {
    bool larger = true;
};
struct SetTextColor {
    std::optional<Rgb> color;  // none: automatic
};
struct SetHighlight {
    std::optional<Rgb> color;  // none: no highlight
};
struct SetAlignment {
    Alignment value = Alignment::Left;
};
struct SetListKind {
    ListKind value = ListKind::None;
};
struct ChangeIndent {
    bool increase = true;
};
// 360 is one and a half lines; above 32767 the value is capped when it is applied.
struct SetLineSpacing {
    uint16_t value = 240;  // 240ths of a line
};
struct SetParagraphStyle {
    StyleKind value = StyleKind::Normal;
};
struct InsertPageBreak {};
struct InsertDate {};
struct ShowInsertTableDialog {};
struct InsertTable {
    size_t rows = 0;
    size_t columns = 0;
};
struct InsertPicture {};
struct ShowCommentDialog {};
struct AddComment {
    std::string author;
    std::string text;
};
struct SelectComment {
    uint16_t id = 0;
};
struct DeleteComment {
    uint16_t id = 0;
};
struct ToggleCommentsPanel {};
struct EditTable {
    TableOp op = TableOp::InsertRowAbove;
};
// Give the portrait sides even for a landscape page: they are exchanged when the command runs.
struct SetPaperSize {
    uint32_t width = 0;
    uint32_t height = 0;  // twips, portrait
};
struct SetOrientation {
    bool landscape = false;
};
// One value for all four sides; 1440 twips make an inch.
struct SetMargins {
    uint32_t margin = 0;  // twips
};
struct ZoomIn {};
struct ZoomOut {};
// A factor, 1.0 being 100%; it is limited to 0.25 to 4.0 and rounded to whole percents when
// applied.
struct SetZoom {
    float zoom = 1.0f;
};
struct ZoomToPageWidth {};
struct SetLanguage {
    Language language = Language::English;
};
struct CheckForUpdates {};
struct OpenWebsite {};
struct ShowAbout {};
struct ActivateTab {
    size_t index = 0;
};
struct NextTab {};
}  // namespace cmd

// The kinds in their fixed order, 0 to 52.
using Command = std::variant<
    cmd::NewDocument,
    cmd::OpenDocument,
    cmd::OpenRecent,
    cmd::Save,
    cmd::SaveAs,
    cmd::CloseTab,
    cmd::Exit,
    cmd::Undo,
    cmd::Redo,
    cmd::Cut,
    cmd::Copy,
    cmd::Paste,
    cmd::SelectAll,
    cmd::Find,
    cmd::Replace,
    cmd::FindNext,
    cmd::FindPrevious,
    cmd::ToggleCharStyle,
    cmd::ClearFormatting,
    cmd::SetFont,
    cmd::SetFontSize,
    cmd::StepFontSize,
    cmd::SetTextColor,
    cmd::SetHighlight,
    cmd::SetAlignment,
    cmd::SetListKind,
    cmd::ChangeIndent,
    cmd::SetLineSpacing,
    cmd::SetParagraphStyle,
    cmd::InsertPageBreak,
    cmd::InsertDate,
    cmd::ShowInsertTableDialog,
    cmd::InsertTable,
    cmd::InsertPicture,
    cmd::ShowCommentDialog,
    cmd::AddComment,
    cmd::SelectComment,
    cmd::DeleteComment,
    cmd::ToggleCommentsPanel,
    cmd::EditTable,
    cmd::SetPaperSize,
    cmd::SetOrientation,
    cmd::SetMargins,
    cmd::ZoomIn,
    cmd::ZoomOut,
    cmd::SetZoom,
    cmd::ZoomToPageWidth,
    cmd::SetLanguage,
    cmd::CheckForUpdates,
    cmd::OpenWebsite,
    cmd::ShowAbout,
    cmd::ActivateTab,
    cmd::NextTab>;

inline constexpr size_t kCommandKinds = std::variant_size_v<Command>;
// Stops the build when a kind is added or removed without updating the count. It does not prove
// that a new kind has a handler: the visitors have a catch-all that ignores what they do not name.
static_assert(kCommandKinds == 53);

// Whether the kind does nothing without an active tab (AddComment then shows its hint).
bool needs_active_tab(const Command& command);

}  // namespace quorvel
