#pragma once
// The new-comment dialog: the author's name and the comment's text, ended by Add or Cancel.
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command.h"
#include "ui/widgets.h"

namespace quorvel {

// The window's fixed id, whatever its title.
inline constexpr const char* kCommentWindowId = "###komentar-baru";

// Add is offered only for a text with something other than white space.
bool comment_text_addable(const std::string& text);

void show_comment_dialog(std::string& author, std::string& text, bool focus_request, bool& add, bool& cancel);
void show_comment_name_row(std::string& author);
void show_comment_dialog_buttons(const std::string& text, bool& add, bool& cancel);

// Every frame while app.comment_dialog is set: the window, then its after-steps. Add appends
// AddComment(author without white space at its ends, text as typed) to `commands`.
// Escape is Cancel; Enter stays the fields' own (a new line in the comment).
void draw_comment_dialog(App& app, std::vector<Command>& commands, DialogKeys keys = {});

}  // namespace quorvel
