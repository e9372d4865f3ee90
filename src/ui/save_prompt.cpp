#include "ui/save_prompt.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "app/file_roads.h"
#include "core/language.h"
#include "ui/widgets.h"

namespace quorvel {

std::string warning_label(DocWarning kind) {
    switch (kind) {
        case 0: return tr("tables inside tables", "tabel di dalam tabel");
        case 1: return tr("footnote markers", "penanda catatan kaki");
        case 2: return tr("tracked changes (shown accepted)", "lacak perubahan (ditampilkan sudah diterima)");
        case 3: return tr("links", "tautan");
        case 4: return tr("fields (kept as their shown text)", "bidang (disimpan sebagai teksnya)");
        case 5: return tr("page layouts of earlier sections", "tata letak halaman bagian sebelumnya");
        case 6: return tr("raised and lowered text", "teks naik dan turun");
        default: return tr("other content", "konten lain");
    }
}

std::string warning_labels(const std::vector<DocWarning>& warnings) {
    std::string out;
    for (DocWarning w : warnings) {
        if (!out.empty()) out += ", ";
        out += warning_label(w);
    }
    return out;
}

bool any_tab_modified(const App& app) {
    for (const Doc& d : app.tabs)
        if (d.modified()) return true;
    return false;
}

namespace {

std::optional<size_t> tab_index_by_id(const App& app, uint64_t id) {
    for (size_t i = 0; i < app.tabs.size(); ++i)
        if (app.tabs[i].tab_id == id) return i;
    return std::nullopt;
}

}  // namespace

// Unmodified tabs are passed over: with A clean and B and C modified, B is asked about first, then
// C once B is closed, and after that the window close is requested.
void next_modified_tab(App& app, ShellContext* shell) {
    for (size_t i = 0; i < app.tabs.size(); ++i) {
        if (app.tabs[i].modified()) {
            app.active = i;
            app.prompt = PendingPrompt{PromptKind::CloseUnsaved, app.tabs[i].tab_id};
            return;
        }
    }
    app.closing = false;
    app.close_confirmed = true;
    if (shell) shell->request_close();
}

bool handle_close_request(App& app) {
    if (app.close_confirmed) {
        // Something changed after the walk confirmed the close: ask again rather than lose it.
        if (!any_tab_modified(app)) return true;
        app.close_confirmed = false;
    }
    if (!any_tab_modified(app)) return true;
    // A walk is already running; a second close request must not restart it or replace its prompt.
    if (app.closing) return false;
    app.closing = true;
    // No shell is needed: a modified tab was just found, so this call sets a prompt and returns
    // before the closing part.
    next_modified_tab(app, nullptr);
    return false;
}

void answer_prompt(App& app, int answer, ShellContext* shell) {
    if (!app.prompt) return;
    // Copied and cleared before acting, because save_command may set a new prompt that must
    // survive this call.
    const PendingPrompt prompt = *app.prompt;
    app.prompt.reset();
    const auto found = tab_index_by_id(app, prompt.tab_id);
    if (!found) return;
    const size_t i = *found;
    if (prompt.kind == PromptKind::CloseUnsaved) {
        if (answer == 0) {
            if (save_command(app, i)) {
                close_tab_now(app, i);
            } else if (app.prompt) {
                // The save raised a question of its own instead of finishing. This flag makes a
                // successful answer to it close the tab, and app.closing stays as it is so that a
                // walk can resume afterwards.
                app.close_after_save = true;
                return;
            } else {
                app.closing = false;
                return;
            }
        } else if (answer == 1) {
            close_tab_now(app, i);
        } else {
            app.closing = false;
            app.close_after_save = false;
            return;
        }
    } else {
        bool saved;
        if (answer == 0) {
            saved = save_as_dialog(app, i);
        } else if (answer == 1) {
            app.tabs[i].lossy_save_confirmed = true;
            saved = save_command(app, i);
        } else {
            app.closing = false;
            app.close_after_save = false;
            return;
        }
        if (!saved) {
            app.closing = false;
        } else if (app.closing || app.close_after_save) {
            // The tab closes only if a close was pending; a plain save leaves it open. Its index
            // is looked up again in case the save changed the tab list.
            if (auto again = tab_index_by_id(app, prompt.tab_id)) close_tab_now(app, *again);
        }
        app.close_after_save = false;
    }
    // Cancel has returned by now and a failed save has ended the walk, so the next tab is asked
    // about just after this one was dealt with.
    if (app.closing) next_modified_tab(app, shell);
}

void show_save_prompt(PromptKind kind, const std::string& title, int& answer, const std::vector<Doc>& tabs,
                      size_t index, int focused) {
    ImGui::Dummy(ImVec2(420.0f, 0.0f));
    const ImVec4 strong = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    ImGui::SetWindowFontScale(15.0f / ImGui::GetFontSize() * ImGui::GetIO().FontGlobalScale);
    const std::string heading = kind == PromptKind::CloseUnsaved
                                    ? fmt::format(fmt::runtime(tr("Save changes to {}?", "Simpan perubahan pada {}?")), title)
                                    : fmt::format(fmt::runtime(tr("Save over {}?", "Simpan menimpa {}?")), title);
    ImGui::PushStyleColor(ImGuiCol_Text, strong);
    ImGui::TextUnformatted(heading.c_str());
    ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
    if (kind == PromptKind::CloseUnsaved) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0x6A / 255.0f, 0x73 / 255.0f, 0x7D / 255.0f, 1.0f));
        ImGui::TextUnformatted(tr("If you don't, your changes will be lost.", "Kalau tidak, perubahan Anda akan hilang."));
        ImGui::PopStyleColor();
    } else {
        const std::string labels = index < tabs.size() ? warning_labels(tabs[index].warnings) : std::string();
        const std::string body = fmt::format(
            fmt::runtime(tr("The original contains {} that Quorvel cannot keep: saving over it removes them for good.",
                            "Berkas aslinya berisi {} yang tidak bisa dipertahankan Quorvel: menyimpan menimpanya "
                            "akan menghapusnya.")),
            labels);
        ImGui::TextUnformatted(body.c_str());
    }
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const char* labels[3];
    if (kind == PromptKind::CloseUnsaved) {
        labels[0] = tr("Save", "Simpan");
        labels[1] = tr("Don't save", "Jangan simpan");
    } else {
        labels[0] = tr("Save as a copy…", "Simpan sebagai salinan…");
        labels[1] = tr("Save over it", "Tetap timpa");
    }
    labels[2] = tr("Cancel", "Batal");
    for (int k = 0; k < kPromptButtons; ++k) {
        if (k) ImGui::SameLine();
        ImGui::PushID(k);
        if (ImGui::Button(labels[k])) answer = k;
        if (k == focused) draw_keyboard_focus();
        ImGui::PopID();
    }
}

