/*
 * Checks the text and the click behaviour of two ImGui panels, the row of document tabs and the
 * strip of warnings under it, without a real window. Most interface tests pass a body to
 * HeadlessImGui, which runs it once per frame; the body lays out the room, lets a panel take its
 * share from the top and keeps what the panel reported. The panels read the App but leave its tabs
 * and active index as they are, so the checks look at collected commands and requests. Frames must
 * run before a click or a text measurement, since both rely on state that ImGui builds while
 * drawing.
 */
#include "test_language.h"
#include <gtest/gtest.h>

#include "doc/doc_helpers.h"
#include "docx/other_writers_fixtures.h"
#include "headless_imgui.h"
#include "ui/tab_strip.h"

namespace quorvel {
namespace {

using test::describe;
using test::describe_all;

using quorvel::test::LanguageScope;

// A tab counts as modified when content.revision differs from saved_revision, so the test moves
// the two numbers apart and together again instead of editing or saving anything.
TEST(TabStrip, TitleMarkAndTooltip) {
    App app;
    add_tab(app, test::doc_with({"x"}), std::nullopt, "Report", false, {});
    // The byte fe can never occur in UTF-8. The tooltip is expected to show U+FFFD in its place,
    // while the stored path keeps the raw byte.
    add_tab(app, test::doc_with({"x"}), std::string("/home/ana/bad\xfe.docx"), "bad.docx", false, {});
    // Taken after both tabs are in place, so that no later growth of the container can move the
    // element it refers to.
    Doc& untitled = app.tabs[0];
    EXPECT_EQ(tab_title_text(untitled), "Report");
    EXPECT_EQ(tab_tooltip_text(untitled), "Not saved yet");
    {
        LanguageScope id(Language::Indonesian);
        EXPECT_EQ(tab_tooltip_text(untitled), "Belum disimpan");
    }
    // A fresh generation differs from the saved one, which is what brings the bullet into the
    // title.
    untitled.content.revision = next_generation();
    EXPECT_EQ(tab_title_text(untitled), "Report \u2022");
    untitled.saved_revision = untitled.content.revision;  // as after a save
    EXPECT_EQ(tab_title_text(untitled), "Report");
    EXPECT_EQ(tab_tooltip_text(app.tabs[1]), "/home/ana/bad\uFFFD.docx");
}

class TabStripClicks : public ::testing::Test {
protected:
    void SetUp() override {
        // add_tab makes the newest tab the active one, so active has to be set back to 0 after
        // both calls.
        add_tab(app, test::doc_with({"a"}), std::nullopt, "First", false, {});
        // The title holds ImGui's id separator and a printf placeholder. Were it used as a plain
        // label or as a format string, the text after the separator would vanish or the
        // placeholder would be expanded.
        add_tab(app, test::doc_with({"b"}), std::nullopt, "Second##x%s", false, {});
        app.active = 0;
    }
    // Returns the function to run in each frame. It captures the fixture, so commands and close
    // requests pile up over all frames of a test; a command reported twice for one click would
    // show up as a second entry.
    auto body() {
        return [this] {
            PanelLayout room = frame_layout();
            TabStripOutput out = show_tab_strip_panel(room, app.tabs, app.active);
            for (Command& c : out.commands) taken.push_back(std::move(c));
            if (out.close_request) close_requests.push_back(*out.close_request);
            // The panel moves room.min.y down by the height it used, so this is the lower edge of
            // the strip. Each frame overwrites it.
            bottom = room.min.y;
        };
    }
    // Where the parts of tab i stand: frames from x = 4 with 2 between, titles 8 inside, 3 down.
    float tab_x(size_t i) const {
        float x = 4;
        for (size_t k = 0; k < i; ++k) x += tab_width(k) + 2;
        return x;
    }
    // The width is 8 of padding on both sides, the title, a gap of 2 and the close mark. A title
    // 40 wide with a mark 10 wide gives 16 + 40 + 2 + 10 = 68, and the next tab then starts at 4 +
    // 68 + 2 = 74. Passing false measures the text after a double hash as well. A frame must have
    // run first, or there is no font to measure with.
    float tab_width(size_t i) const {
        return 16 + ImGui::CalcTextSize(tab_title_text(app.tabs[i]).c_str(), nullptr, false).x + 2 +
               ImGui::CalcTextSize("\u2716").x;
    }
    ImVec2 title_point(size_t i) const { return ImVec2(tab_x(i) + 10, 3 + 3 + 5); }
    // Steps back over the right padding and 3 more, into the close mark. For a first tab 68 wide,
    // the mark spans 54 to 64 and the point lies at 61.
    ImVec2 close_point(size_t i) const { return ImVec2(tab_x(i) + tab_width(i) - 8 - 3, 3 + 3 + 5); }

