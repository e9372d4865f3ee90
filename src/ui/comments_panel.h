#pragma once
// The comments panel at the window's right edge: one card per comment of the active document,
// in the order its text stands, the card under the caret highlighted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command.h"
#include "ui/panels.h"

namespace quorvel {

struct CommentCard {
    Comment comment;  // a copy
    uint16_t id = 0;
    bool anchored = false;   // some character carries the id
    Position first_anchor;   // the first such character; meaningful only when anchored
};

// One card per comment, in document order of their first characters (ties by id), those whose
// text was deleted last, by id.
std::vector<CommentCard> build_comment_cards(const Doc& doc);
// The comment at the caret (or the character just before it), or of the first selected character.
std::optional<uint16_t> current_comment(const Doc& doc);

// What the panel shows in one frame.
struct CommentsView {
    std::vector<CommentCard> cards;
    std::optional<uint16_t> current;
};

// The panel's input for this frame: none while it is hidden, there is no active tab, or the
// active document has no comment.
std::optional<CommentsView> comment_cards(const App& app);

// The author as shown: "(no name)" / "(tanpa nama)" for an empty one.
std::string comment_author_text(const Comment& comment);
// The YYYY-MM-DD part of the date, or none when the date is too short or cut inside a character.
std::optional<std::string> comment_day_text(const Comment& comment);
// "Comments (3)" / "Komentar (3)".
std::string comments_title(size_t count);

void show_comments_header(const std::vector<CommentCard>& cards, std::vector<Command>& commands);
// The card's inside, `width` points wide.
void show_comment_card_body(const CommentCard& card, float width, std::vector<Command>& commands);
void show_comment_cards(const std::vector<CommentCard>& cards, std::optional<uint16_t> current,
                        std::vector<Command>& commands);
void show_comments_panel(const CommentsView& view, std::vector<Command>& commands);

// The panel's window id; ImGui keeps the dragged width under it.
inline constexpr const char* kCommentsPanelId = "##quorvel-komentar";

// Draws the right side panel with the cards and takes its width off `room`.
void draw_comments_panel(PanelLayout& room, const CommentsView& view, std::vector<Command>& commands);

}  // namespace quorvel
