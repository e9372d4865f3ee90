/*
 * Tests the status bar from its plain helpers up to the drawn row: text counts, the caret's page,
 * zoom texts, clicks on the zoom controls, and a long message giving way to them. The drawn tests
 * call frame_layout and then show_status_bar_panel inside headless frames, and aim the pointer at
 * places worked out from the bar's size and the style. The panel appends a command to a vector for
 * what was pressed; the tests compare these commands and don't carry them out. Word and character
 * counts are kept in the Doc with the revision they belong to.
 */
#include "test_language.h"
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "doc/doc_helpers.h"
#include "headless_imgui.h"
#include "layout/layout.h"
#include "ui/program_look.h"
#include "ui/status_bar.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

using test::describe;
using test::describe_all;

using quorvel::test::LanguageScope;

TEST(StatusCounts, WordsAreRunsWithoutWhiteSpaceWithinEachParagraph) {
    struct Case {
        std::initializer_list<std::string> paragraphs;
        uint64_t words;
        uint64_t characters;
    };
    // Characters are code points, with blanks and tabs counted and paragraph breaks not: {"a",
    // "b"} has 2. The row with U+00A0 and U+3000 takes 8 bytes in UTF-8 but counts as 5
    // characters.
    const Case cases[] = {
        {{""}, 0, 0},
        {{"a b"}, 2, 3},
        {{"a  b"}, 2, 4},
        {{"a\tb"}, 2, 3},
        {{"a", "b"}, 2, 2},
        {{"  lead and trail  "}, 3, 18},
        {{"a\u00a0b\u3000c"}, 3, 5},  // no-break and ideographic spaces are White_Space
        {{"kata-kata, ok."}, 2, 14},
    };
    for (const Case& c : cases) {
        const TextCounts counts = count_text(test::doc_with(c.paragraphs));
        EXPECT_EQ(counts.words, c.words) << *c.paragraphs.begin();
        EXPECT_EQ(counts.characters, c.characters) << *c.paragraphs.begin();
    }
}

TEST(StatusCounts, CachedPerRevision) {
    Doc doc = make_doc(test::doc_with({"one two"}));
    EXPECT_EQ(document_counts(doc), (TextCounts{2, 7}));
    EXPECT_EQ(doc.count_cache.revision, doc.content.revision);
    // While the revision stays, the cache is believed.
    doc.count_cache.words = 99;
    // The planted 99 comes back, which shows that the text was not counted again.
    EXPECT_EQ(document_counts(doc).words, 99u);
    // paragraph_mut moves the revision on, so the planted number is dropped. The text is now "one
    // twox": still 2 words, but 8 characters.
    paragraph_mut(doc.content, 0).chars.push_back(U'x');
    EXPECT_EQ(document_counts(doc), (TextCounts{2, 8}));
}

TEST(StatusCounts, TextsWithThousandsSeparators) {
    EXPECT_EQ(words_text(12345), "12,345 words");
    EXPECT_EQ(characters_text(1234567), "1,234,567 characters");
    EXPECT_EQ(page_text({3, 12}), "Page 3 of 12");
    // Page numbers are not grouped, unlike the counts above: 1234 stays as it is.
    EXPECT_EQ(page_text({1, 1234}), "Page 1 of 1234");
    // The scope holds to the end of the test, so the English checks have to come before it.
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(words_text(12345), "12.345 kata");
    EXPECT_EQ(characters_text(0), "0 karakter");
    EXPECT_EQ(page_text({3, 12}), "Halaman 3 dari 12");
}

// Paragraph 0 wraps into two lines (0..5 on page 0, 5..9 on page 1); paragraph 1 has one line on
// page 2; paragraph 2 is empty on page 2.
std::shared_ptr<DocLayout> three_page_layout() {
    auto layout = std::make_shared<DocLayout>();
    auto line = [](uint64_t paragraph, uint64_t page, uint64_t start, uint64_t count) {
        LineBox box;
        box.paragraph = paragraph;
        box.page = page;
        box.char_start = start;
        box.char_count = count;
        return box;
    };
    layout->lines = {line(0, 0, 0, 5), line(0, 1, 5, 4), line(1, 2, 0, 3), line(2, 2, 0, 0)};
    layout->para_first_line = {0, 2, 3, 4};
    layout->page_count = 3;
    return layout;
}

