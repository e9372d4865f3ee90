#pragma once
// Keys that reach the page editor while it has the focus: caret moves, selection and the editing
// keys with their list and table rules.
#include <optional>

#include <SDL.h>

#include "doc/document.h"

namespace quorvel {

enum class EditorKey : uint8_t {
    Left, Right, Up, Down, Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
};

// The layout key as an editor key; none for keys the editor does not handle.
std::optional<EditorKey> editor_key_from_sdl(SDL_Keycode key);

// One key press. The layout of doc must match its current revision and zoom.
void handle_key(Doc& doc, EditorKey key, bool shift, bool ctrl);

// The first and last paragraph (both included) of the table cell around paragraph p, which
// must lie in a table.
std::pair<size_t, size_t> cell_around(const DocContent& content, size_t p);

}  // namespace quorvel
