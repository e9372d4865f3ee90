#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "app/update_state.h"
#include "editor/texture_cache.h"
#include "doc/editing.h"
#include "gui/font_registry.h"
#include "gui/shell.h"
#include "gui/texture_null.h"
#include "layout/layout_ahead.h"
#include "platform/picture_fixtures.h"
#include "ui/central_area.h"
#include "ui/frame.h"
#include "headless_app.h"

namespace quorvel {
namespace {

// An ImGui context without backends and an application record with fake services.
class HeadlessFrame : public ::testing::Test {
protected:
    // The setting comes first: APPDATA already points at the temporary folder and an ImGui context
    // exists while the application record is built.
    void SetUp() override {
        setting_.emplace("quorvel-ui");
        dir_ = setting_->dir();
        app_ = test::headless_app();
    }
    // Reverse order of SetUp, so the record is destroyed while the ImGui context and its settings
    // folder are still there.
    void TearDown() override {
        app_.reset();
        setting_.reset();
    }

    // Overwrites the input's time with the argument, so a time that a test put there itself is
    // lost; the other input fields reach update_frame as the test set them.
    void frame(double time = 1.0) {
        context_.input().time = time;
        ImGui::NewFrame();
        update_frame(*app_, context_);
        ImGui::Render();
        // Input lasts for one frame: a default FrameInput takes its place, so dropped files or a
        // zoom factor cannot reach a later call.
        FrameInput next;
        context_.input() = std::move(next);
    }