TEST(CaretPage, FollowsTheLineTheCaretStandsOn) {
    Doc doc = make_doc(test::doc_with({"aaaa bbbb", "ccc", ""}));
    EXPECT_EQ(caret_page(doc).page, 1u);  // no layout: page 1 of 1
    EXPECT_EQ(caret_page(doc).count, 1u);
    doc.layout = three_page_layout();
    struct Case {
        Position caret;
        uint64_t page;
    };
    // The layout numbers its pages from 0 and caret_page from 1. Offset 5 in paragraph 0 is where
    // the second line starts, on page 1 of the layout, so the result is 2. Offset 99 is taken as
    // 9, the paragraph's length, and gives the same line.
    const Case cases[] = {
        {{0, 0}, 1},
        {{0, 4}, 1},
        {{0, 5}, 2},   // the end of a wrapped line counts on the next line's page
        {{0, 9}, 2},   // the paragraph's end: its last line
        {{0, 99}, 2},  // offsets are clamped
        {{1, 0}, 3},   // offset 0 of a paragraph that starts a page
        {{2, 0}, 3},
        {{7, 0}, 3},   // paragraph index clamped to the last one
    };
    for (const Case& c : cases) {
        doc.caret = c.caret;
        EXPECT_EQ(caret_page(doc).page, c.page) << c.caret.paragraph << "," << c.caret.offset;
        EXPECT_EQ(caret_page(doc).count, 3u);
    }
}

TEST(CaretPage, ALayoutOfAnOlderRevisionIsReadSafely) {
    Doc doc = make_doc(test::doc_with({"a", "b", "c", "d", "e"}));
    auto layout = std::make_shared<DocLayout>();
    // The document has five paragraphs and this layout a single line, as when text was added after
    // the last layout. The caret in paragraph 4 must still get a page the layout has.
    layout->lines = {LineBox{}};
    layout->para_first_line = {0, 1};  // knows one paragraph only
    layout->page_count = 1;
    doc.layout = layout;
    doc.caret = {4, 1};
    EXPECT_EQ(caret_page(doc).page, 1u);
    layout->para_first_line = {0, 5, 9};  // entries past the line boxes
    doc.caret = {1, 0};
    EXPECT_EQ(caret_page(doc).page, 1u);
    // Without entries there is not even a last paragraph to clamp to.
    layout->para_first_line.clear();
    EXPECT_EQ(caret_page(doc).page, 1u);
}

TEST(ZoomControls, PercentTextAndPresetSelection) {
    EXPECT_EQ(zoom_percent_text(1.0f), "100%");
    EXPECT_EQ(zoom_percent_text(1.1f), "110%");
    EXPECT_EQ(zoom_percent_text(0.25f), "25%");
    EXPECT_EQ(zoom_percent_text(0.754f), "75%");
    EXPECT_TRUE(zoom_preset_selected(1.0f, 1.0f));
    // The comparison has a tolerance, so a zoom that is off by 0.0005 still marks its preset.
    EXPECT_TRUE(zoom_preset_selected(1.0005f, 1.0f));
    EXPECT_FALSE(zoom_preset_selected(1.1f, 1.0f));
    // A zoom between the presets marks no entry. This holds only while 1.1 is not itself one of
    // kZoomPresets.
    for (float preset : kZoomPresets) EXPECT_FALSE(zoom_preset_selected(1.1f, preset));
}

