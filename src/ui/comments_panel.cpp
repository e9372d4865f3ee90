/*
 * Turns the active document's comments into sorted cards and draws them in a side panel with
 * ImGui. comment_cards builds the frame's view, or none when there is nothing to show;
 * draw_comments_panel opens the side panel around a fixed header and a scrolling card list, both
 * drawn from that view. The cards hold copies and the drawing functions never see the document, so
 * a click only appends a command to the caller's vector.
 */
#include "ui/comments_panel.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/language.h"
#include "core/utf8.h"
#include "ui/side_panel.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr float kCardMargin = 8.0f;
constexpr float kCardRounding = 4.0f;
constexpr float kCardGap = 6.0f;
constexpr float kHeaderGap = 4.0f;
constexpr float kSmallText = 11.0f;
// The card and panel colours pass through rgb32 before they reach ImGui's draw list.
constexpr uint32_t kCardFill = 0xFFFFFF;
constexpr uint32_t kCardOutline = 0xD0D7DE;
constexpr uint32_t kCurrentFill = 0xFFF4D6;
constexpr uint32_t kCurrentOutline = 0xE0B040;
constexpr uint32_t kPanelFill = 0xF4F6F8;
// Only measured, to reserve the close button's width; the button's label repeats the same
// character in front of its id, so the two must change together.
constexpr const char* kCloseGlyph = "\u2716";

void strong_text(std::string_view text) { text_colored(kStrongText, text); }

// The body's width inside a card of the given outer width.
float card_inner_width(float outer) { return std::max(1.0f, outer - 2.0f * kCardMargin); }

}  // namespace

std::vector<CommentCard> build_comment_cards(const Doc& doc) {
    // One pass over the characters finds every comment's first one.
    std::map<uint16_t, Position> first;
    const DocContent& content = doc.content;
    // The scan ends after the paragraph that brings the number of ids found up to the number of
    // comments, and a document without comments is not scanned at all.
    for (size_t p = 0; p < content.size() && first.size() < content.comments.size(); ++p) {
        const std::vector<CharFormat>& formats = content.para(p).formats;
        for (size_t i = 0; i < formats.size(); ++i) {
            // try_emplace leaves an existing entry alone, so the earliest character of each id
            // wins.
            if (formats[i].comment) first.try_emplace(*formats[i].comment, Position{p, i});
        }
    }

    std::vector<CommentCard> cards;
    cards.reserve(content.comments.size());
    for (const auto& [id, comment] : content.comments) {
        CommentCard card{clone_comment(comment), id, false, Position{}};
        if (auto it = first.find(id); it != first.end()) {
            card.anchored = true;
            card.first_anchor = it->second;
        }
        cards.push_back(std::move(card));
    }
    // A card whose text is gone stands after every paragraph.
    const auto key = [&](const CommentCard& c) {
        // The index one past the last paragraph: with 3 paragraphs real anchors use 0 to 2 and a
        // card without text gets 3, so it sorts last.
        const Position at = c.anchored ? c.first_anchor : Position{content.size(), 0};
        // The id makes every key distinct, which settles the order of comments that share a
        // position; std::sort alone would not keep it stable.
        return std::tuple(at.paragraph, at.offset, c.id);
    };
    std::sort(cards.begin(), cards.end(), [&](const CommentCard& a, const CommentCard& b) { return key(a) < key(b); });
    return cards;
}

std::optional<uint16_t> current_comment(const Doc& doc) {
    const DocContent& content = doc.content;
    if (content.size() == 0) return std::nullopt;
    Position start = doc.selection_start();
    // Clamped in case the position lies past the end; the subtraction cannot wrap because an empty
    // document has returned already.
    start.paragraph = std::min<uint64_t>(start.paragraph, content.size() - 1);
    const std::vector<CharFormat>& formats = content.para(start.paragraph).formats;
    // An offset equal to formats.size() is valid and means the paragraph's end, so each lookup
    // below checks it before indexing.
    start.offset = std::min<uint64_t>(start.offset, formats.size());

    if (!doc.has_selection()) {
        // The character after the caret goes first: with comment 1 on characters 0 to 4 and
        // comment 2 from 5 on, a caret at offset 5 gives 2. If character 5 had no comment,
        // character 4 would decide and give 1.
        if (start.offset < formats.size() && formats[start.offset].comment) return formats[start.offset].comment;
        // Just after the last character of a commented stretch still counts as on it.
        if (start.offset > 0) return formats[start.offset - 1].comment;
        return std::nullopt;
    }
    // A selection starting just after a commented stretch does not count as on it, unlike a bare
    // caret there.
    if (start.offset < formats.size()) return formats[start.offset].comment;
    return std::nullopt;
}

