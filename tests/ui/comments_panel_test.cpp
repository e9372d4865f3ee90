/*
 * Checks the comments panel from its data to what it draws. The first tests call the card,
 * current-comment and text functions directly on small documents, several of them on the one that
 * commented_doc builds. The later ones draw the panel in a headless ImGui through a fixture whose
 * body rebuilds the view from the document on each frame it is shown. A test there changes the
 * document, the room's width or the shown flag, runs frames, and then reads ImGui's windows, the
 * items found by scanning, and the commands the panel appended. Positions and windows are valid
 * only after such frames.
 */
#include "test_language.h"
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "core/language.h"
#include "doc/comments.h"
#include "doc/doc_helpers.h"
#include "docx/open_docx.h"
#include "headless_imgui.h"
#include "ui/comments_panel.h"
#include "ui/imgui_driver.h"

namespace quorvel {
namespace {

using test::describe;
using test::describe_all;
using test::doc_with;
using testing::ImGuiDriver;

using quorvel::test::LanguageScope;

Comment comment(std::string author, std::string initials, std::string date, std::string text) {
    return Comment{std::move(author), std::move(initials), std::move(date), std::move(text)};
}

// Marks characters [from, to) of a paragraph with the comment id.
void anchor(Doc& doc, uint16_t id, size_t paragraph, size_t from, size_t to) {
    // A character holds one comment id, so a later call takes characters over from an earlier one.
    // The caller keeps the range within the paragraph; an empty range changes nothing.
    Paragraph& p = paragraph_mut(doc.content, paragraph);
    for (size_t i = from; i < to; ++i) p.formats[i].comment = id;
}

// Three paragraphs; comment 1 on "third", 2 on "first", 3 and 4 both from the start of "second",
// 9 on nothing any more.
Doc commented_doc() {
    Doc doc = make_doc(doc_with({"first para", "second para", "third para"}));
    doc.content.comments[1] = comment("Ana", "A", "2025-03-07T09:05:03Z", "on the third");
    doc.content.comments[2] = comment("Budi Santoso", "BS", "2024-12-31T23:59:59Z", "on the first");
    doc.content.comments[3] = comment("", "", "2025", "short date");
    doc.content.comments[4] = comment("Citra", "C", "2025-01-01T00:00:00Z", "same start, higher id");
    doc.content.comments[9] = comment("Dewi", "D", "2025-02-02T00:00:00Z", "deleted text");
    // The call order shapes the result: in paragraph 1, comment 3 ends up on characters 0 to 2 and
    // comment 4 on 3 to 5 and on 7, with the blank at 6 left free. Comment 9 gets no call, so it
    // exists only in the comments map.
    anchor(doc, 1, 2, 0, 5);
    anchor(doc, 2, 0, 6, 10);
    anchor(doc, 4, 1, 0, 6);
    anchor(doc, 3, 1, 0, 3);  // overwrites 4 on the first three characters
    anchor(doc, 4, 1, 7, 8);
    return doc;
}

TEST(CommentCards, DocumentOrderTiesByIdDeletedLast) {
    const Doc doc = commented_doc();
    const std::vector<CommentCard> cards = build_comment_cards(doc);
    ASSERT_EQ(cards.size(), 5u);
    struct Want {
        uint16_t id;
        bool anchored;
        Position first;
    };
    // Sorted by first character, not by id or date: paragraph 0 at offset 6, then paragraph 1 at
    // offsets 0 and 3, then paragraph 2. Comment 4 gives one card though it has two ranges, placed
    // at the first, and 9 comes last because it has no place in the text.
    const Want want[] = {{2, true, {0, 6}}, {3, true, {1, 0}}, {4, true, {1, 3}}, {1, true, {2, 0}}, {9, false, {}}};
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].id, want[i].id) << i;
        EXPECT_EQ(cards[i].anchored, want[i].anchored) << i;
        if (want[i].anchored) {
            EXPECT_EQ(cards[i].first_anchor, want[i].first) << i;
        }
    }
    // Each card holds a copy of its comment's four texts.
    EXPECT_EQ(cards[0].comment, doc.content.comments.at(2));
    EXPECT_EQ(cards[0].comment.initials, "BS");
    EXPECT_EQ(cards[0].comment.date, "2024-12-31T23:59:59Z");
    EXPECT_EQ(cards[4].comment.text, "deleted text");
}