class StatusBarClicks : public ::testing::Test {
protected:
    void SetUp() override { add_tab(app, test::doc_with({"one two"}), std::nullopt, "Doc", false, {}); }
    // The lambda captures this and reads the members anew in each frame, so a test can change the
    // status, the zoom or the tabs between two frames and see the effect in the next one. The
    // panel takes its height off the bottom of the room, and top keeps the edge that is left.
    auto body() {
        return [this] {
            PanelLayout room = frame_layout();
            show_status_bar_panel(room, app.tabs, app.active, status, taken);
            top = room.max.y;
        };
    }
    ImGuiWindow* bar() const { return ImGui::FindWindowByName("##quorvel-status-bar"); }
    // Repeats ImGui's own sum for a button: the label's width, without anything after "##", plus
    // the padding on both sides.
    float button_width(const char* text) const {
        return ImGui::CalcTextSize(text, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
    }
    // The centre of the row's controls, counted from the right end of the bar.
    float centre_y() const { return bar()->Pos.y + bar()->Size.y * 0.5f; }
    // The row ends 8 pixels before the bar's right edge, and the tests count the controls
    // leftwards from there.
    float right() const { return bar()->Pos.x + bar()->Size.x - 8; }

    // Declared before app, so it is constructed first and destroyed last.
    test::HeadlessImGui imgui;
    App app;
    std::optional<std::string> status;
    std::vector<Command> taken;
    float top = 0;
};

TEST_F(StatusBarClicks, SitsAtTheBottomAndCountsTheDocument) {
    // Two frames before a position is read: a new ImGui window may reach its settled size only in
    // the second.
    imgui.frame(body());
    imgui.frame(body());
    ASSERT_NE(bar(), nullptr);
    EXPECT_LT(top, 800.0f);
    EXPECT_FLOAT_EQ(bar()->Pos.y + bar()->Size.y, 800.0f);
    // Drawing the bar has filled the document's cache, although the test never asked for a count.
    EXPECT_EQ(app.tabs[0].count_cache.words, 2u);
    EXPECT_EQ(app.tabs[0].count_cache.revision, app.tabs[0].content.revision);
}

TEST_F(StatusBarClicks, PageWidthAndZoomInButtons) {
    app.tabs[0].zoom = 4.0f;
    imgui.frame(body());
    imgui.frame(body());
    const float page_width = button_width("Page width");
    imgui.click(ImVec2(right() - page_width * 0.5f, centre_y()), body());
    // From the right end: the whole page-width button, one gap, then half of "+" to reach its
    // centre.
    const float plus_x = right() - page_width - ImGui::GetStyle().ItemSpacing.x - button_width("+") * 0.5f;
    imgui.click(ImVec2(plus_x, centre_y()), body());  // at the top of the range all the same
    EXPECT_EQ(describe_all(taken),
              (std::vector<std::string>{describe(cmd::ZoomToPageWidth{}), describe(cmd::ZoomIn{})}));
}

TEST_F(StatusBarClicks, ZoomOutSliderAndPresets) {
    imgui.frame(body());
    imgui.frame(body());
    const ImGuiStyle& style = ImGui::GetStyle();
    // The right edge of the slider: two buttons and two gaps in from the end of the row. The
    // slider is 110 wide, so its left end is at slider_right - 110.
    const float slider_right = right() - button_width("Page width") - button_width("+") - style.ItemSpacing.x * 2;
    // A click at the slider's left end asks for the smallest zoom.
    imgui.click(ImVec2(slider_right - 110 + 2, centre_y()), body());
    ASSERT_FALSE(taken.empty());
    ASSERT_TRUE(std::holds_alternative<cmd::SetZoom>(taken.back()));
    // The click is 2 pixels inside the slider's end, so the zoom is only required to be near the
    // bottom of the range, not exactly on it.
    EXPECT_LT(std::get<cmd::SetZoom>(taken.back()).zoom, 0.3f);
    taken.clear();

    const float minus_x = slider_right - 110 - style.ItemSpacing.x - button_width("\u2212") * 0.5f;
    imgui.click(ImVec2(minus_x, centre_y()), body());
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::ZoomOut{})}));
    taken.clear();

    // The drop-down: open it, then pick 150%, the fifth entry.
    const float combo_x = slider_right - 110 - style.ItemSpacing.x * 2 - button_width("\u2212") - 58 + 20;
    // combo_x passes the slider, two gaps, the minus button and the drop-down's own width of 58,
    // then goes 20 back to the right to land inside it.
    imgui.click(ImVec2(combo_x, centre_y()), body());
    ImGuiWindow* list = test::HeadlessImGui::open_popup();
    ASSERT_NE(list, nullptr);
    imgui.click(test::HeadlessImGui::row_centre(list, 4), body());
    EXPECT_EQ(describe_all(taken), (std::vector<std::string>{describe(cmd::SetZoom{1.5f})}));
}

TEST_F(StatusBarClicks, WithoutATabNoZoomControls) {
    // app.active is left alone, so the panel is handed an index with no tab behind it.
    app.tabs.clear();
    status = "Opened";
    imgui.frame(body());
    imgui.frame(body());
    // Clicks every 10 pixels over the right half, where the zoom controls stand when there is a
    // tab; a control left there would put a command in taken.
    for (float x = 600; x < 1200; x += 10) imgui.click(ImVec2(x, centre_y()), body());
    EXPECT_TRUE(taken.empty());
}

