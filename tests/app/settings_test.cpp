/*
 * Runs the settings and recent-files functions against real files in a temporary folder and
 * compares the exact bytes they leave behind. The fixture sets APPDATA before a test body starts,
 * and the functions find their folder through it, since no path is passed in. The expected strings
 * also fix the JSON layout: two-space indent and no final line break. The caller holds the recent
 * list in memory; adding a path saves the list, forgetting one does not. The PathsEqual tests need
 * no files and check both path styles on one machine.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "app_test_helpers.h"

namespace quorvel {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// APPDATA points at a fresh folder for each test.
class SettingsFiles : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below dir: members are built in declaration order and this value comes from dir.
    ScopedEnv appdata{"APPDATA", dir.path().c_str()};
    fs::path settings = dir.path() / "Quorvel" / "settings.json";
    fs::path recent = dir.path() / "Quorvel" / "terakhir.json";

    // A directory iterator gives entries in no fixed order, so the names are sorted before a test
    // compares them. The folder must exist, or the iterator throws.
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(settings.parent_path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SettingsFiles, PathsFollowTheFolderVariable) {
    EXPECT_EQ(settings_path(), settings);
    EXPECT_EQ(recent_files_path(), recent);
}

TEST_F(SettingsFiles, LanguageIntoAnArrayGivesAnObjectWithOneMember) {
    write_file(settings, "[1, 2]");
    save_language(Language::Indonesian);
    EXPECT_EQ(read_file(settings), "{\n  \"language\": \"id\"\n}");
}

TEST_F(SettingsFiles, MergeKeepsOtherMembersInByteOrder) {
    write_file(settings, R"({"zeta": 12.5, "language": "en", "Zulu": [1, {"b": null, "a": []}], "e": {}})");
    save_author("Ana");
    // Members are sorted by byte value at both levels, so "Zulu" (Z is 0x5A) comes before "author"
    // (a is 0x61). Array elements keep their order, and empty containers stay on one line.
    EXPECT_EQ(read_file(settings),
              "{\n"
              "  \"Zulu\": [\n"
              "    1,\n"
              "    {\n"
              "      \"a\": [],\n"
              "      \"b\": null\n"
              "    }\n"
              "  ],\n"
              "  \"author\": \"Ana\",\n"
              "  \"e\": {},\n"
              "  \"language\": \"en\",\n"
              "  \"zeta\": 12.5\n"
              "}");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"settings.json"}) << "no temporary file or backup left";
}

TEST_F(SettingsFiles, ReplacesAValueOfAnyTypeAndEscapesStrings) {
    write_file(settings, R"({"author": {"old": true}})");
    save_author("Ana \"Q\" \\ caf\u00e9\n\t\x01");
    EXPECT_EQ(read_file(settings), "{\n  \"author\": \"Ana \\\"Q\\\" \\\\ caf\u00e9\\n\\t\\u0001\"\n}");
    EXPECT_EQ(stored_author(), "Ana \"Q\" \\ caf\u00e9\n\t\x01");
    save_language(Language::English);
    EXPECT_EQ(read_file(settings), "{\n  \"author\": \"Ana \\\"Q\\\" \\\\ caf\u00e9\\n\\t\\u0001\",\n  \"language\": \"en\"\n}");
}

TEST_F(SettingsFiles, MissingFileAndFolderAreCreated) {
    save_language(Language::English);
    EXPECT_EQ(read_file(settings), "{\n  \"language\": \"en\"\n}");
}

TEST_F(SettingsFiles, AFileThatIsNotAnObjectIsKeptAsBackupBeforeReplacement) {
    // In order: a cut-off object, a valid object behind a byte order mark, a byte that is not
    // UTF-8, and valid JSON of another type. The loop reuses one folder, so from the second case
    // on a backup already exists and must be overwritten with the newer text.
    const std::string cases[] = {"{\"language\": ", "\xEF\xBB\xBF{\"language\": \"id\"}", "caf\xE9", "\"text\""};
    for (const std::string& old : cases) {
        write_file(settings, old);
        save_language(Language::Indonesian);
        EXPECT_EQ(read_file(settings), "{\n  \"language\": \"id\"\n}");
        fs::path bak = settings;
        bak += ".bak";
        EXPECT_EQ(read_file(bak), old);
    }
}

TEST_F(SettingsFiles, AnObjectLeavesNoBackup) {
    write_file(settings, "{}");
    save_language(Language::English);
    EXPECT_FALSE(fs::exists(settings.string() + ".bak"));
}

TEST(SettingsEmptyFolderVariable, CountsAsUnsetNotAsTheWorkingFolder) {
    TempDir dir, work;
    // With APPDATA empty the lookup goes on to XDG_CONFIG_HOME. Had the empty value been used as a
    // folder, the path would be relative, which is why the test moves into an empty working folder
    // and later checks that nothing appeared there.
    ScopedEnv appdata("APPDATA", ""), xdg("XDG_CONFIG_HOME", dir.path().c_str());
    fs::path old = fs::current_path();
    fs::current_path(work.path());
    save_language(Language::Indonesian);
    fs::current_path(old);
    EXPECT_EQ(read_file(dir / "Quorvel/settings.json"), "{\n  \"language\": \"id\"\n}");
    EXPECT_FALSE(fs::exists(work / "Quorvel"));
}

TEST_F(SettingsFiles, RecentFilesLoadAnyNumberAndAddKeepsTen) {
    std::string text = "[";
    for (int i = 0; i < 15; ++i) text += (i ? ", " : "") + std::string("\"/d/") + std::to_string(i) + "\"";
    write_file(recent, text + "]");
    std::vector<std::string> list = load_recent_files();
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[14], "/d/14");

    // The new path makes sixteen entries and the list is cut to ten: "/d/new" and then "/d/0" to
    // "/d/8". The cut applies to the caller's list as well as the file.
    add_recent_file(list, "/d/new");
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/d/new");
    EXPECT_EQ(list.back(), "/d/8");
    EXPECT_EQ(load_recent_files(), list);
}

// Killed runs leave their temporary files; those a day old go with the next write, newer ones
// may be another run's write in progress and stay.
TEST_F(SettingsFiles, StaleTemporaryFilesOfKilledRunsAreRemoved) {
    fs::create_directories(recent.parent_path());
    struct Leftover {
        std::string name;
        int hours_old;
        bool stays;
    };
    // Age and name both decide. The 25 hour file is just past the limit, the one hour file is
    // inside it, and other.json matches neither of the two files written below, so it stays
    // however old it is.
    const Leftover leftovers[] = {
        {"terakhir.json.tmp-4242", 30, false},
        {"terakhir.json.tmp-Xy12ab", 25, false},
        {"terakhir.json.tmp-777", 1, true},
        {"settings.json.tmp-99", 30, false},
        {"other.json.tmp-1", 30, true},
    };
    for (const Leftover& l : leftovers) {
        const fs::path p = recent.parent_path() / l.name;
        write_file(p, "[]");
        // The time is set after the write, because writing would move it back to now.
        const time_t when = ::time(nullptr) - l.hours_old * 3600;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }
    std::vector<std::string> list;
    add_recent_file(list, "/d/a");
    save_language(Language::English);
    for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(recent.parent_path() / l.name), l.stays) << l.name;
    EXPECT_EQ(load_recent_files(), std::vector<std::string>{"/d/a"});
    for (const std::string& name : folder_entries())
        EXPECT_FALSE(name.starts_with("terakhir.json.tmp-") && name != "terakhir.json.tmp-777") << name;
}

TEST_F(SettingsFiles, AddingAListedPathMovesItToTheFrontInItsNewForm) {
    std::vector<std::string> list{"/a", "/b//c/", "/d"};
    // "/b//c/" and "/b/./c" have the same components, so the old entry goes and the new spelling
    // takes the front place.
    add_recent_file(list, "/b/./c");
    EXPECT_EQ(list, (std::vector<std::string>{"/b/./c", "/a", "/d"}));
    EXPECT_EQ(read_file(recent), "[\n  \"/b/./c\",\n  \"/a\",\n  \"/d\"\n]");
}

TEST_F(SettingsFiles, EleventhDistinctPathDropsTheOldest) {
    std::vector<std::string> list;
    for (int i = 0; i < 11; ++i) add_recent_file(list, "/f" + std::to_string(i));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/f10");
    EXPECT_EQ(list.back(), "/f1");
}

TEST_F(SettingsFiles, APathThatIsNotUtf8KeepsTheFileUnchanged) {
    std::vector<std::string> list;
    add_recent_file(list, "/ok");
    add_recent_file(list, "/bad\xFF");
    EXPECT_EQ(list.size(), 2u) << "the list in memory still changes";
    EXPECT_EQ(read_file(recent), "[\n  \"/ok\"\n]");
    // The whole list is refused, not just the bad entry: it is now "/later", "/bad\xFF", "/ok",
    // and the file keeps its earlier text. After the bad path is forgotten, the next add writes
    // the full list again, including "/later".
    add_recent_file(list, "/later");
    EXPECT_EQ(read_file(recent), "[\n  \"/ok\"\n]") << "blocked while the path stays listed";
    forget_recent_file(list, "/bad\xFF");
    EXPECT_EQ(read_file(recent), "[\n  \"/ok\"\n]") << "forgetting writes nothing";
    add_recent_file(list, "/ok");
    EXPECT_EQ(read_file(recent), "[\n  \"/ok\",\n  \"/later\"\n]");
}

TEST_F(SettingsFiles, EmptyListIsWrittenAsBrackets) {
    save_recent_files({});
    EXPECT_EQ(read_file(recent), "[]");
}

TEST_F(SettingsFiles, DamagedRecentFilesGiveAnEmptyList) {
    // One wrong element empties the whole result, so "/a" and "/b" are not rescued from around the
    // 3. Text after the array, a byte order mark, a trailing comma and an empty file are refused
    // too.
    const std::string cases[] = {
        R"(["/a", 3, "/b"])",
        R"({"a": "/a"})",
        R"(["/a"] x)",
        "\xEF\xBB\xBF[\"/a\"]",
        "[\"/caf\xE9\"]",
        "",
        "[\"/a\",]",
    };
    for (const std::string& c : cases) {
        write_file(recent, c);
        EXPECT_TRUE(load_recent_files().empty()) << c;
    }
    write_file(recent, " \t\r\n[ \"/a\" ,\n\"/a\" ] \n");
    EXPECT_EQ(load_recent_files(), (std::vector<std::string>{"/a", "/a"})) << "duplicates kept, white space allowed";
}

TEST_F(SettingsFiles, ForgetRemovesEveryEqualEntry) {
    std::vector<std::string> list{"/a/b", "/c", "/a//b/", "/A/b"};
    // Entries are matched by path components, so "/a//b/" goes as well. "/A/b" stays because case
    // counts here.
    forget_recent_file(list, "/a/b");
    EXPECT_EQ(list, (std::vector<std::string>{"/c", "/A/b"}));
    EXPECT_FALSE(fs::exists(recent));
}

struct EqualityCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(PathsEqual, PosixComponents) {
    // A "." inside a path is ignored but a leading one is kept, so "./a.docx" differs from
    // "a.docx". ".." is not resolved, since with a symbolic link "/a/../b" may be another place
    // than "/b". A backslash is an ordinary character in this style.
    const EqualityCase cases[] = {
        {"/home/ana/a.docx", "/home/ana/a.docx", true},
        {"/home//ana/a.docx", "/home/ana/a.docx", true},
        {"/home/ana/", "/home/ana", true},
        {"/home/./ana", "/home/ana", true},
        {"./a.docx", "./a.docx", true},
        {"./a.docx", "a.docx", false},
        {"a/./b", "a/b", true},
        {"/a/../b", "/b", false},
        {"/Home/ana", "/home/ana", false},
        {"/home\\ana", "/home/ana", false},
        {"a", "/a", false},
        {"", "", true},
        {"/", "//", true},
    };
    for (const auto& c : cases) EXPECT_EQ(paths_equal(c.a, c.b, PathStyle::Posix), c.equal) << c.a << " | " << c.b;
}

TEST(PathsEqual, WindowsComponents) {
    // The drive letter is compared without case, the other components with it. "C:a.docx" is
    // relative to the current folder of the drive, so it must not equal the rooted "C:\\a.docx".
    const EqualityCase cases[] = {
        {"C:\\Users\\Ana\\a.docx", "C:/Users/Ana/a.docx", true},
        {"c:\\Users\\Ana\\a.docx", "C:\\Users\\Ana\\a.docx", true},
        {"C:\\Users\\\\Ana\\", "C:\\Users\\Ana", true},
        {"C:\\Users\\.\\Ana", "C:\\Users\\Ana", true},
        {"C:\\users\\Ana", "C:\\Users\\Ana", false},
        {"C:\\Users\\..\\Ana", "C:\\Ana", false},
        {"C:a.docx", "C:\\a.docx", false},
        {"D:\\a", "C:\\a", false},
        {".\\a", "./a", true},
        {".\\a", "a", false},
        {"\\\\server\\share\\a", "//server/share/a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(paths_equal(c.a, c.b, PathStyle::Windows), c.equal) << c.a << " | " << c.b;
}

}  // namespace
}  // namespace quorvel