// A comment with a reference and no range of its own gets a card with Go to, on the character
// before its reference.
TEST(CommentCards, PointCommentsOfAnOpenedFileAreAnchored) {
    const std::filesystem::path file = std::filesystem::path(QUORVEL_CORPUS_DIR) / "comments.docx";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << QUORVEL_CORPUS_DIR;
    std::ifstream in(file, std::ios::binary);
    auto opened = open_docx(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(opened.has_value());
    const Doc doc = make_doc(std::move(opened->content));
    const std::vector<CommentCard> cards = build_comment_cards(doc);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_TRUE(cards[0].anchored);
    EXPECT_EQ(cards[0].first_anchor, (Position{0, 0}));
    EXPECT_TRUE(cards[1].anchored);
    EXPECT_EQ(cards[1].comment.text, "Fin.");
    EXPECT_EQ(cards[1].first_anchor, (Position{0, 4}));
}

TEST(CommentCards, MarkFormatsDoNotAnchor) {
    Doc doc = make_doc(doc_with({""}));
    doc.content.comments[1] = comment("A", "A", "", "t");
    // The paragraph is empty, so its mark is the only thing that carries the id. A mark offers no
    // character to go to, and the card is listed without an anchor.
    paragraph_mut(doc.content, 0).mark_format.comment = 1;
    const auto cards = build_comment_cards(doc);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_FALSE(cards[0].anchored);
}

TEST(CurrentComment, FromTheCaretOrTheSelection) {
    // "ab cd|ef": comment 1 on "ab", 2 on "f".
    Doc doc = make_doc(doc_with({"ab cd", "ef"}));
    // Only the formats carry ids here; the comments map stays empty, so the result comes from the
    // text alone.
    anchor(doc, 1, 0, 0, 2);
    anchor(doc, 2, 1, 1, 2);
    struct Case {
        const char* name;
        Position anchor, caret;
        std::optional<uint16_t> current;
    };
    // A bare caret takes the character before it, or the first one at offset 0: at 0,2 that is
    // "b", at 0,3 the blank. A selection takes the character at its earlier end, whichever end the
    // caret is on. Positions outside the text fall back to its end: 9,1 becomes 1,2, right after
    // "f", which gives 2.
    const Case cases[] = {
        {"on the first character", {0, 0}, {0, 0}, 1},
        {"right after the word", {0, 2}, {0, 2}, 1},
        {"on the blank's far side", {0, 3}, {0, 3}, std::nullopt},
        {"offset 0 without a comment", {1, 0}, {1, 0}, std::nullopt},
        {"after the last character", {1, 2}, {1, 2}, 2},
        {"past the paragraph's end", {1, 99}, {1, 99}, 2},
        {"past the last paragraph", {9, 1}, {9, 1}, 2},
        {"selection from a commented character", {0, 1}, {0, 4}, 1},
        {"backward selection", {1, 2}, {0, 1}, 1},
        {"selection from an uncommented character", {0, 2}, {1, 2}, std::nullopt},
        {"selection from a paragraph's end", {0, 5}, {1, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        doc.anchor = c.anchor;
        doc.caret = c.caret;
        EXPECT_EQ(current_comment(doc), c.current) << c.name;
    }
}

TEST(CommentCards, PanelInputOnlyWithVisiblePanelTabAndComments) {
    App app;
    EXPECT_FALSE(comment_cards(app));
    app.tabs.push_back(make_doc(doc_with({"text"})));
    EXPECT_FALSE(comment_cards(app));  // no comment
    app.tabs.push_back(commented_doc());
    app.active = 1;
    app.tabs[1].anchor = app.tabs[1].caret = Position{1, 1};
    const auto view = comment_cards(app);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->cards.size(), 5u);
    EXPECT_EQ(view->current, 3);
    app.comments_visible = false;
    EXPECT_FALSE(comment_cards(app));
    app.comments_visible = true;
    app.active = 2;
    EXPECT_FALSE(comment_cards(app));

    // Deleting the last comment leaves no panel.
    app.active = 0;
    // A comment without any text under it is enough to bring the panel up; deleting it takes the
    // panel away again.
    app.tabs[0].content.comments[1] = comment("A", "A", "", "t");
    EXPECT_TRUE(comment_cards(app));
    delete_comment(app.tabs[0], 1);
    EXPECT_FALSE(comment_cards(app));
}

TEST(CommentTexts, AuthorDayAndTitle) {
    EXPECT_EQ(comment_author_text(comment("Ana", "", "", "")), "Ana");
    EXPECT_EQ(comment_author_text(comment("", "", "", "")), "(no name)");
    EXPECT_EQ(comment_day_text(comment("", "", "2025-03-07T09:05:03Z", "")), "2025-03-07");
    EXPECT_EQ(comment_day_text(comment("", "", "2025-03-07", "")), "2025-03-07");
    EXPECT_FALSE(comment_day_text(comment("", "", "2025-03-0", "")));
    EXPECT_FALSE(comment_day_text(comment("", "", "", "")));
    // The tenth byte falls inside a two-byte character.
    EXPECT_FALSE(comment_day_text(comment("", "", "2025-03-0\xC3\xA9", "")));
    // Seven bytes, a two-byte character and x make exactly ten, so the cut splits nothing and the
    // text comes back. The day is the first ten bytes, not checked to be a date.
    EXPECT_EQ(comment_day_text(comment("", "", "2025-03\xC3\xA9x", "")), "2025-03\xC3\xA9x");
    EXPECT_EQ(comments_title(3), "Comments (3)");
    EXPECT_EQ(comments_title(1200), "Comments (1200)");
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(comment_author_text(comment("", "", "", "")), "(tanpa nama)");
    EXPECT_EQ(comments_title(3), "Komentar (3)");
}

// ---- The panel ----

class CommentsPanelTest : public ::testing::Test {
protected:
    // The body resets room_ on each frame that shows the panel, because drawing takes the panel's
    // width off room_.max.x; without that the room would shrink from frame to frame. The cards and
    // the current comment are rebuilt as well, so a change to doc_ shows on the next frame.
    void SetUp() override {
        doc_ = commented_doc();
        driver_.set_body([this] {
            if (!shown_) return;
            room_ = PanelLayout{ImVec2(0, 30), ImVec2(room_width_, 770)};
            CommentsView view{build_comment_cards(doc_), current_comment(doc_)};
            draw_comments_panel(room_, view, commands_);
        });
    }
    static ImGuiWindow* panel() { return ImGui::FindWindowByName(kCommentsPanelId); }
    // ImGui makes up a child window's full name itself, so the area is found by its parent and its
    // flag. The panel has to have been drawn before.
    static ImGuiWindow* cards_area() {
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->ParentWindow == panel() && (w->Flags & ImGuiWindowFlags_ChildWindow)) return w;
        return nullptr;
    }
    // Every clickable item of the panel, top to bottom.
    std::vector<ImGuiDriver::Item> items() {
        // Frames run first, so that the layout has settled before positions are read. The scan
        // starts 8 in from the left, past the edge that tests drag, and moves in steps of 4, so
        // the bounds it reports can be a little smaller than an item's real ones.
        driver_.frames(3);
        const ImGuiWindow* w = panel();
        return driver_.scan(ImVec2(w->Pos.x + 8, w->Pos.y), ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), 4.0f);
    }
    // The pointer leaves the panel afterwards, so no item stays hovered when the next click comes.
    void click(ImVec2 at) {
        driver_.click(at);
        driver_.move(ImVec2(-1000, -1000));
    }

    Doc doc_;
    bool shown_ = true;
    float room_width_ = 1200.0f;
    PanelLayout room_;
    ImGuiDriver driver_;
    // Appended to by the panel and never carried out here, so a click on a delete button leaves
    // doc_ and the cards as they were.
    std::vector<Command> commands_;
};