    test::HeadlessImGui imgui;
    App app;
    std::vector<Command> taken;
    std::vector<size_t> close_requests;
    float bottom = 0;
};

TEST_F(TabStripClicks, ATitleClickActivatesItsTab) {
    imgui.frame(body());
    // ImGui looks for the hovered window among the rectangles of the frame before, so the strip
    // must have been drawn before a click can reach it.
    imgui.frame(body());
    EXPECT_GT(bottom, 10.0f);
    imgui.click(title_point(1), body());
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::ActivateTab{1})}));
    EXPECT_TRUE(close_requests.empty());
    EXPECT_EQ(app.active, 0u);  // the strip only reports
}

TEST_F(TabStripClicks, TheCloseButtonOfAnInactiveTabOnlyRequestsTheClose) {
    imgui.frame(body());
    imgui.frame(body());
    imgui.click(close_point(1), body());
    EXPECT_EQ(close_requests, (std::vector<size_t>{1}));
    // The close mark lies inside the tab's frame, yet pressing it must not activate the tab as
    // well.
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(app.active, 0u);
    // Nothing here carries out the first request, so both tabs still exist and index 0 still means
    // the first one.
    imgui.click(close_point(0), body());
    EXPECT_EQ(close_requests, (std::vector<size_t>{1, 0}));
}

TEST_F(TabStripClicks, AClickBesideTheTitleDoesNothing) {
    imgui.frame(body());
    imgui.frame(body());
    // The point is at x = 7, between the frame's edge at 4 and the title's start at 12.
    imgui.click(ImVec2(tab_x(0) + 3, 8), body());  // inside the frame's left margin
    EXPECT_TRUE(taken.empty());
    EXPECT_TRUE(close_requests.empty());
}

TEST_F(TabStripClicks, ANarrowWindowWrapsTheTabsOntoAFurtherRow) {
    imgui.frame(body());  // the font is known from the first frame on
    // Leaves room for the first tab and about half of the second. With widths 68 and 80 the window
    // is 116 wide, but the second tab would end at 4 + 68 + 2 + 80 = 154, so it has to wrap.
    ImGui::GetIO().DisplaySize = ImVec2(tab_width(0) + tab_width(1) / 2 + 8, 600);
    imgui.frame(body());
    imgui.frame(body());
    const float row_height = ImGui::GetTextLineHeight() + 6 + 2;
    // The gap of 2 is part of row_height, and the last row has none below it, hence the
    // subtraction. With a text line of 13 the row takes 21 and the strip ends at 3 + 42 - 2 = 43.
    EXPECT_NEAR(bottom, 3 + 2 * row_height - 2, 0.5f);  // two rows of tabs, 2 apart
    // tab_x assumes a single row, so the point is written out: x is the first tab's 4 + 10, and y
    // lies one row lower than in title_point.
    imgui.click(ImVec2(14, 3 + row_height + 3 + 5), body());  // the second row's first title
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::ActivateTab{1})}));
}

// Tabs side by side make one row as high as a single tab's; a modified title's mark does not change it.
TEST_F(TabStripClicks, TabsInOneRowKeepTheHeightOfASingleTab) {
    imgui.frame(body());
    const float row_height = ImGui::GetTextLineHeight() + 6;
    struct Case {
        size_t tabs;
        bool modified;
    };
    // The tabs carry over from case to case, so the loop grows or shrinks the list to the wanted
    // count; the fixture starts with two.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{2, true}}) {
        while (app.tabs.size() > c.tabs) app.tabs.pop_back();
        while (app.tabs.size() < c.tabs) add_tab(app, test::doc_with({"c"}), std::nullopt, "Third", false, {});
        // Sets every tab anew, which also clears a mark left by an earlier case.
        for (Doc& doc : app.tabs) doc.content.revision = c.modified ? next_generation() : doc.saved_revision;
        imgui.frame(body());
        imgui.frame(body());
        EXPECT_NEAR(bottom, 3 + row_height, 0.5f) << c.tabs << " tabs" << (c.modified ? ", modified" : "");
    }
}

