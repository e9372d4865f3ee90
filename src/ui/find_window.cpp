/*
 * Draws the window that searches the active document and applies replacements to it.
 * draw_find_window hands FindState to show_find_panel, which lays out the fields, the case
 * checkbox and the buttons and notes what was clicked. Steps between matches leave as commands,
 * while the two replace actions edit the Doc directly once the window has been ended. FindState
 * carries the query, mode and result line from frame to frame; FindPanelClicks lasts for one
 * frame. Match offsets count code points, so queries and replacements are decoded from UTF-8
 * before they touch a paragraph.
 */
#include "ui/find_window.h"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "core/language.h"
#include "core/unicode.h"
#include "doc/editing.h"
#include "doc/find.h"
#include "doc/ranges.h"
#include "doc/undo.h"
#include "gui/shell.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr float kFieldWidth = 220.0f;
constexpr float kGridSpacingX = 8.0f;
constexpr float kGridSpacingY = 6.0f;
constexpr float kResultSize = 12.0f;
// The window's right top corner, from the right top corner of the screen.
constexpr float kOffsetLeft = 24.0f;
constexpr float kOffsetDown = 120.0f;
// Shared by draw_find_window, which appends it to the title, and escape_closes_find, which asks
// for the window by this id alone. The two must agree, or Escape no longer reaches the window.
constexpr const char* kFindWindowId = "###quorvel-cari";

bool enter_pressed() {
    // The false argument turns key repeat off, so Enter held down counts once.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// An auto-sized window takes its size from the content of the frame before: when the content
// changed, one more frame lets the window catch up even if no further input comes.
bool content_size_changed(const ImGuiWindow* window) {
    // Floored in the same way as ImGui's own content size; an unfloored fraction would differ from
    // the stored size and ask for another frame again and again.
    const ImVec2 used(IM_FLOOR(window->DC.CursorMaxPos.x - window->DC.CursorStartPos.x),
                      IM_FLOOR(window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y));
    return used.x != window->ContentSize.x || used.y != window->ContentSize.y;
}

// The upper range dropped is U+007F to U+009F: U+007E and U+00A0 both stay, while a line feed
// (U+000A) goes.
bool keeps_in_replacement(char32_t cp) { return cp == U'\t' || (cp >= 0x20 && (cp < 0x7F || cp > 0x9F)); }

// Match starts in one paragraph, left to right; the search goes on after each match.
std::vector<size_t> non_overlapping_matches(const Paragraph& p, const CodePoints& query, bool match_case) {
    std::vector<size_t> starts;
    const size_t len = query.size();
    // An empty query would add nothing to the index on a match, so it must not reach the loop.
    if (p.is_object() || len == 0) return starts;
    // For "aa" in "aaaaa" the starts are 0 and 2; at index 4 the loop ends, because 4 + 2 exceeds
    // the length 5.
    for (size_t i = 0; i + len <= p.chars.size();) {
        if (match_at(p.chars, i, query, match_case)) {
            starts.push_back(i);
            i += len;
        } else {
            ++i;
        }
    }
    return starts;
}

// A grid label, centred on the height of the field beside it.
void grid_label(const char* text, float column_width) {
    const float start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    // The field's position is counted from the label's start, not its end, so fields under labels
    // of different widths line up.
    ImGui::SameLine(start + column_width + kGridSpacingX);
}

}  // namespace

std::string replaced_text(uint64_t count) {
    // The pattern depends on the current language, so fmt cannot check it at compile time and
    // needs the runtime wrapper.
    return fmt::format(fmt::runtime(tr("{} replaced.", "{} diganti.")), count);
}

std::string not_found_text(std::string_view query) {
    return fmt::format(fmt::runtime(tr("\"{}\" not found.", "\"{}\" tidak ditemukan.")), query);
}

bool selection_matches_query(std::string_view selected, std::string_view query, bool match_case) {
    if (match_case) return selected == query;
    // Both sides are lowered in the same way, so a selected "Word" counts as the query "WORD".
    return full_lower(utf8_to_code_points(selected)) == full_lower(utf8_to_code_points(query));
}

CodePoints filtered_replacement(std::string_view replacement) {
    CodePoints out = utf8_to_code_points(replacement);
    std::erase_if(out, [](char32_t cp) { return !keeps_in_replacement(cp); });
    return out;
}