TEST_F(CommentsPanelTest, RightSideOfTheRoomAtItsDefaultWidth) {
    driver_.frames(2);
    const ImGuiWindow* w = panel();
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Pos.x, 1200.0f - 260.0f);
    EXPECT_FLOAT_EQ(w->Pos.y, 30.0f);
    EXPECT_FLOAT_EQ(w->Size.x, 260.0f);
    EXPECT_FLOAT_EQ(w->Size.y, 740.0f);
    // The central area gets what is left of the room.
    EXPECT_FLOAT_EQ(room_.max.x, 940.0f);
    EXPECT_FLOAT_EQ(room_.min.x, 0.0f);
    EXPECT_TRUE(commands_.empty());
    // The cards fill the rest of the panel below the header.
    const ImGuiWindow* area = cards_area();
    ASSERT_NE(area, nullptr);
    EXPECT_NEAR(area->Pos.y + area->Size.y, 770.0f - 8.0f, 1.0f);
}

TEST_F(CommentsPanelTest, CardsButtonsAndClicksAppendCommands) {
    // The caret in "second" makes comment 3 current.
    doc_.anchor = doc_.caret = Position{1, 1};
    const auto found = items();
    const ImGuiWindow* area = cards_area();
    ASSERT_NE(area, nullptr);
    // Find the ids as the panel makes them: PushID(card id) inside the cards' area.
    auto id_in_card = [&](uint16_t card_id, const char* what) {
        // PushID(int) hashes the bytes of an int, so the 16-bit id is widened first; hashing its
        // own two bytes would give another id.
        const int key = card_id;
        const ImGuiID seed = ImHashData(&key, sizeof(key), area->IDStack.back());
        // ImGui restarts the hash at ###, so "###tuju" gives the same id as a label with visible
        // text before it, in either language.
        return ImHashStr(what, 0, seed);
    };
    auto find = [&](ImGuiID id) -> const ImGuiDriver::Item* {
        for (const auto& it : found)
            if (it.id == id) return &it;
        return nullptr;
    };
    // This button sits in the panel's own window, so its id comes from there and not from the
    // cards' area.
    const ImGuiID hide = panel()->GetID("###sembunyikan-komentar");
    ASSERT_NE(find(hide), nullptr);
    for (uint16_t id : {2, 3, 4, 1}) {
        EXPECT_NE(find(id_in_card(id, "###tuju")), nullptr) << id;
        EXPECT_NE(find(id_in_card(id, "###hapus")), nullptr) << id;
        EXPECT_NE(find(id_in_card(id, "kartu")), nullptr) << id;
    }
    EXPECT_EQ(find(id_in_card(9, "###tuju")), nullptr);
    EXPECT_NE(find(id_in_card(9, "###hapus")), nullptr);
    // Cards stand in document order, top to bottom, each card's buttons inside it.
    float last_top = 0.0f;
    for (uint16_t id : {2, 3, 4, 1, 9}) {
        const ImGuiDriver::Item* c = find(id_in_card(id, "kartu"));
        const ImGuiDriver::Item* d = find(id_in_card(id, "###hapus"));
        ASSERT_NE(c, nullptr);
        EXPECT_GT(c->min.y, last_top) << id;
        last_top = c->min.y;
        EXPECT_GT(d->min.y, c->min.y) << id;
        EXPECT_LT(d->max.y, c->max.y + 8.0f) << id;  // the card's own item wraps its buttons' row
    }

    // The positions come from the one scan above, which works because the clicks change no
    // document and so move no card.
    click(find(hide)->centre());
    click(find(id_in_card(4, "###tuju"))->centre());
    click(find(id_in_card(1, "###hapus"))->centre());
    // The card's own area, left of its buttons' row: the author line.
    const ImGuiDriver::Item* card2 = find(id_in_card(2, "kartu"));
    click(ImVec2(card2->min.x + 4, card2->min.y + 4));
    // A card whose text is gone does nothing on a click.
    const ImGuiDriver::Item* card9 = find(id_in_card(9, "kartu"));
    ASSERT_NE(card9, nullptr);
    click(ImVec2(card9->min.x + 4, card9->min.y + 4));
    click(find(id_in_card(9, "###hapus"))->centre());
    // Six clicks, five commands: the one on card 9's own area adds none. describe tells the kind
    // of a command and not its id, so the ids are checked one by one below.
    EXPECT_EQ(describe_all(commands_),
              (std::vector<std::string>{describe(cmd::ToggleCommentsPanel{}), describe(cmd::SelectComment{}),
                                        describe(cmd::DeleteComment{}), describe(cmd::SelectComment{}),
                                        describe(cmd::DeleteComment{})}));
    ASSERT_EQ(commands_.size(), 5u);
    EXPECT_EQ(std::get<cmd::SelectComment>(commands_[1]).id, 4);
    EXPECT_EQ(std::get<cmd::DeleteComment>(commands_[2]).id, 1);
    EXPECT_EQ(std::get<cmd::SelectComment>(commands_[3]).id, 2);
    EXPECT_EQ(std::get<cmd::DeleteComment>(commands_[4]).id, 9);
}

