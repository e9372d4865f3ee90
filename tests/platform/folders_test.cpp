/*
 * Tests where the program finds its folders and its own executable. The lookup tests set
 * environment variables through ScopedEnv and then call system_folders, so the order of the
 * fallbacks shows in the result. The PrivateTemp tests work on real directories below a root of
 * their own, made before each test and removed after it, and check which existing entries
 * private_temp_folder accepts.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scoped_env.h"

using namespace quorvel;
namespace fs = std::filesystem;

TEST(Folders, EachRoleFallsBackInOrder) {
    using Env = std::vector<std::pair<const char*, std::optional<std::string>>>;
    // An env value of nullopt stands for an unset variable, as opposed to an empty one.
    struct Case {
        const char* name;
        Env env;
        std::optional<fs::path> app_data, local_app_data;
        fs::path temp;
    };
    // Every row names the same six variables, so nothing from the machine's environment can decide
    // a result. For app_data the order is APPDATA, XDG_CONFIG_HOME, then .config below HOME. In
    // the last row APPDATA is empty and XDG_CONFIG_HOME relative, so the answer is
    // /home/u/.config.
    const Case cases[] = {
        {"windows names win",
         {{"APPDATA", "/w/roaming"}, {"XDG_CONFIG_HOME", "/x/config"}, {"LOCALAPPDATA", "/w/local"},
          {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}, {"TMPDIR", "/t"}},
         "/w/roaming", "/w/local", "/t"},
        {"xdg next",
         {{"APPDATA", std::nullopt}, {"XDG_CONFIG_HOME", "/x/config"}, {"LOCALAPPDATA", std::nullopt},
          {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}, {"TMPDIR", std::nullopt}},
         "/x/config", "/x/state", "/tmp"},
        {"home last",
         {{"APPDATA", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"LOCALAPPDATA", std::nullopt},
          {"XDG_STATE_HOME", std::nullopt}, {"HOME", "/home/u"}, {"TMPDIR", std::nullopt}},
         "/home/u/.config", "/home/u/.local/state", "/tmp"},
        {"empty and relative values are passed over",
         {{"APPDATA", ""}, {"XDG_CONFIG_HOME", "relative/config"}, {"LOCALAPPDATA", ""}, {"XDG_STATE_HOME", ""},
          {"HOME", "/home/u"}, {"TMPDIR", ""}},
         "/home/u/.config", "/home/u/.local/state", "/tmp"},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        for (const auto& [name, value] : c.env) env.set(name, value);
        Folders folders = system_folders();
        EXPECT_EQ(folders.app_data, c.app_data) << c.name;
        EXPECT_EQ(folders.local_app_data, c.local_app_data) << c.name;
        EXPECT_EQ(folders.temp, c.temp) << c.name;
    }
}

TEST(Folders, HomeFromPasswordDatabaseWhenHomeUnset) {
    ScopedEnv env;
    // The two variables that rank above HOME have to go as well, or they would answer first.
    for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "HOME"}) env.set(name, std::nullopt);
    Folders folders = system_folders();
    // Whatever the account's home is, the folder lies below it.
    if (folders.app_data) {
        // The account's home differs between machines, so only the last path element is compared.
        // Having no folder at all is accepted.
        EXPECT_EQ(folders.app_data->filename(), ".config");
    }
}

class PrivateTemp : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart.
        root = fs::temp_directory_path() / ("quorvel-private-" + std::to_string(getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(PrivateTemp, CreatesOwnFolderAndReusesIt) {
    auto folder = private_temp_folder(root, "Quorvel");
    ASSERT_TRUE(folder) << folder.error().message();
    // The effective user id is part of the name, so users sharing one temporary folder get
    // separate entries.
    EXPECT_EQ(*folder, root / ("Quorvel-" + std::to_string(geteuid())));
    struct stat info {};
    ASSERT_EQ(stat(folder->c_str(), &info), 0);
    // The mask removes the file type bits, leaving the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The second call meets the folder made by the first and must accept it.
    auto again = private_temp_folder(root, "Quorvel");
    ASSERT_TRUE(again) << again.error().message();
}

TEST_F(PrivateTemp, RefusesWhatOthersCouldHavePlanted) {
    const std::string uid = "-" + std::to_string(geteuid());
    fs::create_directory(root / ("open" + uid));
    // The mode is set explicitly because the umask would otherwise shape what create_directory
    // gives.
    chmod((root / ("open" + uid)).c_str(), 0755);
    fs::create_directory(root / "target");
    // The target has exactly the accepted mode, so the link can be refused only for being a link.
    // A check that followed it would find nothing wrong.
    chmod((root / "target").c_str(), 0700);
    fs::create_directory_symlink(root / "target", root / ("link" + uid));
    { std::FILE* f = std::fopen((root / ("file" + uid)).c_str(), "w"); std::fclose(f); }
    for (const char* name : {"open", "link", "file"}) EXPECT_FALSE(private_temp_folder(root, name)) << name;
    // Missing parent folders are not created on the way.
    EXPECT_FALSE(private_temp_folder(root / "missing" / "deeper", "x"));
}

TEST(Folders, ExecutablePathIsThisTestProgram) {
    auto path = executable_path();
    ASSERT_TRUE(path) << path.error().message();
    EXPECT_TRUE(path->is_absolute());
    // This is the name of the built test program, so renaming the build target means changing it
    // here.
    EXPECT_EQ(path->filename(), "platform_tests");
    EXPECT_TRUE(fs::exists(*path));
}