uint64_t replace_all_matches(Doc& doc, std::string_view query, std::string_view replacement, bool match_case) {
    const CodePoints needle = utf8_to_code_points(query);
    if (needle.empty()) return 0;
    const CodePoints with = filtered_replacement(replacement);

    // Matches are found before the undo step, so that a search without a match leaves both
    // histories untouched (an entry pushed and removed again would still clear the redo list).
    std::vector<std::vector<size_t>> found(doc.content.size());
    uint64_t count = 0;
    for (size_t i = 0; i < doc.content.size(); ++i) {
        found[i] = non_overlapping_matches(doc.content.para(i), needle, match_case);
        count += found[i].size();
    }
    if (count == 0) return 0;

    // Pushed once and before the first edit, so that a single undo takes back the replacements in
    // all paragraphs.
    push_undo(doc, UndoKind::Structural);
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].empty()) continue;
        Paragraph& p = paragraph_mut(doc.content, i);
        CharFormat format;
        // Goes from the last match to the first, so that a replacement of another length does not
        // shift the offsets still to come. With starts 0 and 5, changing the text at 5 leaves 0
        // valid.
        for (auto it = found[i].rbegin(); it != found[i].rend(); ++it) {
            const auto at = static_cast<std::ptrdiff_t>(*it);
            const auto len = static_cast<std::ptrdiff_t>(needle.size());
            // Read before the erase. The whole replacement takes the format of the match's first
            // character, even where the match mixed several formats.
            format = p.formats[*it];
            p.chars.erase(p.chars.begin() + at, p.chars.begin() + at + len);
            p.chars.insert(p.chars.begin() + at, with.begin(), with.end());
            // The formats change in step with the characters: one entry per character, or later
            // lookups by offset would read the wrong format.
            p.formats.erase(p.formats.begin() + at, p.formats.begin() + at + len);
            p.formats.insert(p.formats.begin() + at, with.size(), format);
        }
        // An emptied paragraph has no character left to hold a format, so its mark keeps one.
        // After the backward loop, `format` is that of the paragraph's first match.
        if (p.chars.empty()) p.mark_format = format;
    }
    // Shorter text can leave either end of the selection past its paragraph's end.
    doc.anchor = clamp_position(doc.content, doc.anchor);
    doc.caret = clamp_position(doc.content, doc.caret);
    return count;
}

void replace_all_action(Doc& doc, FindState& find) {
    const uint64_t count = replace_all_matches(doc, find.query, find.replacement, find.match_case);
    find.result = replaced_text(count);
}

void replace_action(Doc& doc, FindState& find) {
    std::string selected;
    // A selection across paragraphs, or an empty one, leaves `selected` empty, and the click then
    // only searches.
    if (doc.anchor.paragraph == doc.caret.paragraph && doc.anchor.offset != doc.caret.offset)
        selected = range_text(doc.content, doc.selection_start(), doc.selection_end());
    if (!selected.empty() && selection_matches_query(selected, find.query, find.match_case)) {
        push_undo(doc, UndoKind::Structural);
        const Position start = clamp_position(doc.content, doc.selection_start());
        const Position end = clamp_position(doc.content, doc.selection_end());
        // Taken before delete_range removes the character it belongs to. The offset is valid
        // because the selection is not empty and lies in one paragraph.
        const CharFormat format = doc.content.para(start.paragraph).formats[start.offset];
        const Position at = delete_range(doc.content, start, end);
        set_caret(doc, insert_text(doc.content, at, find.replacement, format));
    }
    // Runs whether or not something was replaced: with no match selected, the first click selects
    // one and the second replaces it.
    if (find_next(doc, find.query, find.match_case, true)) {
        find.result.reset();
    } else {
        find.result = not_found_text(find.query);
    }
}

void find_fields(FindState& find, bool focus, std::vector<Command>& commands, FindPanelClicks& clicks) {
    const char* find_label = tr("Find", "Cari");
    const char* replace_label = tr("Replace with", "Ganti dengan");
    float column = ImGui::CalcTextSize(find_label).x;
    // The longer label widens the column only while its row is shown.
    if (find.replace_mode) column = std::max(column, ImGui::CalcTextSize(replace_label).x);

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kGridSpacingX, kGridSpacingY));
    grid_label(find_label, column);
    // The focus call applies to the next widget, so it has to come before the query field.
    if (focus) {
        ImGui::SetKeyboardFocusHere();
        clicks.focus_asked = true;
    }
    ImGui::SetNextItemWidth(kFieldWidth);
    // An edited query makes the old result line outdated.
    if (ImGui::InputText("##cari", &find.query)) find.result.reset();
    // A one-line field lets go of the keyboard on Enter: step to the next match and take it back,
    // so that Enter after Enter walks through the matches.
    if (ImGui::IsItemDeactivated() && enter_pressed()) {
        // The Enter test above is needed because Tab or a click elsewhere also deactivates the
        // field, and those must not search.
        if (ImGui::GetIO().KeyShift) {
            commands.push_back(cmd::FindPrevious{});
        } else {
            commands.push_back(cmd::FindNext{});
        }
        // The offset -1 means the widget just submitted, which is the query field.
        ImGui::SetKeyboardFocusHere(-1);
        clicks.focus_asked = true;
    }
    if (find.replace_mode) {
        grid_label(replace_label, column);
        ImGui::SetNextItemWidth(kFieldWidth);
        ImGui::InputText("##ganti", &find.replacement);
    }
    ImGui::PopStyleVar();
}