// Whether the cards' draw list holds a filled shape of that colour.
bool draws_colour(const ImGuiWindow* window, uint32_t rgb) {
    const ImU32 wanted = rgb32(rgb);
    for (const ImDrawVert& v : window->DrawList->VtxBuffer)
        if (v.col == wanted) return true;
    return false;
}

TEST_F(CommentsPanelTest, CurrentCardHighlighted) {
    doc_.anchor = doc_.caret = Position{2, 5};  // right after "third"
    driver_.frames(2);
    ASSERT_NE(cards_area(), nullptr);
    EXPECT_TRUE(draws_colour(cards_area(), 0xFFF4D6));
    EXPECT_TRUE(draws_colour(cards_area(), 0xE0B040));
    doc_.anchor = doc_.caret = Position{2, 7};
    driver_.frames(2);
    EXPECT_FALSE(draws_colour(cards_area(), 0xFFF4D6));
    EXPECT_TRUE(draws_colour(cards_area(), 0xFFFFFF));
}

TEST_F(CommentsPanelTest, DraggedWidthKeptWhileHiddenAndNeverBelowMinimum) {
    driver_.frames(2);
    const float edge = panel()->Pos.x + 2.0f;
    // Grabbed 2 in from its edge and moved by 100, the panel grows from 260 to 360, and the room
    // ends at 840.
    driver_.drag(ImVec2(edge, 400), ImVec2(edge - 100, 400));
    driver_.frames(2);
    EXPECT_NEAR(panel()->Size.x, 360.0f, 1.0f);
    EXPECT_NEAR(room_.max.x, 840.0f, 1.0f);

    shown_ = false;
    driver_.frames(3);
    shown_ = true;
    driver_.frames(2);
    EXPECT_NEAR(panel()->Size.x, 360.0f, 1.0f);

    const float now_edge = panel()->Pos.x + 2.0f;
    driver_.drag(ImVec2(now_edge, 400), ImVec2(1190, 400));
    driver_.frames(2);
    EXPECT_FLOAT_EQ(panel()->Size.x, 96.0f);
    EXPECT_TRUE(commands_.empty());
}

