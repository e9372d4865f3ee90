#pragma once
// The two toolbar rows under the menu bar. Controls only append commands; the insert-table
// button and the colour arrows also open and close their popups.
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command.h"
#include "ui/toolbar_lists.h"

namespace quorvel {

struct ToolbarState {
    std::vector<Command> commands;
    bool can_undo = false;
    bool can_redo = false;
    bool has_selection = false;
    ParagraphFormat paragraph_format;
    bool in_table = false;
    CharFormat typing_format;
    std::string font_name;
    std::optional<Rgb> last_text_color;
    std::optional<Rgb> last_highlight;
    TableGridHover& table_grid_hover;  // App.table_grid_hover: the table picker writes it
};

// The toolbar's inputs from the active tab, which must exist.
ToolbarState toolbar_state(App& app);

// Two rows of 26-high items 4 apart.
inline constexpr float kToolbarContentHeight = 26.0f * 2 + 4.0f;

// Where a toolbar list's button of a width puts its text and arrow, from its left edge.
struct ComboTextRoom {
    float text_left = 0;
    float text_right = 0;  // the text is clipped here
    float arrow_left = 0;
};
ComboTextRoom toolbar_combo_text_room(float width);

// Draws both rows into the current window at its cursor. With an atlas and a texture backend
// the font list shows every name in its own font and B and I use the window font's faces.
void show_toolbar(ToolbarState& state, const ListPainting& painting = {});
void show_main_toolbar(std::vector<Command>& commands, bool can_undo, bool can_redo, bool has_selection,
                       StyleKind style, const std::string& font_name, const CharFormat& typing_format,
                       const ListPainting& painting = {});
void show_format_toolbar(std::vector<Command>& commands, bool bold, bool italic, bool underline, bool strike,
                         std::optional<Rgb> last_text_color, std::optional<Rgb> last_highlight, Alignment alignment,
                         ListKind list_kind, int16_t line_spacing, bool in_table, TableGridHover& table_grid_hover,
                         const ListPainting& painting = {});

}  // namespace quorvel
