#pragma once
// The save prompts (close an unsaved tab, save over a simplified .docx) and the closing walk.
#include <optional>
#include <string>

#include "app/app.h"
#include "gui/shell.h"

namespace quorvel {

// Label of one kind of simplified content, as the warnings strip and the prompt name it.
std::string warning_label(DocWarning kind);
// The tab's warning labels joined with ", ".
std::string warning_labels(const std::vector<DocWarning>& warnings);

// Answers in button order: 0 Save / Save as a copy…, 1 Don't save / Save over it, 2 Cancel.
inline constexpr int kAnswerNone = -1;

// The prompt window's body; writes the clicked button's answer into `answer`. The button at
// `focused` is drawn with the keyboard's focus frame (none when out of range).
void show_save_prompt(PromptKind kind, const std::string& title, int& answer, const std::vector<Doc>& tabs,
                      size_t index, int focused = -1);

inline constexpr int kPromptButtons = 3;
// The prompt's keys, taken from the frame's input in order: Tab, Shift+Tab, Left and Right move
// the focus among the buttons, Enter or Space gives the focused button's answer, Escape answers
// Cancel. Returns the answer, or kAnswerNone.
int take_prompt_keys(FrameInput& input, int& focused);

// Carries out an answer to the open prompt (the prompt is cleared first), then continues a walk.
void answer_prompt(App& app, int answer, ShellContext* shell);
// Every frame while a prompt is set: draws it and carries out an answer given in this frame.
void prompt_step(App& app, ShellContext& shell);

// The window system asked to close. Returns true when the window may close now.
bool handle_close_request(App& app);
// The first modified tab is asked about; with none left the window is asked to close.
void next_modified_tab(App& app, ShellContext* shell);

bool any_tab_modified(const App& app);

}  // namespace quorvel