// The page keeps 200 of the room: a drag stops there, and a width dragged in a wider window is
// narrowed while the window is small and comes back when it grows.
TEST_F(CommentsPanelTest, TheWidthStaysWithinWhatThePageLeaves) {
    // A negative room_width stands for hiding the panel and showing it again, with the room left
    // as it was.
    struct Step {
        const char* name;
        float room_width;
        std::optional<float> drag_to;  // the edge dragged to this x
        float width;                   // the panel's width afterwards
    };
    // The steps run in order, each on the width the one before left. At 760 the limit is 760 - 200
    // = 560. At 1200 it is 1000, so the drag to 300 counts in full: the edge lands at 298 and the
    // width is 902. That width is remembered through the narrow steps, where 560 is only what is
    // shown. At 250 the page's 200 would leave 50, and the minimum of 96 wins.
    const std::vector<Step> steps = {
        {"a narrow window, the edge dragged to its left end", 760.0f, 0.0f, 560.0f},
        {"dragged past the window's left edge", 760.0f, -300.0f, 560.0f},
        {"the window grows: the width dragged is what it was clamped to", 1200.0f, std::nullopt, 560.0f},
        {"dragged wider in the wide window (grabbed 2 in from its edge)", 1200.0f, 300.0f, 902.0f},
        {"the window narrows", 760.0f, std::nullopt, 560.0f},
        {"hidden and shown again", -1.0f, std::nullopt, 560.0f},
        {"the window grows again", 1200.0f, std::nullopt, 902.0f},
        {"so narrow that only the minimum is left", 250.0f, std::nullopt, 96.0f},
    };
    driver_.frames(2);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.room_width < 0) {
            shown_ = false;
            driver_.frames(3);
            shown_ = true;
        } else {
            room_width_ = step.room_width;
        }
        driver_.frames(2);
        if (step.drag_to) {
            driver_.drag(ImVec2(panel()->Pos.x + 2.0f, 400), ImVec2(*step.drag_to, 400));
            driver_.frames(2);
        }
        EXPECT_NEAR(panel()->Size.x, step.width, 1.0f);
        EXPECT_NEAR(panel()->Pos.x + panel()->Size.x, room_width_, 1.0f) << "the panel stands at the right";
        EXPECT_NEAR(room_.max.x, std::max(0.0f, room_width_ - step.width), 1.0f);
    }
}