TEST(WarningsStrip, LabelsInTheDocumentsOrderAndTheNestedTablesNote) {
    App app;
    // The numbers are given as 1, 0 and the labels come out in that same order, not sorted. Number
    // 0 is the one that has_nested_tables_warning looks for.
    add_tab(app, test::doc_with({"x"}), "/a.docx", "a.docx", false, {1, 0});
    const Doc& doc = app.tabs[0];
    EXPECT_TRUE(warnings_strip_shown(app));
    EXPECT_EQ(warnings_strip_labels(doc), (std::vector<std::string>{"footnote markers", "tables inside tables"}));
    EXPECT_TRUE(has_nested_tables_warning(doc));
    EXPECT_EQ(warnings_sentence(warnings_strip_labels(doc)),
              "This document contains footnote markers, tables inside tables that Quorvel does not keep yet: saving "
              "over this file would lose them — use Save as to keep the original.");

    // The same document now yields Indonesian words, so labels are made at each call and not
    // stored when the tab is added.
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(warnings_sentence(warnings_strip_labels(doc)),
              "Dokumen ini berisi penanda catatan kaki, tabel di dalam tabel yang belum bisa dipertahankan Quorvel: "
              "menyimpan ke berkas ini akan menghilangkannya — pakai Simpan sebagai untuk menjaga aslinya.");
    EXPECT_EQ(warnings_strip_labels(app.tabs[0])[0], "penanda catatan kaki");
}

TEST(WarningsStrip, NamesTheLinkAndTheSuperscriptOfAnOpenedFile) {
    const std::string body = "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:hyperlink r:id=\"rId9\"><w:r>"
                             "<w:t>the site</w:t></w:r></w:hyperlink></w:p><w:p><w:r><w:t>Area in m</w:t></w:r><w:r>"
                             "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>2</w:t></w:r></w:p>";
    // The warnings come from reading a real package here, so this ties the reader's numbers to the
    // labels. The link stands before the superscript in the body and in the sentence.
    const OpenedDocx opened =
        test::open_package(test::package(body, {{"rId9", "hyperlink", "https://example.org/", true}}));
    App app;
    add_tab(app, opened.content, "/m.docx", "m.docx", false, opened.warnings);
    EXPECT_TRUE(warnings_strip_shown(app));
    EXPECT_FALSE(has_nested_tables_warning(app.tabs[0]));
    EXPECT_EQ(warnings_sentence(warnings_strip_labels(app.tabs[0])),
              "This document contains links, raised and lowered text that Quorvel does not keep yet: saving over this "
              "file would lose them — use Save as to keep the original.");
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(warnings_strip_labels(app.tabs[0]), (std::vector<std::string>{"tautan", "teks naik dan turun"}));
}

TEST(WarningsStrip, ShownOnlyForTheActiveTabsUndismissedWarnings) {
    App app;
    EXPECT_FALSE(warnings_strip_shown(app));
    add_tab(app, test::doc_with({"x"}), "/a.docx", "a.docx", false, {2});
    add_tab(app, test::doc_with({"x"}), "/b.docx", "b.docx", false, {});
    EXPECT_FALSE(warnings_strip_shown(app));  // the active tab has none
    EXPECT_FALSE(has_nested_tables_warning(app.tabs[0]));
    app.active = 0;
    EXPECT_TRUE(warnings_strip_shown(app));
    // The warnings stay on the document; the flag alone hides the strip.
    app.tabs[0].warnings_dismissed = true;
    EXPECT_FALSE(warnings_strip_shown(app));
}

TEST(WarningsStrip, UnderstoodDismissesTheTab) {
    test::HeadlessImGui imgui;
    App app;
    add_tab(app, test::doc_with({"x"}), "/a.docx", "a.docx", false, {0});
    auto body = [&] {
        PanelLayout room = frame_layout();
        // Drawing depends on the same test that the application state answers, so the strip is
        // gone from the frame after the dismissal.
        if (warnings_strip_shown(app)) show_warnings_strip_panel(room, *app.active_doc());
    };
    imgui.frame(body);
    imgui.frame(body);
    // The button follows the two lines of text; find it by walking down the strip's right part.
    ImGuiWindow* strip = ImGui::FindWindowByName("##quorvel-warnings");
    ASSERT_NE(strip, nullptr);
    bool dismissed = false;
    // Clicks on a grid 40 wide and 4 high, which hits any button at least that large, and stops at
    // the first click that sets the flag.
    for (float y = strip->Pos.y + 2; y < strip->Pos.y + strip->Size.y && !dismissed; y += 4) {
        for (float x = 12; x < 1200 && !dismissed; x += 40) {
            imgui.click(ImVec2(x, y), body);
            dismissed = app.tabs[0].warnings_dismissed;
        }
    }
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(warnings_strip_shown(app));
}