std::optional<CommentsView> comment_cards(const App& app) {
    if (!app.comments_visible) return std::nullopt;
    const Doc* doc = app.active_doc();
    if (doc == nullptr) return std::nullopt;
    CommentsView view{build_comment_cards(*doc), current_comment(*doc)};
    if (view.cards.empty()) return std::nullopt;
    return view;
}

std::string comment_author_text(const Comment& comment) {
    if (comment.author.empty()) return tr("(no name)", "(tanpa nama)");
    return comment.author;
}

std::optional<std::string> comment_day_text(const Comment& comment) {
    // Sizes are in bytes, so the cut at 10 can split a character: nine ASCII bytes followed by a
    // two-byte letter would leave half of it, which the UTF-8 check turns into no day.
    if (comment.date.size() < 10) return std::nullopt;
    std::string day = comment.date.substr(0, 10);
    if (!is_valid_utf8(day)) return std::nullopt;
    return day;
}

std::string comments_title(size_t count) {
    // The pattern is chosen by language at run time, so fmt cannot check it while compiling; every
    // translation must keep a placeholder that fits the count.
    return fmt::format(fmt::runtime(tr("Comments ({})", "Komentar ({})")), count);
}

void show_comments_header(const std::vector<CommentCard>& cards, std::vector<Command>& commands) {
    // The close button first, from the right end; the title gets what is left, cut with "…".
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button_width = ImGui::CalcTextSize(kCloseGlyph).x + style.FramePadding.x * 2.0f;
    const float row_left = ImGui::GetCursorPosX();
    // In a very narrow panel the button stays at the row's start instead of moving left of it.
    const float button_x = std::max(row_left, ImGui::GetContentRegionMax().x - button_width);
    // With the row starting at 8, the button at 236 and a spacing of 8, the title may be 220 wide.
    const std::string title = fit_text(comments_title(cards.size()), button_x - style.ItemSpacing.x - row_left);
    ImGui::AlignTextToFramePadding();
    strong_text(title);
    ImGui::SameLine();
    ImGui::SetCursorPosX(button_x);
    if (ImGui::Button("\u2716###sembunyikan-komentar")) commands.push_back(cmd::ToggleCommentsPanel{});
    hover_tooltip(tr("Hide the panel (View menu)", "Sembunyikan panel (menu Tampilan)"));
}

void show_comment_card_body(const CommentCard& card, float width, std::vector<Command>& commands) {
    const float left = ImGui::GetCursorPosX();
    // Item rectangles come in screen coordinates while the wrap position is local to the window,
    // so the right edge is kept in both forms.
    const float right_screen = ImGui::GetCursorScreenPos().x + width;
    ImGui::PushTextWrapPos(left + width);

    // Author, then the day when it fits beside the name, else on the next line.
    strong_text(comment_author_text(card.comment));
    if (const auto day = comment_day_text(card.comment)) {
        // The small font must be active before the day is measured, or the fit test would use the
        // wrong width.
        FontScope font(kSmallText);
        const float day_width = ImGui::CalcTextSize(day->c_str()).x;
        // A name ending at 150, a spacing of 8 and a day 60 wide reach 218, so the day stays on
        // the line if the right edge is at 218 or beyond.
        if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + day_width <= right_screen) ImGui::SameLine();
        text_colored(kMutedText, *day);
    }

    // Passed as a range and unformatted, so a percent sign in the comment is shown as typed; the
    // wrap position pushed above still applies.
    ImGui::TextUnformatted(card.comment.text.data(), card.comment.text.data() + card.comment.text.size());
    if (!card.anchored) {
        text_sized(kSmallText, kMutedText,
                   tr("The text it was on has been deleted; it is not saved.",
                      "Teks yang dikomentari sudah dihapus; komentar ini tidak ikut tersimpan."));
    }
    ImGui::PopTextWrapPos();

    // The buttons stay whole: Delete goes under Go to when the card is too narrow for both.
    const char* delete_label = tr("Delete###hapus", "Hapus###hapus");
    // Without an anchor there is nowhere to go, so such a card offers only Delete.
    if (card.anchored) {
        if (ImGui::Button(tr("Go to###tuju", "Tuju###tuju"))) commands.push_back(cmd::SelectComment{card.id});
        // The last argument of CalcTextSize leaves out the part from "##" on, so only the visible
        // label is measured.
        const float delete_width =
            ImGui::CalcTextSize(delete_label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
        if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + delete_width <= right_screen)
            ImGui::SameLine();
    }
    if (ImGui::Button(delete_label)) commands.push_back(cmd::DeleteComment{card.id});
}

