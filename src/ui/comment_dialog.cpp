/*
 * Draws the centred window for a new comment and turns its Add button into an AddComment command.
 * App.comment_dialog is both the open state and the typed text: draw_comment_dialog takes it out
 * for the frame, lets the fields edit it and puts it back only if the window stays open. The
 * buttons report through add and cancel, which are only ever set to true while drawing, so the
 * caller starts both at false.
 */
#include "ui/comment_dialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "core/language.h"
#include "core/unicode.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr float kContentWidth = 360.0f;

}  // namespace

bool comment_text_addable(const std::string& text) { return !trim_white_space(text).empty(); }

void show_comment_name_row(std::string& author) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Name", "Nama"));
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(260.0f);
    ImGui::InputText("##nama", &author);
}

void show_comment_dialog_buttons(const std::string& text, bool& add, bool& cancel) {
    ImGui::BeginDisabled(!comment_text_addable(text));
    ImGui::PushStyleColor(ImGuiCol_Text, rgb32(kStrongText));
    // Only the part from "###" on makes the id, so the button keeps it when the language changes.
    // While disabled it reports no click, so blank text cannot set add.
    if (ImGui::Button(tr("Add###tambahkan", "Tambahkan###tambahkan"))) add = true;
    ImGui::PopStyleColor();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(tr("Cancel###batal", "Batal###batal"))) cancel = true;
}

void show_comment_dialog(std::string& author, std::string& text, bool focus_request, bool& add, bool& cancel) {
    text_sized(11.5f, kMutedText,
               tr("On the selected text, or the word at the caret.", "Pada teks yang dipilih, atau kata di posisi kursor."));
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
    if (ImGui::BeginTable("##nama-penulis", 2, ImGuiTableFlags_SizingFixedFit)) {
        show_comment_name_row(author);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    // The focus goes to the next item submitted, so no other widget may come between this and the
    // text field.
    if (focus_request) ImGui::SetKeyboardFocusHere();
    const float height = ImGui::GetTextLineHeight() * 4.0f + ImGui::GetStyle().FramePadding.y * 2.0f;
    ImGui::InputTextMultiline("##komentar", &text, ImVec2(kContentWidth, height));
    if (text.empty()) {
        // ImGui 1.86 has no hint for multi-line fields; draw it where the text would start.
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        ImGui::GetWindowDrawList()->AddText(ImVec2(min.x + pad.x, min.y + pad.y), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                            tr("Comment", "Komentar"));
    }
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    show_comment_dialog_buttons(text, add, cancel);
}

void draw_comment_dialog(App& app, std::vector<Command>& commands, DialogKeys keys) {
    if (!app.comment_dialog) return;
    CommentDialog dialog = std::move(*app.comment_dialog);
    // A moved-from optional still counts as set; without the reset, an added or cancelled dialog
    // would show again in the next frame.
    app.comment_dialog.reset();
    bool open = true, add = false, cancel = false;

    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowContentSize(ImVec2(kContentWidth, 0.0f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    const std::string title = std::string(tr("New comment", "Komentar baru")) + kCommentWindowId;
    if (ImGui::Begin(title.c_str(), &open, flags))
        show_comment_dialog(dialog.author, dialog.text, dialog.focus_request, add, cancel);
    ImGui::End();
    // A click on Add in the same frame wins over Escape.
    if (keys.escape && !add) cancel = true;

    if (add) {
        // The name loses its outer white space and may be empty; the text goes as typed, since
        // trimming it only decides whether it can be added.
        commands.push_back(cmd::AddComment{trim_white_space(dialog.author), std::move(dialog.text)});
    } else if (open && !cancel) {
        // Cleared so that the text field takes the focus once; asking in every frame would keep
        // pulling it away from the name field.
        dialog.focus_request = false;
        app.comment_dialog = std::move(dialog);
    }
}

}  // namespace quorvel