TEST(WarningsStrip, TheLastTextStandsOnTheButtonsBaseline) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "with the nested-tables note" : "sentence only");
        test::HeadlessImGui imgui;
        // Starting values above any real coordinate. If one is left unchanged, no glyph was found
        // on that side, and the assertions below report it.
        float text_top = 1e9f, label_top = 1e9f;
        imgui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 200));
            // Begin stores the border size in the window, so the style can be popped at once.
            // Without border, decoration and background, the window adds no shapes of its own to
            // the draw list.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGui::Begin("strip", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ImGui::PopStyleVar();
            bool dismissed = false;
            show_warnings_strip({"footnote markers"}, nested, dismissed);
            // These calls describe the last item submitted, so they must directly follow the
            // strip, and the strip must submit its button last.
            const ImVec2 button = ImGui::GetItemRectMin();
            const ImVec2 button_max = ImGui::GetItemRectMax();
            const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
            // Glyph quads on the button's row: the vertices that do not sample the white pixel.
            for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) {
                // Filled shapes such as the button's frame sample the white pixel; glyphs sample
                // their own place in the font texture.
                if (v.uv.x == white.x && v.uv.y == white.y) continue;
                if (v.pos.y < button.y || v.pos.y > button_max.y) continue;
                // Text left of the button is the sentence or the note, the rest is the button's
                // label. The highest vertex stands in for the baseline, which works while both
                // texts have letters of like height.
                float& top = v.pos.x < button.x ? text_top : label_top;
                top = std::min(top, v.pos.y);
            }
            ImGui::End();
        });
        ASSERT_LT(text_top, 1e9f) << "the button stands beside the text";
        ASSERT_LT(label_top, 1e9f);
        EXPECT_NEAR(text_top, label_top, 0.5f);
    }
}

// The sentence wraps anew when the window's width changes; the strip takes its new height in that
// very frame, and the panels below it start right under it.
TEST(WarningsStrip, TakesItsNewHeightInTheFrameOfAResize) {
    for (const bool nested : {false, true}) {
        for (const Language language : {Language::English, Language::Indonesian}) {
            SCOPED_TRACE(nested ? "with the nested-tables note" : "sentence only");
            LanguageScope scope(language);
            // A new context for each combination, so no window size is carried over from the one
            // before.
            test::HeadlessImGui imgui;
            App app;
            add_tab(app, test::doc_with({"x"}), "/a.docx", "a.docx", false,
                    nested ? std::vector<DocWarning>{1, 0} : std::vector<DocWarning>{2});
            float below = 0.0f;
            auto body = [&] {
                PanelLayout room = frame_layout();
                show_warnings_strip_panel(room, *app.active_doc());
                below = room.min.y;
            };
            // Creates the window once, so that every width in the loop is a resize and not a first
            // appearance.
            imgui.frame(body);
            std::vector<float> heights;
            // The widths go down and up, by small and large steps, so a height kept from the
            // previous frame would be wrong in either direction.
            for (const float width : {1200.0f, 1100.0f, 300.0f, 700.0f, 160.0f, 1200.0f, 500.0f}) {
                SCOPED_TRACE(width);
                ImGui::GetIO().DisplaySize.x = width;
                // Exactly one frame per width: a second one would hide a height that arrives a
                // frame late.
                imgui.frame(body);
                const ImGuiWindow* strip = ImGui::FindWindowByName("##quorvel-warnings");
                ASSERT_NE(strip, nullptr);
                // CursorMaxPos is the furthest point reached by this frame's items, so the
                // difference is the height the content really needs.
                const float content = strip->DC.CursorMaxPos.y - strip->Pos.y;
                EXPECT_FLOAT_EQ(strip->Size.y, content);
                EXPECT_FLOAT_EQ(below, strip->Pos.y + strip->Size.y);
                heights.push_back(strip->Size.y);
            }
            // Index 2 is the width 300 against 1200 at index 0; the next line compares 160 with
            // 700.
            EXPECT_GT(heights[2], heights[0]) << "narrower, the text takes more lines";
            EXPECT_GT(heights[4], heights[3]);
        }
    }
}

}  // namespace
}  // namespace quorvel