    // Binary mode keeps picture bytes unchanged. The stream is a temporary that closes at the end
    // of its statement, so the file is complete before its path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::optional<test::HeadlessSetting> setting_;
    std::filesystem::path dir_;
    // Must stay above context_, which is built from it: members are initialised in the order of
    // declaration and destroyed in reverse.
    NullTextureBackend textures_;
    ShellContext context_ = ShellContext::headless(textures_);
    std::unique_ptr<App> app_;
};

// A real 4 × 2 PNG.
std::string small_png() { return test::png_bytes(4, 2, test::pattern(4, 2)); }

// From one tab, NewDocument makes two, and ActivateTab{0}, coming last, leaves the first one
// active.
TEST_F(HeadlessFrame, RunsTheQueuedCommandsInOrderAndEmptiesTheQueue) {
    new_untitled(*app_);
    app_->pending = {cmd::NewDocument{}, cmd::ShowAbout{}, cmd::ActivateTab{0}};
    frame();
    EXPECT_EQ(app_->tabs.size(), 2u);
    EXPECT_TRUE(app_->about_open);
    EXPECT_EQ(app_->active, 0u);
    EXPECT_TRUE(app_->pending.empty());
}

TEST_F(HeadlessFrame, APromptDropsTheRestOfTheQueue) {
    new_untitled(*app_);
    // The text makes the tab unsaved, so CloseTab has to ask first. The two commands queued behind
    // it are then dropped, which is why one tab remains and the about box stays shut.
    insert_text(app_->tabs[0].content, Position{0, 0}, "draft", CharFormat{});
    app_->pending = {cmd::ShowInsertTableDialog{}, cmd::CloseTab{}, cmd::NewDocument{}, cmd::ShowAbout{}};
    frame();
    EXPECT_TRUE(app_->insert_table_dialog);  // before the prompt: ran
    ASSERT_TRUE(app_->prompt);
    EXPECT_EQ(app_->prompt->kind, PromptKind::CloseUnsaved);
    EXPECT_EQ(app_->tabs.size(), 1u);
    EXPECT_FALSE(app_->about_open);
    EXPECT_TRUE(app_->pending.empty());

    // Nothing carries over, and nothing runs while the prompt stays open.
    app_->pending = {cmd::ShowAbout{}};
    frame();
    EXPECT_FALSE(app_->about_open);
    EXPECT_EQ(app_->tabs.size(), 1u);
}

TEST_F(HeadlessFrame, WindowTitleFollowsTheActiveTabAndIsSentOnlyOnAChange) {
    new_untitled(*app_);
    frame();
    EXPECT_EQ(app_->window_title, "Document 1 — Quorvel");
    EXPECT_EQ(context_.title(), "Document 1 — Quorvel");
    EXPECT_EQ(context_.title_changes(), 1u);
    frame();
    EXPECT_EQ(context_.title_changes(), 1u);

    // Typing marks the tab as modified. That changes the title by a bullet and so counts as the
    // second change.
    type_text(app_->tabs[0], "x");
    frame();
    EXPECT_EQ(context_.title(), "Document 1 • — Quorvel");
    EXPECT_EQ(context_.title_changes(), 2u);

    // Closes the modified tab directly, without the prompt that the CloseTab command would raise.
    close_tab_now(*app_, 0);
    frame();  // the start page
    EXPECT_EQ(context_.title(), "Quorvel");
    EXPECT_EQ(context_.title_changes(), 3u);
}

// The frame has to take over the time before it runs the queue; otherwise the message would carry
// the time of the frame before instead of 42.5.
TEST_F(HeadlessFrame, FrameTimeStampsStatusMessages) {
    app_->pending = {cmd::AddComment{"a", "b"}};  // no tab: the hint
    frame(42.5);
    EXPECT_EQ(app_->now, 42.5);
    ASSERT_TRUE(app_->status);
    EXPECT_EQ(app_->status->time, 42.5);
}

// The first layout of an opened file runs out of memory (here on the thread that makes it
// ahead, whose fault comes out where it is taken): that open fails, the typed tab stays.
TEST_F(HeadlessFrame, AFirstLayoutThatRunsOutOfMemoryFailsOnlyThatOpen) {
    for (Language language : {Language::English, Language::Indonesian}) {
        set_ui_language(language);
        app_->tabs.clear();
        new_untitled(*app_);
        insert_text(app_->tabs[0].content, Position{0, 0}, "typed text", CharFormat{});
        frame();
        ASSERT_TRUE(app_->tabs[0].layout);
        context_.input().dropped_files = {write("huge.txt", "many\nparagraphs")};
        frame();
        ASSERT_EQ(app_->tabs.size(), 2u);
        ASSERT_EQ(app_->active, 1u);
        auto ahead = std::make_shared<LayoutAhead>();
        ahead->fail(std::make_exception_ptr(std::bad_alloc()));
        app_->tabs[1].layout.reset();
        app_->layouts_ahead[app_->tabs[1].tab_id] = ahead;
        frame(2.0);
        set_ui_language(Language::English);
        ASSERT_EQ(app_->tabs.size(), 1u);
        EXPECT_EQ(app_->active, 0u);
        EXPECT_EQ(app_->tabs[0].content.para(0).size(), 10u);
        ASSERT_TRUE(app_->status);
        EXPECT_EQ(app_->status->text, language == Language::English ? "Could not open huge.txt: not enough memory"
                                                                    : "Tidak bisa membuka huge.txt: memori tidak cukup");
        // The tab left goes on being shown and laid out.
        frame(3.0);
        EXPECT_TRUE(app_->tabs[0].layout);
    }
}

// The order of the list matters: the text file makes the tab that the picture after it is inserted
// into. The picture has PNG bytes under an upper-case TIFF name, so the name only marks it as a
// picture and the bytes decide how it is decoded.
TEST_F(HeadlessFrame, DroppedTextOpensAndADroppedPictureGoesIntoIt) {
    const std::string text = write("note.txt", "hello");
    const std::string picture = write("photo.TIFF", small_png());
    context_.input().dropped_files = {text, picture};
    frame();
    ASSERT_EQ(app_->tabs.size(), 1u);
    EXPECT_EQ(app_->tabs[0].title, "note.txt");
    EXPECT_EQ(app_->tabs[0].content.objects.size(), 1u);
    EXPECT_FALSE(app_->status);
}

// A closed tab's pictures leave the renderer with it, and the tab left keeps its own.
TEST_F(HeadlessFrame, AClosedTabsPictureTexturesAreDestroyed) {
    const auto picture_tab = [&](const char* name) {
        context_.input().dropped_files = {write(name, "text"), write("photo.png", small_png())};
        frame();
        ASSERT_EQ(app_->active_doc()->content.objects.size(), 1u);
    };
    // Frames until every picture shown has its texture (they decode on other threads).
    const auto shown = [&] {
        for (int i = 0; i < 500 && std::any_of(app_->tabs.begin(), app_->tabs.end(), [](const Doc& d) {
                            return !d.texture_cache || d.texture_cache->entries.empty();
                        });
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (size_t t = 0; t < app_->tabs.size(); ++t) {
                app_->active = t;
                frame();
            }
        }
    };
    const auto picture_textures = [&] {
        size_t n = 0;
        for (const auto& [id, t] : textures_.live) n += t.width == 4 && t.height == 2 ? 1 : 0;
        return n;
    };
    picture_tab("kept.txt");
    picture_tab("closed.txt");
    shown();
    ASSERT_EQ(picture_textures(), 2u);
    close_tab_now(*app_, 1);
    frame();
    EXPECT_EQ(picture_textures(), 1u);
    ASSERT_EQ(app_->tabs.size(), 1u);
    const TextureEntry* kept = app_->tabs[0].texture_cache->find(app_->tabs[0].content.doc_id, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(textures_.live.contains(kept->texture.value));
    close_tab_now(*app_, 0);
    frame();
    EXPECT_EQ(picture_textures(), 0u);
}

TEST_F(HeadlessFrame, ADroppedPictureThatDoesNotDecodeIsRefused) {
    new_untitled(*app_);
    // A refused picture must leave no trace in the document: the revision stays the same and no
    // undo step appears.
    const uint64_t revision = app_->tabs[0].content.revision;
    // Its header reads; its data does not.
    context_.input().dropped_files = {write("broken.png", test::from_hex(test::kHostilePictures[2]))};
    frame(7.0);
    ASSERT_EQ(app_->tabs.size(), 1u);
    EXPECT_TRUE(app_->tabs[0].content.objects.empty());
    EXPECT_EQ(app_->tabs[0].content.revision, revision);
    EXPECT_TRUE(app_->tabs[0].undo_stack.empty());
    ASSERT_TRUE(app_->status);
    // Only the start is compared; the text after the colon is left open and is printed on failure.
    EXPECT_TRUE(app_->status->text.starts_with("Could not insert broken.png: ")) << app_->status->text;
}

TEST_F(HeadlessFrame, TheZoomGestureActsOnTheTabThatTheDroppedFilesLeftActive) {
    new_untitled(*app_);
    type_text(app_->tabs[0], "draft");  // modified: the dropped file gets a tab of its own
    context_.input().time = 3.0;
    context_.input().dropped_files = {write("dropped.txt", "hello")};
    context_.input().zoom_factor = 1.5f;
    // As the shell runs them, before ImGui is given the input.
    frame_input_steps(*app_, context_);
    // The input still holds what the steps above did not take, since frame() replaces only the
    // time beforehand. A factor applied twice would give 1.5 × 1.5 = 2.25.
    frame(3.0);
    ASSERT_EQ(app_->tabs.size(), 2u);
    EXPECT_EQ(app_->active, 1u);
    EXPECT_FLOAT_EQ(app_->tabs[1].zoom, 1.5f);
    EXPECT_FLOAT_EQ(app_->tabs[0].zoom, 1.0f);
}

TEST_F(HeadlessFrame, APictureDroppedOnTheStartPageIsOpened) {
    const std::string picture = write("photo.png", small_png());
    context_.input().dropped_files = {picture};
    frame();
    // Opened as a file (as plain text, since it is no package); nothing to insert into.
    ASSERT_EQ(app_->tabs.size(), 1u);
    EXPECT_EQ(app_->tabs[0].title, "photo.png");
    EXPECT_TRUE(app_->tabs[0].content.objects.empty());
}

TEST_F(HeadlessFrame, UpdateMessagesAreDrainedAtTheStartOfTheFrame) {
    auto [tx, rx] = make_channel<UpdateMessage>();
    app_->update_rx = std::move(rx);
    tx.send(update_message::Available{"1.3.0", {Notes{"1.3.0", {"new"}, {"baru"}}}});
    // Both messages wait in the channel and one frame takes them both, so the later one decides
    // the state. Ready brings no notes, hence the empty list in place of those sent with
    // Available, and it brings the dismissed banner back.
    tx.send(update_message::Ready{"1.4.0", "/tmp/setup.exe", {}});
    app_->update_banner_dismissed = true;
    frame();
    EXPECT_EQ(app_->update_status, UpdateStatus(update_status::Ready{"1.4.0", "/tmp/setup.exe"}));
    EXPECT_TRUE(app_->release_notes.empty());
    EXPECT_FALSE(app_->update_banner_dismissed);
    tx.reset();
    frame();  // a closed channel is no failure
}

TEST_F(HeadlessFrame, StartPageAndRecentFilesDrawWithoutAClick) {
    // The second path ends in a slash and has no file name, which the page must still be able to
    // draw.
    app_->recent_files = {"/home/ana/Invitation.docx", "/home/ana/"};
    frame();
    EXPECT_TRUE(app_->tabs.empty());
    EXPECT_TRUE(app_->pending.empty());
}

// While the command line's files are still being read, the central area stays empty: no start
// page flashes up before their tabs; once they are all in, the start page is there again.
TEST_F(HeadlessFrame, NoStartPageWhileTheCommandLineFilesAreOnTheWay) {
    app_->recent_files = {"/home/ana/Invitation.docx"};
    auto start_page_shown = [] {
        ImGuiWindow* start = nullptr;
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::string_view(w->Name).find("##start") != std::string_view::npos) start = w;
        return start != nullptr && start->WasActive;
    };
    for (size_t on_the_way : {2u, 1u, 0u}) {
        SCOPED_TRACE(on_the_way);
        app_->files_on_the_way = on_the_way;
        frame();
        frame();  // WasActive tells of the frame before
        EXPECT_EQ(start_page_shown(), on_the_way == 0);
        EXPECT_EQ(context_.title(), "Quorvel");
    }
    // A tab that came already waits for the rest before its pages are laid out and shown.
    new_untitled(*app_);
    for (size_t on_the_way : {1u, 0u}) {
        SCOPED_TRACE(on_the_way);
        app_->files_on_the_way = on_the_way;
        frame();
        EXPECT_EQ(app_->tabs[0].layout != nullptr, on_the_way == 0);
        EXPECT_EQ(context_.title(), "Document 1 — Quorvel");
    }
}

// A recent file's tooltip has the style's padding and stands clear of its link.
TEST_F(HeadlessFrame, StartPageLinkTooltipIsPaddedAndClearOfTheLink) {
    app_->recent_files = {"/home/ana/Letters/Invitation.docx"};
    frame();
    // Down the page's middle until the link is under the pointer.
    const float x = 600.0f;
    // The first and last y at which a tooltip was seen; -1 means none so far.
    float top = -1.0f, bottom = -1.0f;
    ImGuiWindow* tooltip = nullptr;
    // One frame per point down the 800 points of the display, at half its width of 1200.
    for (float y = 0; y < 800; y += 1.0f) {
        ImGui::GetIO().MousePos = ImVec2(x, y);
        frame();
        ImGuiWindow* shown = nullptr;
        // ImGui keeps windows in its list after they stop being drawn, so Active picks out those
        // of the frame just run.
        for (ImGuiWindow* w : GImGui->Windows)
            if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active) shown = w;
        // Above the link the search goes on; below it the loop ends. The tooltip's position is
        // then the one it had for the link's last row.
        if (shown == nullptr) {
            if (top >= 0) break;
            continue;
        }
        if (top < 0) top = y;
        bottom = y;
        tooltip = shown;
    }
    ASSERT_NE(tooltip, nullptr) << "no link found";
    ASSERT_GT(bottom, top);
    EXPECT_EQ(tooltip->WindowPadding.x, ImGui::GetStyle().WindowPadding.x);
    EXPECT_EQ(tooltip->WindowPadding.y, ImGui::GetStyle().WindowPadding.y);
    EXPECT_GT(tooltip->WindowPadding.y, 0.0f);
    // Shown for the link's last row of points: it stands below that row, not over it.
    EXPECT_GT(tooltip->Pos.y, bottom);
    EXPECT_TRUE(app_->pending.empty());
}

TEST_F(HeadlessFrame, EachTabHasItsOwnScrollArea) {
    // Opened by hand, because frame() would have ended the frame before the ids could be asked
    // for.
    ImGui::NewFrame();
    EXPECT_NE(document_scroll_id(1), document_scroll_id(2));
    // 2^33 + 1 has the same low 32 bits as 1, so an id made from a tab number cut to 32 bits would
    // be the same for both.
    EXPECT_NE(document_scroll_id(1), document_scroll_id(uint64_t{1} << 33 | 1));
    ImGui::Render();
}

TEST(DroppedFileExtension, FollowsTheLastFullStop) {
    // The result is in lower case, and a full stop that starts the name does not count: ".png" has
    // no extension, while ".hidden.Tif" has "tif" from its second full stop.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/x/Photo.PNG", "png"}, {"/x/.png", std::nullopt}, {"/x/README", std::nullopt},
        {"..", std::nullopt},    {"/x/a.tar.GZ", "gz"},      {"/x/.hidden.Tif", "tif"},
    };
    for (const auto& [path, ext] : cases) EXPECT_EQ(dropped_file_extension(path), ext) << path;
    EXPECT_TRUE(is_picture_extension("jpeg"));
    EXPECT_FALSE(is_picture_extension("webp"));
}