TEST_F(StatusBarClicks, AsTallWithoutATabAsWithOne) {
    imgui.frame(body());
    imgui.frame(body());
    // Measured with a tab first. A bar of another height would shift everything above it when the
    // last tab closes or a message comes or goes.
    const float with_tab = bar()->Size.y;
    app.tabs.clear();
    for (const auto& message : {std::optional<std::string>(), std::optional<std::string>("Opened")}) {
        status = message;
        imgui.frame(body());
        imgui.frame(body());
        EXPECT_FLOAT_EQ(bar()->Size.y, with_tab) << (message ? "with a message" : "without one");
    }
}

// At 760 × 480 in the program's look, a long message is cut before the zoom controls, which all
// stay whole inside the window, left to right as the bar lays them out.
TEST(StatusBarLook, ZoomControlsKeepTheirRoomBesideALongMessage) {
    test::HeadlessImGui imgui;
    // Must follow imgui: it needs the context current, and being destroyed first it moves the
    // global font table to another atlas before the context goes.
    test::ProgramLook look;
    ImGui::GetIO().DisplaySize = ImVec2(760, 480);
    App app;
    add_tab(app, test::doc_with({"one two"}), std::nullopt, "Doc", false, {});
    const std::optional<std::string> status(
        "Select the text to comment on (or put the caret in a word), and write the comment. " + std::string(300, 'x'));
    std::vector<Command> taken;
    auto body = [&] {
        PanelLayout room = frame_layout();
        show_status_bar_panel(room, app.tabs, app.active, status, taken);
    };
    // The button labels differ in width between the languages, so the room left for the message
    // has to be worked out for each.
    for (const Language language : {Language::English, Language::Indonesian}) {
        LanguageScope scope(language);
        imgui.frame(body);
        imgui.frame(body);
        ImGuiWindow* bar = ImGui::FindWindowByName("##quorvel-status-bar");
        ASSERT_NE(bar, nullptr);
        // What reacts along the row's middle line, with where it does.
        const ImGuiID ids[] = {bar->GetID("##zoom-presets"), bar->GetID("###zoom-out"), bar->GetID("##zoom-slider"),
                               bar->GetID("###zoom-in"), bar->GetID("###page-width")};
        // Each span starts inside out, so the first hit sets both ends, and a control that is
        // never met keeps 1e9 and fails the check against 760. ImGui hashes an id from "###" on,
        // whatever label stands before it, so the same ids work in both languages.
        std::vector<std::pair<float, float>> spans(std::size(ids), {1e9f, -1e9f});
        const float y = bar->Pos.y + bar->Size.y * 0.5f;
        for (float x = 0; x < 760; x += 1.0f) {
            imgui.hover(ImVec2(x, y), body, 1);
            for (size_t i = 0; i < std::size(ids); ++i) {
                if (GImGui->HoveredId != ids[i]) continue;
                spans[i].first = std::min(spans[i].first, x);
                spans[i].second = std::max(spans[i].second, x);
            }
        }
        // Takes the pointer off the bar, so the next language starts with nothing hovered.
        imgui.hover(ImVec2(-1000, -1000), body, 1);
        const float button = ImGui::GetFrameHeight();  // "+" and "−" are about as wide as tall
        for (size_t i = 0; i < spans.size(); ++i) {
            ASSERT_LT(spans[i].first, 760.0f) << "control " << i << " is out of the window";
            EXPECT_LT(spans[i].second, 760.0f - 8.0f) << i;
            if (i > 0) {
                // Strictly greater: two neighbours may not share a point, and their order from
                // left to right is checked as well.
                EXPECT_GT(spans[i].first, spans[i - 1].second) << i;
            }
        }
        // Both ends of a span belong to the control, hence the + 1: hits from 100 to 157 make 58
        // points. The - 1 allows for an edge that falls between two whole pixels.
        EXPECT_GE(spans[0].second - spans[0].first + 1.0f, 58.0f - 1.0f) << "the drop-down whole";
        EXPECT_GE(spans[2].second - spans[2].first + 1.0f, 110.0f - 1.0f) << "the slider whole";
        EXPECT_GE(spans[1].second - spans[1].first + 1.0f, button * 0.5f);
        // The row is as tall as its buttons: the shorter drop-down and slider stand in its middle.
        EXPECT_FLOAT_EQ(bar->Size.y, button + 6.0f);
    }
}

