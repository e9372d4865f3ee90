/*
 * Checks the App record and the functions that change it directly, without going through the
 * command layer. A test gets its App either from AppFixture or from app_new_with and a set of fake
 * services, calls one function such as add_tab, close_tab or set_status, and then reads the
 * record's fields back. Tab ids, the untitled count and the active index are state that successive
 * calls share, so many expectations depend on what was opened or closed earlier in the same test.
 * The UI language is process-wide, and a test that switches it has to put it back.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_fixture.h"
#include "platform/picture_fixtures.h"
#include "doc/editing.h"

namespace quorvel {
namespace {

using testing::AppFixture;

// Builds content to hand to add_tab. The text goes in at Position{0, 0}, which relies on
// new_document supplying a first paragraph. Empty text skips the insertion, so the content stays
// exactly as new_document made it.
DocContent one_paragraph(const std::string& text) {
    DocContent c = new_document();
    if (!text.empty()) insert_text(c, Position{0, 0}, text, CharFormat{});
    return c;
}

TEST(AppRecord, StartsWithTheTableValues) {
    AppFixture f;
    const App& a = *f.app;
    EXPECT_TRUE(a.tabs.empty());
    EXPECT_EQ(a.active, 0u);
    EXPECT_EQ(a.next_tab_id, 1u);
    EXPECT_EQ(a.untitled_count, 0u);
    EXPECT_EQ(a.last_text_color, (Rgb{0xC0, 0x00, 0x00}));
    EXPECT_EQ(a.last_highlight, (Rgb{0xFF, 0xFF, 0x00}));
    EXPECT_TRUE(a.comments_visible);
    EXPECT_FALSE(a.about_open || a.updates_open || a.update_checking || a.closing || a.close_confirmed);
    EXPECT_TRUE(is_idle(a.update_status));
    EXPECT_FALSE(a.prompt || a.status || a.insert_table_dialog || a.comment_dialog || a.clipboard);
    EXPECT_TRUE(a.window_title.empty());
}

// Returns a fresh set of fakes at every call and hands over their ownership, so two apps made in
// one test share no fake and the test keeps no pointer to them.
AppServices fake_services() {
    AppServices services;
    services.clipboard = std::make_unique<FakeClipboard>();
    services.file_dialogs = std::make_unique<FakeFileDialogs>();
    services.processes = std::make_unique<FakeProcessLauncher>();
    return services;
}

TEST(AppNew, WithoutFilesOneBlankDocument) {
    // The second argument fills the recent list and opens nothing: /r/a.docx stays listed while
    // the one tab is the blank document.
    auto app = app_new_with(fake_services(), {"/r/a.docx"});
    ASSERT_EQ(app->tabs.size(), 1u);
    EXPECT_EQ(app->tabs[0].title, "Document 1");
    EXPECT_EQ(app->active, 0u);
    EXPECT_FALSE(app->tabs[0].modified());
    EXPECT_EQ(app->recent_files, (std::vector<std::string>{"/r/a.docx"}));
    EXPECT_FALSE(app->status);
}

TEST(AppNew, CommandLineFilesOpenInOrderAndAFailureLeavesItsMessage) {
    testing::TempDir dir;
    // Declared after dir, so it is destroyed first: the old APPDATA is back before the folder it
    // pointed to is removed.
    testing::ScopedEnv appdata("APPDATA", dir.path().string().c_str());
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", "2");
    // The missing file stands in the middle to show that a failure does not stop the loop: two.txt
    // still opens and, as the last one opened, becomes active at index 1.
    auto app = app_new_with(fake_services(), {},
                            {(dir / "one.txt").string(), (dir / "missing.doc").string(), (dir / "two.txt").string()});
    ASSERT_EQ(app->tabs.size(), 2u);
    EXPECT_EQ(app->tabs[0].title, "one.txt");
    EXPECT_EQ(app->tabs[1].title, "two.txt");
    EXPECT_EQ(app->active, 1u);
    ASSERT_TRUE(app->status);
    EXPECT_TRUE(app->status->text.starts_with("missing.doc: ")) << app->status->text;
    // No frame has set the app's clock yet, so the message is stamped with time zero.
    EXPECT_EQ(app->status->time, 0.0);

    auto none = app_new_with(fake_services(), {}, {(dir / "missing.txt").string()});
    ASSERT_EQ(none->tabs.size(), 1u);  // the blank document after all
    EXPECT_EQ(none->tabs[0].title, "Document 1");
    ASSERT_TRUE(none->status);
    // The wording differs from the .doc case above, where the message begins with the bare file
    // name. Just the start is compared, because the reason follows it.
    EXPECT_TRUE(none->status->text.starts_with("Could not open missing.txt")) << none->status->text;
}

TEST(AppNew, UpdatesAreConnectedBeforeTheCommandLineFilesOpen) {
    testing::TempDir dir;
    testing::ScopedEnv appdata("APPDATA", dir.path().string().c_str());
    testing::write_file(dir / "one.txt", "1");
    // Runs once with a file and once without, as the connecting callback must come first on both
    // paths.
    for (const std::vector<std::string>& files : {std::vector<std::string>{(dir / "one.txt").string()},
                                                 std::vector<std::string>{}}) {
        // Starts at a count that no run here can produce, so a callback that is not called fails
        // the check for zero below.
        size_t tabs_seen = 99;
        std::vector<std::string> recent_seen;
        auto app = app_new_with(fake_services(), {"/r/a.docx"}, files, [&](App& a) {
            tabs_seen = a.tabs.size();
            recent_seen = a.recent_files;
        });
        EXPECT_EQ(tabs_seen, 0u);  // neither the file nor the blank document yet
        EXPECT_EQ(recent_seen, std::vector<std::string>{"/r/a.docx"});
        // Both runs end with one tab: the opened file in the first, the blank document in the
        // second.
        EXPECT_EQ(app->tabs.size(), 1u);
    }
}

TEST(AppRecord, UpdateChannelsHaveNoThreadBehindThem) {
    AppFixture f;
    std::optional<UpdateMessage> message;
    // With no sender left, receiving reports Closed instead of an empty queue, and sending returns
    // false. The update commands depend on that false to avoid waiting for an answer.
    EXPECT_EQ(f.app->update_rx.try_receive(message), ReceiveStatus::Closed);
    EXPECT_FALSE(f.app->update_request_tx.send(UpdateRequest{}));
}

TEST(AppRecord, FirstUntitledTabIsDocumentOneAndUnmodified) {
    AppFixture f;
    new_untitled(*f.app);
    ASSERT_EQ(f.app->tabs.size(), 1u);
    EXPECT_EQ(f.doc().title, "Document 1");
    EXPECT_FALSE(f.doc().modified());
    EXPECT_EQ(f.doc().tab_id, 1u);
    EXPECT_EQ(f.doc().zoom, 1.0f);
    EXPECT_FALSE(f.doc().path);

    // The title is composed when the tab is made, so the language has to be switched around this
    // one call. The count carries on across languages: the second untitled tab is number 2
    // although the word for it changes.
    set_ui_language(Language::Indonesian);
    new_untitled(*f.app);
    set_ui_language(Language::English);
    EXPECT_EQ(f.doc().title, "Dokumen 2");
    EXPECT_EQ(f.app->active, 1u);
}

TEST(AddTab, ReplacesOnlyAnUntouchedBlankTabAndOnlyForADocumentWithAPath) {
    struct Case {
        const char* name;
        bool modify_blank;       // type a character and delete it again
        bool blank_has_text;     // the active tab holds text (saved, so unmodified)
        bool new_has_path;
        bool replaced;
    };
    const Case cases[] = {
        {"untouched blank, file", false, false, true, true},
        {"untouched blank, template without path", false, false, false, false},
        {"typed and deleted", true, false, true, false},
        {"blank tab with saved text", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        new_untitled(*f.app);
        // Refers into the tabs that add_tab is about to change, so the checks after that call go
        // through f.doc() instead.
        Doc& blank = f.doc();
        // The text ends up empty again, but the two edits still count as use, and the tab must not
        // be replaced.
        if (c.modify_blank) {
            insert_text(blank.content, Position{0, 0}, "x", CharFormat{});
            delete_range(blank.content, Position{0, 0}, Position{0, 1});
        }
        if (c.blank_has_text) {
            insert_text(blank.content, Position{0, 0}, "x", CharFormat{});
            // Matching the saved revision to the current one makes modified() false, which leaves
            // the text itself as the one reason to keep the tab.
            blank.saved_revision = blank.content.revision;
        }
        std::optional<std::string> path;
        if (c.new_has_path) path = "/tmp/letter.docx";
        add_tab(*f.app, one_paragraph("opened"), path, "letter.docx", false, {});
        EXPECT_EQ(f.app->tabs.size(), c.replaced ? 1u : 2u);
        EXPECT_EQ(f.app->active, c.replaced ? 0u : 1u);
        EXPECT_EQ(f.doc().title, "letter.docx");
        EXPECT_EQ(f.doc().tab_id, 2u);  // a new id also when it takes the old tab's place
        // The blank tab took id 1 and the new one id 2, so the next is 3 whether or not the blank
        // one was replaced.
        EXPECT_EQ(f.app->next_tab_id, 3u);
        EXPECT_FALSE(f.doc().modified());
    }
}

TEST(AddTab, KeepsWarningsAndThePlainTextFlag) {
    AppFixture f;
    add_tab(*f.app, one_paragraph("a"), std::string("/x/a.txt"), "a.txt", true, {2, 0});
    EXPECT_TRUE(f.doc().plain_text);
    // The values are given out of numeric order, so sorting them or dropping the zero would show.
    EXPECT_EQ(f.doc().warnings, (std::vector<DocWarning>{2, 0}));
    EXPECT_FALSE(f.doc().warnings_dismissed);
    EXPECT_FALSE(f.doc().lossy_save_confirmed);
}

TEST(CloseTab, FixesTheActiveIndex) {
    struct Case {
        size_t tabs, active, closed, active_after;
    };
    const Case cases[] = {
        {3, 2, 0, 1},  // closing before the active tab shifts it down
        {3, 2, 2, 1},  // the active last tab: the new last one
        {3, 0, 0, 0},  // the tab that moves into its place
        {3, 0, 2, 0},  // closing after it changes nothing
        {1, 0, 0, 0},  // no tab left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tabs << " tabs, active " << c.active << ", closing " << c.closed);
        // The untitled tabs are unmodified, so close_tab has nothing to ask and must give the same
        // result as close_tab_now.
        for (bool now : {false, true}) {
            AppFixture f;
            for (size_t i = 0; i < c.tabs; ++i) new_untitled(*f.app);
            // Opening tabs leaves the last one active, so the case's own index has to be set
            // afterwards.
            f.app->active = c.active;
            if (now) {
                close_tab_now(*f.app, c.closed);
            } else {
                close_tab(*f.app, c.closed);
            }
            EXPECT_EQ(f.app->tabs.size(), c.tabs - 1);
            EXPECT_EQ(f.app->active, c.active_after);
        }
    }
}

TEST(CloseTab, ModifiedTabAsksFirstAndChangesOnlyActiveAndPrompt) {
    AppFixture f;
    new_untitled(*f.app);
    new_untitled(*f.app);
    // Edits tab 0 while tab 1 is active, so the check below can tell that asking also brings the
    // tab in question to the front.
    insert_text(f.app->tabs[0].content, Position{0, 0}, "draft", CharFormat{});
    close_tab(*f.app, 0);
    EXPECT_EQ(f.app->tabs.size(), 2u);
    EXPECT_EQ(f.app->active, 0u);
    ASSERT_TRUE(f.app->prompt);
    // The prompt holds the tab's id, not its index, which would shift if another tab closed before
    // the answer.
    EXPECT_EQ(*f.app->prompt, (PendingPrompt{PromptKind::CloseUnsaved, f.app->tabs[0].tab_id}));

    close_tab(*f.app, 7);  // past the end: nothing
    EXPECT_EQ(f.app->tabs.size(), 2u);

    // The draft is still unsaved here, yet the tab goes: whoever calls this must have settled the
    // question beforehand.
    close_tab_now(*f.app, 0);  // no test at all
    EXPECT_EQ(f.app->tabs.size(), 1u);
}

TEST(SetStatus, StampsWithTheFrameTimeAndReplaces) {
    AppFixture f;
    f.app->now = 12.5;
    set_status(*f.app, "first");
    set_status(*f.app, "second");
    ASSERT_TRUE(f.app->status);
    EXPECT_EQ(f.app->status->text, "second");
    EXPECT_EQ(f.app->status->time, 12.5);
}

TEST(InsertPictureFile, ReportsAReadFailureEvenWithoutATab) {
    AppFixture f;
    // There is no tab to insert into, so a message here shows that the file is read before the
    // lack of a tab can end the call.
    insert_picture_file(*f.app, (f.dir / "missing.png").string());
    ASSERT_TRUE(f.app->status);
    EXPECT_TRUE(f.app->status->text.starts_with("Could not insert missing.png: ")) << f.app->status->text;
}

TEST(InsertPictureFile, DecodeFailureLeavesTheDocumentAlone) {
    // No picture at all, and a picture whose header reads but whose data does not.
    const std::string files[] = {"not a picture", test::from_hex(test::kHostilePictures[1])};
    for (const std::string& bytes : files) {
        AppFixture f;
        Doc& d = f.tab_with("text");
        // Taken after tab_with has put its text in, so the comparison below covers the picture
        // call alone.
        const uint64_t revision = d.content.revision;
        testing::write_file(f.dir / "bad.png", bytes);
        insert_picture_file(*f.app, (f.dir / "bad.png").string());
        ASSERT_TRUE(f.app->status);
        EXPECT_TRUE(f.app->status->text.starts_with("Could not insert bad.png: ")) << f.app->status->text;
        EXPECT_EQ(d.content.revision, revision);
        EXPECT_TRUE(d.undo_stack.empty());
        // A failed decode must not leave an unused object behind in the document either.
        EXPECT_TRUE(d.content.objects.empty());
    }
}

}  // namespace
}  // namespace quorvel