void find_buttons(FindState& find, std::vector<Command>& commands, FindPanelClicks& clicks) {
    if (ImGui::Button(tr("Previous###sebelumnya", "Sebelumnya###sebelumnya"))) commands.push_back(cmd::FindPrevious{});
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, rgb32(kStrongText));
    const bool next = ImGui::Button(tr("Next###berikutnya", "Berikutnya###berikutnya"));
    ImGui::PopStyleColor();
    if (next) commands.push_back(cmd::FindNext{});
    ImGui::SameLine();
    // In find-only mode this button just switches the mode; the two action buttons appear from the
    // next frame.
    if (!find.replace_mode) {
        if (ImGui::Button(tr("Replace\u2026###ganti-mode", "Ganti\u2026###ganti-mode"))) find.replace_mode = true;
        return;
    }
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    // Only noted here, since the panel has no Doc to edit; draw_find_window acts on it.
    if (ImGui::Button(tr("Replace###ganti-satu", "Ganti###ganti-satu"))) clicks.replace = true;
    ImGui::SameLine();
    if (ImGui::Button(tr("Replace all###ganti-semua", "Ganti semua###ganti-semua"))) clicks.replace_all = true;
}

void show_find_panel(FindState& find, bool focus, std::vector<Command>& commands, FindPanelClicks& clicks) {
    find_fields(find, focus, commands, clicks);
    ImGui::Checkbox(tr("Match case###cocokkan", "Cocokkan huruf besar/kecil###cocokkan"), &find.match_case);
    find_buttons(find, commands, clicks);
    if (find.result) text_sized(kResultSize, kMutedText, *find.result);
}

std::string find_window_title(bool replace_mode) {
    return replace_mode ? tr("Find and replace", "Cari dan ganti") : tr("Find", "Cari");
}

void draw_find_window(App& app, ShellContext& context, std::vector<Command>& commands) {
    FindState& find = app.find;
    // Returns before the focus request is cleared, so a request made while nothing can be drawn
    // waits for the window.
    if (!find.open || app.tabs.empty()) return;
    const bool focus = find.focus_request;
    find.focus_request = false;
    FindPanelClicks clicks;
    bool open = true;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot (1, 0) pins the right top corner, so the window grows to the left and down. In a
    // viewport 1280 wide at the origin, that corner sits at (1256, 120).
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x - kOffsetLeft, viewport->Pos.y + kOffsetDown),
                            ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    // The id after "###" stays when the title changes with the mode.
    const std::string title = find_window_title(find.replace_mode) + kFindWindowId;
    if (ImGui::Begin(title.c_str(), &open, flags)) show_find_panel(find, focus, commands, clicks);
    // Measured before End, while this window is still the current one and its cursor extents are
    // complete.
    const bool resize_pending = content_size_changed(ImGui::GetCurrentWindow());
    ImGui::End();
    if (resize_pending) context.request_repaint_after(0.0);

    if (clicks.focus_asked) context.focus().focus_text_field();
    if (!open) find.open = false;
    // Replacing waits until after End, so the panel is drawn from one unchanged FindState. An
    // empty query does nothing.
    if ((clicks.replace || clicks.replace_all) && !find.query.empty()) {
        if (Doc* doc = app.active_doc()) {
            if (clicks.replace_all) {
                replace_all_action(*doc, find);
            } else {
                replace_action(*doc, find);
            }
        }
    }
}

void escape_closes_find(App& app, ShellContext& context) {
    // Escape is left alone when the page or a field of another window has the keyboard.
    if (!app.find.open || !context.focus().text_field_has_focus() || !keyboard_in_window(kFindWindowId)) return;
    // The press is removed from the input because an ImGui text field answers Escape by restoring
    // its earlier text.
    const size_t taken = consume_key_presses(context.input(), [](const InputEvent& e) {
        return e.key == SDLK_ESCAPE && !e.mods.ctrl && !e.mods.alt;
    });
    if (taken == 0) return;
    app.find.open = false;
    // ImGui's active field and the shell's focus registry are separate records, so both have to be
    // released.
    ImGui::ClearActiveID();
    context.focus().clear();
}

}  // namespace quorvel