// A message cut before the zoom controls shows whole in a tooltip under the pointer; one that fits
// has none.
TEST(StatusBarLook, ACutMessageShowsWholeUnderThePointer) {
    test::HeadlessImGui imgui;
    test::ProgramLook look;
    ImGui::GetIO().DisplaySize = ImVec2(760, 480);
    App app;
    add_tab(app, test::doc_with({"one two"}), std::nullopt, "Doc", false, {});
    struct Case {
        std::string message;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"some-report-with-a-long-name-2027.odt: this format is not supported yet \u2014 save it as .docx first.", true},
        {"Saved.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::optional<std::string> status(c.message);
        std::vector<Command> taken;
        auto body = [&] {
            PanelLayout room = frame_layout();
            show_status_bar_panel(room, app.tabs, app.active, status, taken);
        };
        imgui.frame(body);
        imgui.frame(body);
        ImGuiWindow* bar = ImGui::FindWindowByName("##quorvel-status-bar");
        ASSERT_NE(bar, nullptr);
        // The message begins after the counts, near the middle of the bar.
        const float y = bar->Pos.y + bar->Size.y * 0.5f;
        // Stays empty when no tooltip came up; otherwise it holds the tooltip's content width, and
        // the sweep ends at the first hit.
        std::optional<float> width_shown;
        for (float x = 250; x < 420 && !width_shown; x += 4.0f) {
            imgui.hover(ImVec2(x, y), body, 2);
            ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
            // ImGui keeps a window after its last use, so the tooltip of the first case is still
            // found in the second. Active tells whether it was drawn in the latest frame; the
            // pointer alone would prove nothing.
            if (tip != nullptr && tip->Active) width_shown = tip->ContentSize.x;
        }
        // Moves away before the next case, so its first frames are not drawn with the pointer
        // still on the message.
        imgui.hover(ImVec2(-1000, -1000), body, 1);
        if (!c.cut) {
            EXPECT_FALSE(width_shown) << "a message that fits has no tooltip";
            continue;
        }
        ASSERT_TRUE(width_shown) << "no tooltip over the cut message";
        float whole = 0;
        // The text is measured inside a frame, at size 12, to compare it with the width of the
        // tooltip. A tooltip that showed the cut text would come out narrower than this.
        imgui.frame([&] {
            FontScope font(12.0f);
            whole = ImGui::CalcTextSize(c.message.c_str()).x;
        });
        EXPECT_NEAR(*width_shown, whole, 2.0f) << "the whole message";
    }
}

TEST(FitText, CutsWithAnEllipsisBetweenCodePoints) {
    test::HeadlessImGui imgui;
    imgui.frame([] {
        const float letter = ImGui::CalcTextSize("a").x;  // the built-in font is monospaced
        const float ellipsis = ImGui::CalcTextSize("\u2026").x;
        // A text that fits exactly is returned as it is; no room is set aside for an ellipsis.
        EXPECT_EQ(fit_text("abcdef", letter * 6), "abcdef");
        EXPECT_EQ(fit_text("abcdef", letter * 3 + ellipsis), "abc\u2026");
        // Half a pixel short for the third letter, so the whole letter goes and "ab" is left.
        EXPECT_EQ(fit_text("abcdef", letter * 3 + ellipsis - 0.5f), "ab\u2026");
        // A blank before the cut goes; a two-byte letter is kept whole or dropped whole.
        EXPECT_EQ(fit_text("ab cdef", letter * 3 + ellipsis), "ab\u2026");
        const std::string cut = fit_text("a\u00e9\u00e9\u00e9\u00e9", letter * 2.5f + ellipsis);
        EXPECT_TRUE(is_valid_utf8(cut)) << cut;
        EXPECT_LE(ImGui::CalcTextSize(cut.c_str()).x, letter * 2.5f + ellipsis);
        // With room for the ellipsis alone, that is all that remains; with less, the result is
        // empty rather than too wide.
        EXPECT_EQ(fit_text("abcdef", ellipsis), "\u2026");
        EXPECT_EQ(fit_text("abcdef", ellipsis - 0.5f), "");
        EXPECT_EQ(fit_text("", 0.0f), "");
        const std::string long_text(10000, 'v');
        const std::string fitted = fit_text(long_text, 300.0f);
        EXPECT_LE(ImGui::CalcTextSize(fitted.c_str()).x, 300.0f);
        // The lower bound: the fitted text must also use the width, to within one letter and an
        // ellipsis, so that cutting far too early fails too.
        EXPECT_GT(ImGui::CalcTextSize(fitted.c_str()).x, 300.0f - letter - ellipsis);
    });
}

}  // namespace
}  // namespace quorvel