// The limit itself is outside: at 17.9 the message is 7.9 seconds old and shows, at 18.0 it is
// exactly 8 and is gone.
TEST(StatusText, ShowsForLessThanEightSeconds) {
    App app;
    EXPECT_FALSE(visible_status_text(app));
    app.status = StatusMessage{"Saved a.docx", 10.0};
    app.now = 17.9;
    EXPECT_EQ(visible_status_text(app), "Saved a.docx");
    app.now = 18.0;
    EXPECT_FALSE(visible_status_text(app));
}

TEST(UpdateState, MessagesChangeTheStateAsTheirTableSays) {
    App app;
    app.update_checking = true;
    apply_update_message(app, update_message::UpToDate{});
    EXPECT_FALSE(app.update_checking);
    EXPECT_EQ(app.update_info, "Quorvel 1.2.0 is the latest version.");

    // The check is no longer marked as running, so the failure only returns the status to idle and
    // leaves the info text alone.
    app.update_status = update_status::Downloading{"1.3.0"};
    app.update_info = "kept";
    apply_update_message(app, update_message::Failed{"offline", false});
    EXPECT_TRUE(is_idle(app.update_status));
    EXPECT_EQ(app.update_info, "kept");  // nobody asked

    // The same message with the check running is reported, and ends the check.
    app.update_checking = true;
    apply_update_message(app, update_message::Failed{"offline", false});
    EXPECT_EQ(app.update_info, "Could not check for updates: offline");
    EXPECT_FALSE(app.update_checking);

    // Unlike Ready, Blocked leaves a dismissed banner dismissed.
    app.update_banner_dismissed = true;
    apply_update_message(app, update_message::Blocked{"1.3.0", {}});
    EXPECT_TRUE(app.update_banner_dismissed);
    EXPECT_EQ(app.update_status, UpdateStatus(update_status::Blocked{"1.3.0"}));
}

}  // namespace
}  // namespace quorvel