int take_prompt_keys(FrameInput& input, int& focused) {
    int answer = kAnswerNone;
    auto move = [&](int by) { focused = ((focused + by) % kPromptButtons + kPromptButtons) % kPromptButtons; };
    consume_key_presses(input, [&](const InputEvent& e) {
        if (answer != kAnswerNone || e.mods.ctrl || e.mods.alt) return false;
        switch (e.key) {
            case SDLK_TAB: move(e.mods.shift ? -1 : 1); return true;
            case SDLK_LEFT: move(-1); return true;
            case SDLK_RIGHT: move(1); return true;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
                answer = focused;
                return true;
            case SDLK_ESCAPE:
                answer = kPromptButtons - 1;
                return true;
            default: return false;
        }
    });
    return answer;
}

void prompt_step(App& app, ShellContext& shell) {
    if (!app.prompt) return;
    const auto found = tab_index_by_id(app, app.prompt->tab_id);
    if (!found) {
        app.prompt.reset();
        return;
    }
    int answer = kAnswerNone;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    // The title is the same in both languages; the id after ### stays fixed.
    if (ImGui::Begin("Quorvel###simpan-perubahan", nullptr, flags)) {
        // The focused button lives with the window; a prompt that opens, or takes the place of
        // another, starts on its first button.
        ImGuiStorage& storage = *ImGui::GetStateStorage();
        const ImGuiID focus_key = ImGui::GetID("fokus"), prompt_key = ImGui::GetID("pertanyaan");
        const int prompt = static_cast<int>(
            ImHashData(&app.prompt->tab_id, sizeof app.prompt->tab_id, static_cast<ImU32>(app.prompt->kind) + 1));
        int focused = storage.GetInt(focus_key, 0);
        if (ImGui::IsWindowAppearing() || storage.GetInt(prompt_key, 0) != prompt) focused = 0;
        answer = take_prompt_keys(shell.input(), focused);
        storage.SetInt(focus_key, focused);
        storage.SetInt(prompt_key, prompt);
        show_save_prompt(app.prompt->kind, app.tabs[*found].title, answer, app.tabs, *found, focused);
    }
    ImGui::End();
    if (answer != kAnswerNone) answer_prompt(app, answer, &shell);
}

}  // namespace quorvel
