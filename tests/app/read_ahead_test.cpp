#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/read_ahead.h"
#include "layout/layout_ahead.h"
#include "app_fixture.h"
#include "failing_allocator.h"
#include "gui/shell.h"
#include "gui/texture_null.h"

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

// The listed file's result once the reading thread handed it over.
std::optional<Result<OpenedDocument>> wait_ready(FilesReadAhead& ahead, size_t index) {
    for (int i = 0; i < 3000; ++i) {
        if (auto read = ahead.take_ready(index)) return read;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "file " << index << " never came";
    return std::nullopt;
}

// The reading thread runs out of memory at each of its allocations in turn after it first
// reported a file: every listed file still comes, read or with its message, and nothing leaves
// the thread (that would end the program).
TEST(FilesReadAhead, RunningOutOfMemoryOnTheReadingThreadLosesNoFile) {
    testing::TempDir dir;
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", "2");
    const std::vector<std::string> files = {(dir / "one.txt").string(), (dir / "two.txt").string()};
    for (size_t index = 0; index < 60; ++index) {
        SCOPED_TRACE(index);
        FilesReadAhead ahead(files);
        std::atomic<bool> armed{false};
        ahead.on_each_read([&armed, index] {
            if (!armed.exchange(true)) test::fail_allocation_on_this_thread(index);
        });
        for (size_t i = 0; i < files.size(); ++i) {
            std::optional<Result<OpenedDocument>> read;
            ASSERT_NO_THROW(read = wait_ready(ahead, i));
            ASSERT_TRUE(read);
            if (*read) {
                EXPECT_EQ(text_of(*read), i == 0 ? "1" : "2");
            }
        }
    }
}

// Each listed file is read once, ahead, and taken once; a failure keeps the message
// load_document gives.
TEST(FilesReadAhead, GivesEachListedFileOnce) {
    testing::TempDir dir;
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", "2");
    const std::string one = (dir / "one.txt").string(), two = (dir / "two.txt").string();
    const std::string missing = (dir / "missing.txt").string();
    FilesReadAhead ahead({one, missing, two});
    auto first_two = wait_ready(ahead, 2);
    testing::write_file(dir / "one.txt", "changed");
    auto first_one = wait_ready(ahead, 0);
    ASSERT_TRUE(first_one && first_two);
    ASSERT_TRUE(*first_one && *first_two);
    EXPECT_EQ(text_of(*first_one), "1");  // read before the change
    EXPECT_EQ(text_of(*first_two), "2");
    EXPECT_EQ((*first_one)->title, "one.txt");
    EXPECT_EQ((*first_one)->path, one);
    EXPECT_FALSE(ahead.take_ready(0)) << "taken once";
    EXPECT_FALSE(ahead.take_ready(3)) << "not listed";

    auto failed = wait_ready(ahead, 1);
    ASSERT_TRUE(failed);
    ASSERT_FALSE(*failed);
    EXPECT_EQ(failed->error().message(), load_document(missing).error().message());
}

// A file is handed over while a later one is still being read: its tab need not wait for the
// whole command line.
TEST(FilesReadAhead, AFileComesWhileALaterOneIsStillBeingRead) {
    testing::TempDir dir;
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", "2");
    const fs::path slow = dir / "slow.txt";
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    std::atomic<int> woken{0};
    std::optional<Result<OpenedDocument>> first;
    {
        FilesReadAhead ahead({(dir / "one.txt").string(), (dir / "two.txt").string(), slow.string()});
        ahead.on_each_read([&woken] { ++woken; });
        // The slow file's bytes come, and its end, only when this scope ends, whatever happens in
        // it; holding both ends, nothing here waits for the reading thread.
        struct Writer {
            int fd;
            ~Writer() {
                if (fd < 0) return;
                [[maybe_unused]] const ssize_t n = ::write(fd, "3", 1);
                ::close(fd);
            }
        } writer{::open(slow.c_str(), O_RDWR)};
        ASSERT_GE(writer.fd, 0);
        first = wait_ready(ahead, 0);
    }
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(text_of(*first), "1");
    EXPECT_GE(woken.load(), 1);
}

TEST(FilesReadAhead, OpensTheCommandLineTabsAsAReadOnTheSpotDoes) {
    testing::TempDir dir;
    testing::ScopedEnv appdata("APPDATA", dir.path().string().c_str());
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", "2");
    NullTextureBackend textures;
    ShellContext context = ShellContext::headless(textures);
    const std::vector<std::vector<std::string>> lists{
        {(dir / "one.txt").string(), (dir / "missing.doc").string(), (dir / "one.txt").string(),
         (dir / "two.txt").string()},
        {(dir / "missing.doc").string(), (dir / "missing.txt").string()},  // the blank one comes last
    };
    for (const auto& files : lists) {
        SCOPED_TRACE(files.size());
        FilesReadAhead ahead(files);
        auto read = app_new_with({}, {}, {}, [&](App& app) { app.files_on_the_way = files.size(); });
        ASSERT_TRUE(read->tabs.empty()) << "no blank document while the files are on the way";
        for (size_t i = 0; i < files.size(); ++i) {
            auto opened = wait_ready(ahead, i);
            ASSERT_TRUE(opened);
            EXPECT_EQ(read->files_on_the_way, files.size() - i);
            if (i > 0) {
                EXPECT_TRUE(read->tabs.empty() || read->tabs.back().title != "Document 1");
            }
            open_file_on_the_way(*read, context, files[i], std::move(*opened));
        }
        EXPECT_EQ(read->files_on_the_way, 0u);
        auto direct = app_new_with({}, {}, files);
        ASSERT_EQ(read->tabs.size(), direct->tabs.size());
        for (size_t i = 0; i < read->tabs.size(); ++i) {
            EXPECT_EQ(read->tabs[i].title, direct->tabs[i].title);
            EXPECT_EQ(read->tabs[i].path, direct->tabs[i].path);
        }
        EXPECT_EQ(read->active, direct->active);
        EXPECT_EQ(read->untitled_count, direct->untitled_count);
        ASSERT_TRUE(read->status && direct->status);
        EXPECT_EQ(read->status->text, direct->status->text);
        EXPECT_EQ(read->recent_files, direct->recent_files);
    }
}

// The last listed file that opens comes with its layout on the way, begun once the window shows
// and equal to one made on the spot; the files before it and one that fails have none.
TEST(FilesReadAhead, TheLastFileThatOpensIsLaidOutOnceTheWindowShows) {
    testing::TempDir dir;
    std::string text;
    for (int i = 0; i < 300; ++i) text += "A line of the file that the layout wraps over a few rows of its page.\n";
    testing::write_file(dir / "one.txt", "1");
    testing::write_file(dir / "two.txt", text);
    const std::string one = (dir / "one.txt").string(), two = (dir / "two.txt").string();
    const std::string missing = (dir / "missing.txt").string();
    FilesReadAhead ahead({one, two, missing});
    auto first_read = wait_ready(ahead, 0);
    auto last_read = wait_ready(ahead, 1);
    auto failed_read = wait_ready(ahead, 2);
    ASSERT_TRUE(first_read && last_read && failed_read);
    Result<OpenedDocument>& first = *first_read;
    Result<OpenedDocument>& last = *last_read;
    Result<OpenedDocument>& failed = *failed_read;
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->layout_ahead, nullptr);
    ASSERT_NE(last->layout_ahead, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), load_document(missing).error().message());
    EXPECT_FALSE(last->layout_ahead->take(false)) << "not begun before the window shows";

    ahead.window_shown();
    std::optional<LaidOutAhead> made = last->layout_ahead->take(true);
    ASSERT_TRUE(made);
    GalleyCache fresh;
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
