/*
 * Drives opening files through the whole application object, both directly with open_path and
 * through the open dialog command. The tests watch the state that opening shares: the list of
 * tabs, the active index, the recent files and the status message. They cover when a file gets a
 * new tab, takes over an untouched blank one or only activates an existing one, and that a failure
 * changes nothing but the status. The dialog is a fake whose answer is set beforehand and whose
 * requests are recorded.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/file_roads.h"
#include "app_fixture.h"
#include "docx/save_docx.h"

namespace quorvel {
namespace {

using testing::AppFixture;
namespace fs = std::filesystem;

TEST(OpenPath, AFileAlreadyOpenUnderAnotherNameOnlyActivatesItsTab) {
    AppFixture f;
    const fs::path real = f.dir / "notes.txt";
    testing::write_file(real, "first");
    fs::create_directories(f.dir / "sub");
    fs::create_symlink(real, f.dir / "link.txt");
    testing::write_file(f.dir / "other.txt", "other");

    // The real file must open first, so that it holds tab 0 and the other file holds tab 1.
    open_path(*f.app, real.string());
    open_path(*f.app, (f.dir / "other.txt").string());
    ASSERT_EQ(f.app->tabs.size(), 2u);
    const std::vector<std::string> recent = f.app->recent_files;
    // Changed on disk meanwhile: the open tab still wins, nothing is read again.
    testing::write_file(real, "changed");

    // One alias is a symbolic link and the other goes through sub and back, which needs the folder
    // sub to exist.
    for (const fs::path& alias : {f.dir / "link.txt", f.dir / "sub" / ".." / "notes.txt"}) {
        // Starting from the other tab makes the switch to tab 0 visible.
        f.app->active = 1;
        f.app->status.reset();
        open_path(*f.app, alias.string());
        EXPECT_EQ(f.app->tabs.size(), 2u) << alias;
        EXPECT_EQ(f.app->active, 0u) << alias;
        EXPECT_FALSE(f.app->status) << alias;
        // Activating an open tab does not move its file within the recent list either.
        EXPECT_EQ(f.app->recent_files, recent) << alias;
    }
    EXPECT_EQ(f.text_of(f.app->tabs[0]), "first");
}

TEST(OpenPath, TheSameNameInAnotherFolderOpensItsOwnTab) {
    AppFixture f;
    // Both tabs get the title x.txt, so a check by name alone would wrongly take the second file
    // as already open.
    testing::write_file(f.dir / "a" / "x.txt", "a");
    testing::write_file(f.dir / "b" / "x.txt", "b");
    open_path(*f.app, (f.dir / "a" / "x.txt").string());
    open_path(*f.app, (f.dir / "b" / "x.txt").string());
    ASSERT_EQ(f.app->tabs.size(), 2u);
    EXPECT_EQ(f.app->active, 1u);
    EXPECT_EQ(f.text_of(f.doc()), "b");
}

TEST(OpenDialog, EachChosenFileOpensInTheDialogsOrderTheLastActive) {
    AppFixture f;
    new_untitled(*f.app);  // untouched: the first file takes its place
    // Kept to tell a replaced tab from a reused position: three files end in three tabs, not four,
    // and tab 0 is no longer the blank one.
    const uint64_t blank_id = f.doc().tab_id;
    std::vector<fs::path> files;
    for (const char* name : {"one.txt", "two.md", "three.log"}) {
        testing::write_file(f.dir / name, name);
        files.push_back(f.dir / name);
    }
    f.dialogs->answer = files;
    f.run(cmd::OpenDocument{});
    ASSERT_EQ(f.app->tabs.size(), 3u);
    EXPECT_EQ(f.app->active, 2u);
    EXPECT_NE(f.app->tabs[0].tab_id, blank_id);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(f.app->tabs[i].title, files[i].filename().string());
    // The recent list runs newest first, the reverse of the order in which the files were opened.
    EXPECT_EQ(f.app->recent_files,
              (std::vector<std::string>{files[2].string(), files[1].string(), files[0].string()}));

    // The next dialog starts in the folder of the active tab's file.
    f.dialogs->answer.clear();
    f.run(cmd::OpenDocument{});
    ASSERT_EQ(f.dialogs->requests.size(), 2u);
    EXPECT_EQ(f.dialogs->requests[1].options.start_folder, f.dir.path());
    // An empty answer opens nothing, so the three tabs remain.
    EXPECT_EQ(f.app->tabs.size(), 3u);
}

TEST(OpenPath, ATemplateOpensWithoutAPathBesideTheBlankTabAndIsStillRecent) {
    AppFixture f;
    new_untitled(*f.app);
    auto package = save_docx(new_document());
    ASSERT_TRUE(package);
    const fs::path letter = f.dir / "Letter.dotx";
    testing::write_file(letter, *package);
    open_path(*f.app, letter.string());
    // Unlike an ordinary file, a template leaves the untouched blank tab in place, hence two tabs.
    ASSERT_EQ(f.app->tabs.size(), 2u);
    EXPECT_EQ(f.app->active, 1u);
    EXPECT_EQ(f.doc().title, "Letter.dotx");
    EXPECT_FALSE(f.doc().path);
    EXPECT_EQ(f.app->recent_files, std::vector<std::string>{letter.string()});
    // Without a path it is never "already open": a second open gives a second tab.
    open_path(*f.app, letter.string());
    EXPECT_EQ(f.app->tabs.size(), 3u);
}

TEST(OpenPath, AFailedOpenLeavesTabsActiveTabAndRecentFiles) {
    testing::ScopedLanguage english(Language::English);
    AppFixture f;
    new_untitled(*f.app);
    // A .txt with the ZIP signature goes to the package reader, and its error is the message.
    const fs::path fake = f.dir / "fake.txt";
    testing::write_file(fake, std::string("PK\x03\x04 not a package"));
    const fs::path refused = f.dir / "old.RTF";
    testing::write_file(refused, "{\\rtf1}");
    // A known entry is put in first, so both an added path and a cleared list would be noticed.
    f.app->recent_files = {"/x/kept.docx"};
    const std::pair<fs::path, std::string> cases[] = {
        {fake, "Could not open fake.txt: "},
        {f.dir / "missing.docx", "Could not open missing.docx: No such file or directory"},
        {refused, "old.RTF: this format is not supported yet \u2014 save it as .docx in Word or LibreOffice first."},
    };
    for (const auto& [path, message] : cases) {
        // Clearing the status ties each message to its own case and not to the one before.
        f.app->status.reset();
        open_path(*f.app, path.string());
        EXPECT_EQ(f.app->tabs.size(), 1u) << path;
        EXPECT_EQ(f.app->active, 0u) << path;
        EXPECT_EQ(f.app->recent_files, std::vector<std::string>{"/x/kept.docx"}) << path;
        ASSERT_TRUE(f.app->status) << path;
        // Only the start is compared, because for fake.txt the rest is the package reader's own
        // reason.
        EXPECT_TRUE(f.app->status->text.starts_with(message)) << f.app->status->text;
    }
}

}  // namespace
}  // namespace quorvel