// At its narrowest the panel keeps its close button and every card's buttons whole and inside.
TEST_F(CommentsPanelTest, AtTheMinimumWidthNothingIsPushedOut) {
    for (const Language language : {Language::English, Language::Indonesian}) {
        LanguageScope scope(language);
        driver_.frames(2);
        const float edge = panel()->Pos.x + 2.0f;
        driver_.drag(ImVec2(edge, 400), ImVec2(1190, 400));
        driver_.frames(2);
        ASSERT_FLOAT_EQ(panel()->Size.x, 96.0f);
        const auto found = items();
        const ImGuiWindow* area = cards_area();
        ASSERT_NE(area, nullptr);
        auto find = [&](ImGuiID id) -> const ImGuiDriver::Item* {
            for (const auto& it : found)
                if (it.id == id) return &it;
            return nullptr;
        };
        auto id_in_card = [&](uint16_t card_id, const char* what) {
            const int key = card_id;
            return ImHashStr(what, 0, ImHashData(&key, sizeof(key), area->IDStack.back()));
        };
        const float fp = ImGui::GetStyle().FramePadding.x;
        // The true argument leaves out everything from ## on, so only the visible part of the
        // label is measured.
        auto button_width = [&](const char* label) { return ImGui::CalcTextSize(label, nullptr, true).x + 2 * fp; };
        // The scan steps 4 points, so a whole button is found at least its width less 4 wide.
        auto whole_inside = [&](const ImGuiDriver::Item* item, float width, float left, float right) {
            // ASSERT_NE returns from this lambda alone, so a missing item is reported without
            // ending the test.
            ASSERT_NE(item, nullptr);
            EXPECT_GE(item->max.x - item->min.x, width - 4.0f - 0.5f);
            EXPECT_GE(item->min.x, left);
            EXPECT_LE(item->max.x, right);
        };
        const float panel_left = panel()->Pos.x, panel_right = panel()->Pos.x + panel()->Size.x;
        {
            SCOPED_TRACE("close button");
            const ImGuiID hide = panel()->GetID("###sembunyikan-komentar");
            const ImGuiDriver::Item* coarse = find(hide);
            ASSERT_NE(coarse, nullptr);
            // Point by point along its row.
            const float y = coarse->centre().y;
            const auto row = driver_.scan(ImVec2(panel_left - 20, y), ImVec2(panel_right + 20, y + 1), 1.0f);
            const ImGuiDriver::Item* fine = nullptr;
            for (const auto& it : row)
                if (it.id == hide) fine = &it;
            ASSERT_NE(fine, nullptr);
            // Points 1 apart span one less than their count, hence the + 1 on the left; the 1
            // taken off on the right is slack.
            EXPECT_GE(fine->max.x - fine->min.x + 1.0f, button_width("\u2716") - 1.0f);
            EXPECT_LE(fine->max.x, panel_right - 8.0f);
        }
        for (uint16_t id : {2, 3, 4, 1}) {
            SCOPED_TRACE(id);
            whole_inside(find(id_in_card(id, "###tuju")), button_width(tr("Go to###tuju", "Tuju###tuju")), panel_left,
                         panel_right);
            whole_inside(find(id_in_card(id, "###hapus")), button_width(tr("Delete###hapus", "Hapus###hapus")),
                         panel_left, panel_right);
        }
        // Back to a wide panel (1200 - 898 = 302), so the next language has to reach the minimum
        // by its own drag.
        driver_.drag(ImVec2(panel()->Pos.x + 2.0f, 400), ImVec2(900, 400));
    }
}

}  // namespace
}  // namespace quorvel
