#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/file_roads.h"
#include "app_fixture.h"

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

    open_path(*f.app, real.string());
    open_path(*f.app, (f.dir / "other.txt").string());
    ASSERT_EQ(f.app->tabs.size(), 2u);
    const std::vector<std::string> recent = f.app->recent_files;
    // Changed on disk meanwhile: the open tab still wins, nothing is read again.
    testing::write_file(real, "changed");

    for (const fs::path& alias : {f.dir / "link.txt", f.dir / "sub" / ".." / "notes.txt"}) {
        f.app->active = 1;
        f.app->status.reset();
        open_path(*f.app, alias.string());
        EXPECT_EQ(f.app->tabs.size(), 2u) << alias;
        EXPECT_EQ(f.app->active, 0u) << alias;
        EXPECT_FALSE(f.app->status) << alias;
        EXPECT_EQ(f.app->recent_files, recent) << alias;
    }
    EXPECT_EQ(f.text_of(f.app->tabs[0]), "first");
}

TEST(OpenPath, TheSameNameInAnotherFolderOpensItsOwnTab) {
    AppFixture f;
    testing::write_file(f.dir / "a" / "x.txt", "a");
    testing::write_file(f.dir / "b" / "x.txt", "b");
    open_path(*f.app, (f.dir / "a" / "x.txt").string());
    open_path(*f.app, (f.dir / "b" / "x.txt").string());
    ASSERT_EQ(f.app->tabs.size(), 2u);
    EXPECT_EQ(f.app->active, 1u);
    EXPECT_EQ(f.text_of(f.doc()), "b");
}

}  // namespace
}  // namespace quorvel