void show_comment_cards(const std::vector<CommentCard>& cards, std::optional<uint16_t> current,
                        std::vector<Command>& commands) {
    for (const CommentCard& card : cards) {
        // Every card uses the same widget labels; the comment's id keeps them apart and lets their
        // state follow the comment when the order changes.
        ImGui::PushID(static_cast<int>(card.id));
        const bool is_current = current && *current == card.id;
        const ImVec2 top = ImGui::GetCursorScreenPos();
        const float outer = std::max(1.0f, ImGui::GetContentRegionAvail().x);

        // The body first, on top; the frame goes under it once its height is known.
        ImDrawList* list = ImGui::GetWindowDrawList();
        // Channel 0 is painted below channel 1, whatever the order of drawing. The list must be
        // merged again before the next card splits it, and the body must not split it itself.
        list->ChannelsSplit(2);
        list->ChannelsSetCurrent(1);
        ImGui::SetCursorScreenPos(ImVec2(top.x + kCardMargin, top.y + kCardMargin));
        ImGui::BeginGroup();
        show_comment_card_body(card, card_inner_width(outer), commands);
        ImGui::EndGroup();
        // The height comes from the group just closed: a card at y 100 has its body from 108, and
        // a body 60 high ends at 168, which puts the frame's bottom at 176 and the next card at
        // 182.
        const ImRect frame(top, ImVec2(top.x + outer, ImGui::GetItemRectMax().y + kCardMargin));
        list->ChannelsSetCurrent(0);
        list->AddRectFilled(frame.Min, frame.Max, rgb32(is_current ? kCurrentFill : kCardFill), kCardRounding);
        list->AddRect(frame.Min, frame.Max, rgb32(is_current ? kCurrentOutline : kCardOutline), kCardRounding, 0, 1.0f);
        list->ChannelsMerge();

        // The whole card reacts to clicks; its buttons came first and keep their own.
        ImGui::SetCursorScreenPos(top);
        // Registers the whole frame as one item, so that ButtonBehavior has a rectangle to test
        // and the list's scroll range covers the lower margin too.
        ImGui::ItemSize(frame.GetSize());
        const ImGuiID id = ImGui::GetID("kartu");
        ImGui::ItemAdd(frame, id);
        bool hovered = false, held = false;
        if (ImGui::ButtonBehavior(frame, id, &hovered, &held) && card.anchored)
            commands.push_back(cmd::SelectComment{card.id});
        // Placing the cursor by hand makes the gap kCardGap instead of the style's item spacing.
        ImGui::SetCursorScreenPos(ImVec2(top.x, frame.Max.y + kCardGap));
        ImGui::PopID();
    }
}

void show_comments_panel(const CommentsView& view, std::vector<Command>& commands) {
    const float row_top = ImGui::GetCursorPosY();
    show_comments_header(view.cards, commands);
    // Measured from the saved row top, so the list starts at the same height whatever cursor the
    // header leaves behind.
    ImGui::SetCursorPosY(row_top + ImGui::GetFrameHeight() + kHeaderGap);
    // A zero size takes all the room left, so only the cards scroll and the header stays in place.
    // ImGui wants EndChild even when BeginChild returns false.
    if (ImGui::BeginChild("##kartu-komentar", ImVec2(0.0f, 0.0f), false)) {
        show_comment_cards(view.cards, view.current, commands);
    }
    ImGui::EndChild();
}

void draw_comments_panel(PanelLayout& room, const CommentsView& view, std::vector<Command>& commands) {
    PanelFrame frame;
    frame.margin_left = frame.margin_right = frame.margin_top = frame.margin_bottom = kCardMargin;
    frame.fill = kPanelFill;
    frame.stroke_width = 1.0f;
    frame.stroke = kCardOutline;
    begin_side_panel(room, kCommentsPanelId, frame, SidePanelWidth{260.0f, 96.0f});
    show_comments_panel(view, commands);
    end_side_panel(room);
}

}  // namespace quorvel
