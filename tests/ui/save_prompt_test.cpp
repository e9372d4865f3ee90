/*
 * Follows the save prompt through the app's state: first the labels for a document's warnings,
 * then the walk over modified tabs that a window close starts. handle_close_request opens a prompt
 * for a tab and returns false until the close may go through; answer_prompt takes a button index
 * and moves the walk on, ends it or stops it. Between the steps the tests read prompt, closing,
 * close_after_save and close_confirmed in the App record. The last test draws the prompt through
 * prompt_step in an ImGui frame.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/app_fixture.h"
#include "app/file_roads.h"
#include "ui/save_prompt.h"

using namespace quorvel;
using namespace quorvel::testing;

namespace {

struct PromptTest : ::testing::Test {
    AppFixture f;
    App& app() { return *f.app; }

    // A modified plain-text tab saved to a file in the test folder.
    Doc& text_tab(const std::string& name, const std::string& text) {
        Doc& d = f.tab_with(text);
        d.path = (f.dir / name).string();
        d.plain_text = true;
        d.title = name;
        return d;
    }
    // Gives 0 when no prompt is open, which spares the tests a look into an empty prompt.
    uint64_t prompt_tab() const { return f.app->prompt ? f.app->prompt->tab_id : 0; }
};

}  // namespace

TEST(WarningLabels, BothLanguages) {
    // The labels keep the order they are given in, not the order of their numbers: {2, 0} puts
    // tracked changes before tables.
    EXPECT_EQ(warning_labels({2, 0}), "tracked changes (shown accepted), tables inside tables");
    // The language outlasts the test. The checks are EXPECT, so a wrong label still reaches the
    // line that sets English back.
    set_ui_language(Language::Indonesian);
    EXPECT_EQ(warning_label(1), "penanda catatan kaki");
    set_ui_language(Language::English);
}

TEST(WarningLabels, EveryKindInBothLanguages) {
    // A row's position is its DocWarning value, so the rows can't be reordered: row 3 must be the
    // links.
    const std::pair<const char*, const char*> labels[] = {
        {"tables inside tables", "tabel di dalam tabel"},
        {"footnote markers", "penanda catatan kaki"},
        {"tracked changes (shown accepted)", "lacak perubahan (ditampilkan sudah diterima)"},
        {"links", "tautan"},
        {"fields (kept as their shown text)", "bidang (disimpan sebagai teksnya)"},
        {"page layouts of earlier sections", "tata letak halaman bagian sebelumnya"},
        {"raised and lowered text", "teks naik dan turun"},
    };
    for (DocWarning kind = 0; kind < std::size(labels); ++kind) {
        EXPECT_EQ(warning_label(kind), labels[kind].first);
        set_ui_language(Language::Indonesian);
        EXPECT_EQ(warning_label(kind), labels[kind].second);
        set_ui_language(Language::English);
    }
    EXPECT_EQ(warning_labels({3, 6}), "links, raised and lowered text");
}

TEST_F(PromptTest, WalkOverThreeTabsWithOneCancelled) {
    Doc& a = text_tab("a.txt", "a");
    const uint64_t a_id = a.tab_id;
    f.tab_with("");  // unmodified
    Doc& c = text_tab("c.txt", "c");
    const uint64_t c_id = c.tab_id;
    // The last tab is active, so finding 0 active further down shows that the walk brings the tab
    // it asks about to the front.
    app().active = 2;

    EXPECT_FALSE(handle_close_request(app()));
    EXPECT_TRUE(app().closing);
    EXPECT_EQ(prompt_tab(), a_id);
    EXPECT_EQ(app().active, 0u);

    answer_prompt(app(), 1, &f.context);  // Don't save: tab a goes
    EXPECT_EQ(app().tabs.size(), 2u);
    // The unmodified tab between the two is passed over without a question.
    EXPECT_EQ(prompt_tab(), c_id);
    // A second close press while the walk's prompt is open changes nothing.
    EXPECT_FALSE(handle_close_request(app()));
    EXPECT_EQ(prompt_tab(), c_id);

    answer_prompt(app(), 2, &f.context);  // Cancel
    EXPECT_FALSE(app().closing);
    EXPECT_FALSE(app().prompt);
    // Cancel stops the walk but does not undo it: tab a stays closed, and the two others remain.
    EXPECT_EQ(app().tabs.size(), 2u);
    EXPECT_FALSE(app().close_confirmed);

    EXPECT_FALSE(handle_close_request(app()));  // closing again asks again
    EXPECT_EQ(prompt_tab(), c_id);
}

TEST_F(PromptTest, DontSaveThenSaveConfirmsTheClose) {
    text_tab("a.txt", "first");
    text_tab("b.txt", "second");
    EXPECT_FALSE(handle_close_request(app()));
    answer_prompt(app(), 1, &f.context);
    answer_prompt(app(), 0, &f.context);
    // Either end will do here: the saved tab closed, or still open and unmodified.
    EXPECT_TRUE(app().tabs.empty() || !any_tab_modified(app()));
    EXPECT_TRUE(app().close_confirmed);
    EXPECT_FALSE(app().closing);
    EXPECT_TRUE(f.context.close_requested_next_frame());
    // A plain-text save puts a UTF-8 byte order mark in front and CR LF after the paragraph. A
    // missing file reads as "" and fails the comparison.
    EXPECT_EQ(read_file(f.dir / "b.txt").value_or(""), "\xEF\xBB\xBF" "second\r\n");
    EXPECT_FALSE(read_file(f.dir / "a.txt"));
    EXPECT_TRUE(handle_close_request(app()));
}

TEST_F(PromptTest, CancelledSaveDialogStopsTheWalk) {
    f.tab_with("untitled text");  // no path: Save opens the dialog, which the fake cancels
    EXPECT_FALSE(handle_close_request(app()));
    answer_prompt(app(), 0, &f.context);
    // A save that did not take place counts like Cancel: the tab stays and the close is not
    // confirmed.
    EXPECT_EQ(app().tabs.size(), 1u);
    EXPECT_FALSE(app().closing);
    EXPECT_FALSE(app().close_confirmed);
}

TEST_F(PromptTest, LossyDocxInAWalk) {
    Doc& d = f.tab_with("report");
    d.path = (f.dir / "report.docx").string();
    d.title = "report.docx";
    d.warnings = {2};
    const uint64_t id = d.tab_id;
    EXPECT_FALSE(handle_close_request(app()));
    answer_prompt(app(), 0, &f.context);  // Save: asks to save over the simplified file first
    ASSERT_TRUE(app().prompt);
    EXPECT_EQ(app().prompt->kind, PromptKind::OverwriteLossy);
    EXPECT_EQ(app().prompt->tab_id, id);
    // The second prompt interrupts the walk, and this flag remembers that a close is to follow the
    // save.
    EXPECT_TRUE(app().close_after_save);
    answer_prompt(app(), 1, &f.context);  // Save over it
    EXPECT_FALSE(app().close_after_save);
    EXPECT_TRUE(app().close_confirmed);
    EXPECT_TRUE(read_file(f.dir / "report.docx"));

    // Cancel at the lossy prompt stops a walk with both flags false.
    Doc& e = f.tab_with("again");
    e.path = (f.dir / "again.docx").string();
    e.warnings = {0};
    // The first walk of this test ended confirmed, so the flag is put back before a second one is
    // started.
    app().close_confirmed = false;
    EXPECT_FALSE(handle_close_request(app()));
    answer_prompt(app(), 0, &f.context);
    answer_prompt(app(), 2, &f.context);
    EXPECT_FALSE(app().closing);
    EXPECT_FALSE(app().close_after_save);
    EXPECT_FALSE(app().prompt);
}

TEST_F(PromptTest, PlainSaveOfSimplifiedDocxAsksOnceThenSaves) {
    Doc& d = f.tab_with("kept");
    d.path = (f.dir / "kept.docx").string();
    d.warnings = {2};
    EXPECT_FALSE(save_command(app(), app().active));
    ASSERT_TRUE(app().prompt);
    answer_prompt(app(), 1, &f.context);
    EXPECT_EQ(app().tabs.size(), 1u);  // a plain save closes nothing
    // The answer is remembered in the tab, which is why the save after the next edit returns true
    // without asking.
    EXPECT_TRUE(app().tabs[0].lossy_save_confirmed);
    EXPECT_FALSE(app().tabs[0].modified());
    insert_text(app().tabs[0].content, Position{0, 0}, "x", CharFormat{});
    EXPECT_TRUE(save_command(app(), 0));
    EXPECT_FALSE(app().prompt);
}

TEST_F(PromptTest, AnEditAfterTheConfirmedCloseIsNotLost) {
    text_tab("a.txt", "a");
    EXPECT_FALSE(handle_close_request(app()));
    answer_prompt(app(), 0, &f.context);  // saved and closed; the walk confirms the close
    ASSERT_TRUE(app().close_confirmed);
    Doc& late = text_tab("late.txt", "typed before the window went");
    (void)late;
    EXPECT_FALSE(handle_close_request(app()));
    // A confirmation covers only the tabs as they were when it was given; a newly modified tab
    // takes it back and is asked about.
    EXPECT_FALSE(app().close_confirmed);
    EXPECT_TRUE(app().prompt);
}

TEST_F(PromptTest, PromptForAGoneTabIsDropped) {
    // prompt_step draws with ImGui, so a context is needed, and NewFrame needs the font atlas that
    // GetTexDataAsRGBA32 builds.
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1200, 800);
    io.IniFilename = nullptr;
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // No tab has this id, so the prompt has nothing left to ask about.
    app().prompt = PendingPrompt{PromptKind::CloseUnsaved, 987654};
    ImGui::NewFrame();
    prompt_step(app(), f.context);
    ImGui::EndFrame();
    EXPECT_FALSE(app().prompt);

    // An open prompt draws its window and waits for an answer.
    Doc& d = text_tab("w.txt", "w");
    app().prompt = PendingPrompt{PromptKind::CloseUnsaved, d.tab_id};
    ImGui::NewFrame();
    prompt_step(app(), f.context);
    ImGui::EndFrame();
    EXPECT_TRUE(app().prompt);
    ImGui::DestroyContext(ctx);
}
