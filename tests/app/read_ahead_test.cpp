/*
 * Checks that a document read ahead of its use comes out the same as one read when asked for. Each
 * test writes files into a temporary folder, gives their paths to a FilesReadAhead and then calls
 * take for one path at a time, which yields an opened document or the load error. The layout that
 * comes with the last file that opens has a second stage: window_shown has to be called before
 * layout_ahead has anything to give.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/read_ahead.h"
#include "layout/layout_ahead.h"
#include "app_fixture.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Looks at paragraph 0 alone and narrows each code point to one char, so it suits the short ASCII
// files written here. The result is dereferenced unchecked: assert that it opened first.
std::string text_of(const Result<OpenedDocument>& opened) {
    std::string out;
    for (char32_t c : opened->content.para(0).chars) out += static_cast<char>(c);
    return out;
}

// Each listed file is read once ahead; a second ask, or a path not listed, reads the file as it
// is now, and a failure keeps the message load_document gives.
TEST(FilesReadAhead, GivesEachListedFileOnceThenReadsAgain) {
    testing::TempDir dir;
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", "2");
    const std::string one = (dir / "one.txt").string(), two = (dir / "two.txt").string();
    const std::string missing = (dir / "missing.txt").string();
    FilesReadAhead ahead({one, missing, two});
    // The second path is taken before the first, so the order of asking need not follow the order
    // of the list. The "1" expected below also needs one.txt to have been read by the time this
    // call returns, because the file changes right after it.
    auto first_two = ahead.take(two);
    testing::write_file(dir / "one.txt", "changed");
    auto first_one = ahead.take(one);
    ASSERT_TRUE(first_one && first_two);
    EXPECT_EQ(text_of(first_one), "1");  // read before the change
    EXPECT_EQ(text_of(first_two), "2");
    EXPECT_EQ(first_one->title, "one.txt");
    EXPECT_EQ(first_one->path, one);

    auto again = ahead.take(one);
    ASSERT_TRUE(again);
    EXPECT_EQ(text_of(again), "changed");
    auto failed = ahead.take(missing);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), load_document(missing).error().message());
}

TEST(FilesReadAhead, OpensTheCommandLineTabsAsAReadOnTheSpotDoes) {
    testing::TempDir dir;
    // Keeps anything looked up under APPDATA inside the temporary folder, so the recent files
    // compared below do not depend on the machine.
    testing::ScopedEnv appdata("APPDATA", dir.path().string().c_str());
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", "2");
    // One path is listed twice and one does not exist, so the comparison of tabs, active tab and
    // status covers a duplicate and a failure too.
    const std::vector<std::string> files{(dir / "one.txt").string(), (dir / "missing.doc").string(),
                                         (dir / "one.txt").string(), (dir / "two.txt").string()};
    FilesReadAhead ahead(files);
    auto read = app_new_with({}, {}, files, {}, [&ahead](const std::string& path) { return ahead.take(path); });
    auto direct = app_new_with({}, {}, files);
    // The loop indexes both tab lists by the size of the first, so unequal sizes must stop the
    // test here.
    ASSERT_EQ(read->tabs.size(), direct->tabs.size());
    for (size_t i = 0; i < read->tabs.size(); ++i) {
        EXPECT_EQ(read->tabs[i].title, direct->tabs[i].title);
        EXPECT_EQ(read->tabs[i].path, direct->tabs[i].path);
    }
    EXPECT_EQ(read->active, direct->active);
    ASSERT_TRUE(read->status && direct->status);
    EXPECT_EQ(read->status->text, direct->status->text);
    EXPECT_EQ(read->recent_files, direct->recent_files);
}

// The last listed file that opens comes with its layout on the way, begun once the window shows
// and equal to one made on the spot; the files before it and one that fails have none.
TEST(FilesReadAhead, TheLastFileThatOpensIsLaidOutOnceTheWindowShows) {
    testing::TempDir dir;
    std::string text;
    // Enough text for more than one page, as the check on want.page_count confirms. With a single
    // page the page numbers of the lines would agree whatever the layout did.
    for (int i = 0; i < 300; ++i) text += "A line of the file that the layout wraps over a few rows of its page.\n";
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", text);
    const std::string one = (dir / "one.txt").string(), two = (dir / "two.txt").string();
    const std::string missing = (dir / "missing.txt").string();
    // The missing file stands last on purpose: the layout must go to two.txt, the last one that
    // opens, and not be lost because the final entry fails.
    FilesReadAhead ahead({one, two, missing});
    auto first = ahead.take(one);
    auto last = ahead.take(two);
    auto failed = ahead.take(missing);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->layout_ahead, nullptr);
    ASSERT_NE(last->layout_ahead, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), load_document(missing).error().message());
    // Asking too early gives nothing but does not use the layout up: the same object still gives
    // it to take(true) below.
    EXPECT_FALSE(last->layout_ahead->take(false)) << "not begun before the window shows";

    ahead.window_shown();
    std::optional<LaidOutAhead> made = last->layout_ahead->take(true);
    ASSERT_TRUE(made);
    GalleyCache fresh;
    // Laid out at the zoom of a default Doc and with an empty cache. The layout made ahead must
    // have used the same zoom, or line positions and page counts would differ.
    const DocLayout want = layout_document(last->content, Doc{}.zoom, fresh);
    EXPECT_EQ(made->layout->revision, last->content.revision);
    EXPECT_EQ(made->layout->page_count, want.page_count);
    EXPECT_GT(want.page_count, 1u);
    EXPECT_EQ(made->layout->para_first_line, want.para_first_line);
    ASSERT_EQ(made->layout->lines.size(), want.lines.size());
    for (size_t i = 0; i < want.lines.size(); ++i) {
        EXPECT_EQ(made->layout->lines[i].page, want.lines[i].page) << i;
        EXPECT_EQ(made->layout->lines[i].y, want.lines[i].y) << i;
        EXPECT_EQ(made->layout->lines[i].char_count, want.lines[i].char_count) << i;
    }
}

}  // namespace
}  // namespace quorvel
