/*
 * Drives saving from document to disk in real temporary folders: turning paragraphs into text
 * bytes, replacing a file through a temporary one and a rename, wording the outcome for the user,
 * and picking name and format for Save As. The write passes its WriteStep values to an optional
 * hook before carrying them out, and a nonzero errno from the hook makes that step fail. Tests use
 * this to inject errors or to run a whole second save in the middle of the first. Afterwards they
 * look beside the target for temporary files, after successes and failures alike.
 */
#include "app/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_helpers.h"
#include "core/utf8.h"
#include "doc/editing.h"
#include "docx/open_docx.h"

namespace quorvel {
namespace {

using testing::read_file;
using testing::ScopedLanguage;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// Each newline in text starts a new paragraph, so "ab\nc" gives two paragraphs and a trailing
// newline adds an empty one.
DocContent text_document(std::string_view text) {
    DocContent content = new_document();
    insert_text(content, Position{0, 0}, text, CharFormat{});
    return content;
}

// The suffix follows the whole file name, extension included: report.docx gives
// report.docx.quorvel-tmp. This is the bare name without a unique part, so its absence alone does
// not prove that a save cleaned up; temporaries_of covers the longer names.
std::string temporary_of(const fs::path& target) { return target.string() + ".quorvel-tmp"; }

// Every temporary file of a save beside target, whatever its unique part.
std::vector<std::string> temporaries_of(const fs::path& target) {
    std::vector<std::string> found;
    const std::string prefix = target.filename().string() + ".quorvel-tmp";
    std::error_code ec;
    // The prefix match catches both the bare name and names with a unique part such as "-Ab3", and
    // it counts folders and links as well as files. Passing ec makes a folder that cannot be
    // opened give an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(target.parent_path(), ec))
        if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path().filename().string());
    return found;
}

// Moves both the access and the modification time back, turning hours into seconds (25 hours is
// 90000). Links are aged themselves, not what they point to. The function returns void because the
// ASSERT macros need that, so a failure here does not stop the calling test.
void make_old(const fs::path& p, std::chrono::hours age) {
    struct stat info {};
    ASSERT_EQ(::lstat(p.c_str(), &info), 0);
    const timespec times[2] = {{::time(nullptr) - age.count() * 3600, 0}, {::time(nullptr) - age.count() * 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

fs::perms permissions_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

TEST(TextExport, ExactBytes) {
    // A byte order mark comes first, and each paragraph ends in CRLF, the last one included; an
    // empty document is therefore the mark plus one line end. The literal is split after \xBF
    // because a hex escape takes in all hex digits that follow, and "ab" would be read as part of
    // it.
    EXPECT_EQ(export_plain_text(text_document("ab\nc")), "\xEF\xBB\xBF" "ab\r\nc\r\n");
    EXPECT_EQ(export_plain_text(new_document()), "\xEF\xBB\xBF\r\n");
    EXPECT_EQ(export_plain_text(text_document("a\tb\n\n")), "\xEF\xBB\xBF" "a\tb\r\n\r\n\r\n");
    // Page-field placeholders and non-ASCII text go out as stored, in UTF-8.
    DocContent fields = new_document();
    // The two placeholders encode as EE 80 80 and EE 80 81, and 0xE9 as C3 A9. No page number is
    // filled in for the placeholders.
    insert_text(fields, Position{0, 0}, CodePoints{U'p', 0xE000, U'/', 0xE001, 0xE9}, CharFormat{});
    EXPECT_EQ(export_plain_text(fields), "\xEF\xBB\xBF" "p\xEE\x80\x80/\xEE\x80\x81\xC3\xA9\r\n");
}

TEST(TextExport, TableCellsAreLinesOfTheirOwn) {
    DocContent content = text_document("before\none\ntwo\nafter");
    for (size_t i : {1u, 2u}) {
        Paragraph& cell = paragraph_mut(content, i);
        // Paragraphs 1 and 2 become two cells of one row: i - 1 gives columns 0 and 1. The leading
        // 1 is the table's key and has to match the entry put into content.tables below.
        cell.table_cell = TableCell{1, 0, static_cast<uint16_t>(i - 1), 1, VerticalMerge::None};
    }
    content.tables[1] = TableInfo{{2000, 2000}, true};
    EXPECT_EQ(export_plain_text(content), "\xEF\xBB\xBF" "before\r\none\r\ntwo\r\nafter\r\n");
}

TEST(ReplacingWrite, CreatesAndReplacesWithoutLeavingTheTemporaryFile) {
    TempDir dir;
    const fs::path target = dir / "report.txt";
    ASSERT_TRUE(write_file_replacing(target.string(), "first"));
    EXPECT_EQ(read_file(target), "first");
    ASSERT_TRUE(write_file_replacing(target.string(), "second, longer"));
    EXPECT_EQ(read_file(target), "second, longer");
    // Empty contents are a valid save: the file stays in place with no bytes, and nothing of the
    // longer text before it remains.
    ASSERT_TRUE(write_file_replacing(target.string(), ""));
    EXPECT_EQ(read_file(target), "");
    EXPECT_FALSE(fs::exists(temporary_of(target)));
    EXPECT_TRUE(temporaries_of(target).empty());
}

TEST(ReplacingWrite, KeepsTheOldFilesPermissionBits) {
    TempDir dir;
    const fs::path target = dir / "private.docx";
    write_file(target, "old");
    // The rename puts a new file in the old one's place, so the old mode (here 0640) survives just
    // because the save copies it over. Without that, a private file could become readable to
    // others after its first save.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(write_file_replacing(target.string(), "new"));
    EXPECT_EQ(permissions_of(target), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The usual umask removes write bits from 0777 when a file is created, so this round also
    // shows that the mode does not merely come from the creation call.
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    ASSERT_TRUE(write_file_replacing(target.string(), "newer"));
    EXPECT_EQ(permissions_of(target), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
}

TEST(ReplacingWrite, ALeftoverTemporaryFileIsReplaced) {
    TempDir dir;
    const fs::path target = dir / "report.docx";
    write_file(target, "old");
    // The leftover is longer than the new text on purpose: writing into it without truncating
    // would leave its tail behind "new".
    write_file(temporary_of(target), "leftover of a crashed save, much longer than the new text");
    write_file(temporary_of(target) + "-Ab3", "leftover of a crashed save under a unique name");
    // Age is what marks these two as leftovers. A temporary file written just now is taken for
    // another save at work and kept, as AnotherWritersFreshTemporaryFileAndFoldersStay checks.
    make_old(temporary_of(target), std::chrono::hours(25));
    make_old(temporary_of(target) + "-Ab3", std::chrono::hours(48));
    ASSERT_TRUE(write_file_replacing(target.string(), "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(fs::exists(temporary_of(target)));
    EXPECT_TRUE(temporaries_of(target).empty());
}

// Two saves of one file at once (two runs of the program): each writes its own temporary file,
// so whichever reports success last is what the file holds, and neither removes the other's.
TEST(ReplacingWrite, OverlappingWritesNeverReportBytesThatWereLost) {
    // At each of these steps the first writer's rename still lies ahead. The second save, run
    // completely inside the pause, is therefore overwritten, and "first writer" is the right final
    // text for all of them.
    const WriteStep pauses[] = {WriteStep::RemoveLeftover, WriteStep::Create, WriteStep::Write,
                                WriteStep::Sync,           WriteStep::Close,  WriteStep::Rename};
    for (WriteStep pause : pauses) {
        TempDir dir;
        const fs::path target = dir / "shared.docx";
        write_file(target, "old");
        bool second_saved = false;
        // The first write stops at one step while the second runs from start to end.
        auto first = write_file_replacing(target.string(), "first writer", [&](WriteStep step) {
            // The inner call gets no hook, so it runs straight through and does not pause again.
            // Its result is kept in second_saved because the hook itself can only return an errno;
            // the 0 below lets the first write carry on.
            if (step == pause) second_saved = write_file_replacing(target.string(), "second writer").has_value();
            return 0;
        });
        ASSERT_TRUE(second_saved) << static_cast<int>(pause);
        ASSERT_TRUE(first) << static_cast<int>(pause) << ": " << first.error().message();
        EXPECT_EQ(read_file(target), "first writer") << static_cast<int>(pause);
        EXPECT_TRUE(temporaries_of(target).empty()) << static_cast<int>(pause);
    }
    {
        // The second stops just before its rename while the first finishes: the second is last.
        TempDir dir;
        const fs::path target = dir / "shared.docx";
        bool first_saved = false;
        auto second = write_file_replacing(target.string(), "second writer", [&](WriteStep step) {
            // The hook runs before the rename happens, so the first writer finishes completely and
            // is then replaced. If both writers shared one temporary file, the inner save would
            // already have moved it away and this rename would find nothing.
            if (step == WriteStep::Rename) first_saved = write_file_replacing(target.string(), "first writer").has_value();
            return 0;
        });
        ASSERT_TRUE(first_saved);
        ASSERT_TRUE(second);
        EXPECT_EQ(read_file(target), "second writer");
        EXPECT_TRUE(temporaries_of(target).empty());
    }
}

TEST(ReplacingWrite, AnotherWritersFreshTemporaryFileAndFoldersStay) {
    TempDir dir;
    const fs::path target = dir / "doc.docx";
    // This file has the current time, so it must count as belonging to a running save. Removing it
    // would make that other save fail at its rename.
    write_file(temporary_of(target) + "-busy", "another save at work");
    fs::create_directory(temporary_of(target));  // a folder in the way of the old fixed name
    fs::create_directory(temporary_of(target) + "-dir");
    // The folder is made as old as a real leftover, so it is its being a folder, not its age, that
    // keeps it from being removed.
    make_old(temporary_of(target) + "-dir", std::chrono::hours(48));
    ASSERT_TRUE(write_file_replacing(target.string(), "saved"));
    EXPECT_EQ(read_file(target), "saved");
    EXPECT_EQ(read_file(temporary_of(target) + "-busy"), "another save at work");
    EXPECT_TRUE(fs::is_directory(temporary_of(target)));
    EXPECT_TRUE(fs::is_directory(temporary_of(target) + "-dir"));
    // A folder of another document's leftovers is never looked at.
    EXPECT_EQ(temporaries_of(target).size(), 3u);
}

TEST(ReplacingWrite, ALinkPlantedAsTheTemporaryNameIsNotFollowed) {
    TempDir dir;
    const fs::path target = dir / "report.docx";
    const fs::path victim = dir / "victim";
    write_file(victim, "untouched");
    // Opening this name for writing in the ordinary way would follow the link and overwrite
    // victim. The later check that target is no link also rules out that the planted link itself
    // was renamed into place.
    fs::create_symlink(victim, temporary_of(target));
    ASSERT_TRUE(write_file_replacing(target.string(), "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(read_file(victim), "untouched");
    EXPECT_FALSE(fs::is_symlink(target));
}

TEST(ReplacingWrite, SavingThroughALinkReplacesItsTarget) {
    TempDir dir;
    const fs::path real = dir / "real" / "doc.txt";
    write_file(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // One absolute and one relative link, chained.
    fs::create_symlink(real, dir / "absolute.txt");
    fs::create_directory(dir / "links");
    // A relative link counts from the folder that holds it, so this one means
    // links/../absolute.txt and not a path from the working directory. The save has to resolve it
    // that way, then follow the absolute link on to real/doc.txt.
    fs::create_symlink("../absolute.txt", dir / "links" / "relative.txt");

    ASSERT_TRUE(write_file_replacing((dir / "links" / "relative.txt").string(), "new"));
    // A rename onto the given path would replace the link with a regular file and leave
    // real/doc.txt with its old text. Both links staying links shows that the chain was resolved
    // before anything was written.
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "relative.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "absolute.txt"));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(permissions_of(real), fs::perms::owner_read | fs::perms::owner_write);
    // The temporary file belongs beside the resolved file: a rename works within one file system,
    // and a link may lead to another.
    EXPECT_FALSE(fs::exists(temporary_of(real)));
    EXPECT_TRUE(temporaries_of(real).empty());
    EXPECT_FALSE(fs::exists(temporary_of(dir / "links" / "relative.txt")));
}

TEST(ReplacingWrite, ALinkLoopFails) {
    TempDir dir;
    // The two links name each other, so resolving never reaches a file. The save must give up with
    // ELOOP instead of following them without end.
    fs::create_symlink(dir / "b", dir / "a");
    fs::create_symlink(dir / "a", dir / "b");
    auto written = write_file_replacing((dir / "a").string(), "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::errc::too_many_symbolic_link_levels);
}

TEST(ReplacingWrite, AFailureAtAnyStepKeepsTheOldFileAndRemovesTheTemporaryFile) {
    // These are the steps up to and including the rename, where the old file is still in place
    // when the hook fails them. SyncFolder comes after the rename and behaves differently, so it
    // has a test of its own.
    const WriteStep steps[] = {WriteStep::Resolve, WriteStep::RemoveLeftover, WriteStep::Create, WriteStep::Write,
                               WriteStep::Sync,    WriteStep::Close,          WriteStep::Rename};
    for (WriteStep failing : steps) {
        TempDir dir;
        const fs::path target = dir / "report.docx";
        write_file(target, "old contents");
        auto written = write_file_replacing(target.string(), "new", [&](WriteStep step) {
            return step == failing ? EIO : 0;
        });
        ASSERT_FALSE(written) << static_cast<int>(failing);
        EXPECT_EQ(written.error(), std::errc::io_error);
        EXPECT_EQ(read_file(target), "old contents") << static_cast<int>(failing);
        EXPECT_FALSE(fs::exists(temporary_of(target))) << static_cast<int>(failing);
        EXPECT_TRUE(temporaries_of(target).empty()) << static_cast<int>(failing);
    }
}

// Here a failed result does not mean the old file is still there: the rename is already done, and
// only the sync of the folder entry is reported as failed. Callers must not conclude from an error
// that the target is unchanged.
TEST(ReplacingWrite, AFailedFolderSyncIsReportedAfterTheFileIsInPlace) {
    TempDir dir;
    const fs::path target = dir / "report.docx";
    write_file(target, "old");
    auto written = write_file_replacing(target.string(), "new",
                                        [](WriteStep step) { return step == WriteStep::SyncFolder ? EIO : 0; });
    ASSERT_FALSE(written);
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(fs::exists(temporary_of(target)));
    EXPECT_TRUE(temporaries_of(target).empty());
}

// A file cannot be renamed over a folder, so the save fails without any injected error. The folder
// must keep its contents, and the temporary file must not stay beside it.
TEST(ReplacingWrite, AFolderInTheWayOfTheTargetKeepsItAndCleansUp) {
    TempDir dir;
    const fs::path target = dir / "taken.docx";
    fs::create_directory(target);
    write_file(target / "inside", "kept");
    auto written = write_file_replacing(target.string(), "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(read_file(target / "inside"), "kept");
    EXPECT_FALSE(fs::exists(temporary_of(target)));
    EXPECT_TRUE(temporaries_of(target).empty());
}

TEST(SaveToPath, WordAndTextSuccessMessages) {
    TempDir dir;
    const DocContent content = text_document("Hello\nworld");
    {
        ScopedLanguage lang(Language::English);
        const SaveOutcome docx = save_content_to_path(content, (dir / "out.docx").string(), false);
        EXPECT_TRUE(docx.saved);
        EXPECT_EQ(docx.status, "Saved out.docx");
        const auto bytes = read_file(dir / "out.docx");
        ASSERT_TRUE(bytes);
        // Reopening the saved bytes shows that a real Word document was written, not just that a
        // file with the right name exists.
        auto reopened = open_docx(*bytes);
        ASSERT_TRUE(reopened) << reopened.error().message();
        ASSERT_GE(reopened->content.size(), 2u);

        const SaveOutcome text = save_content_to_path(content, (dir / "out.txt").string(), true);
        EXPECT_TRUE(text.saved);
        EXPECT_EQ(text.status, "Saved out.txt as plain text \u2014 formatting is not kept in .txt.");
        EXPECT_EQ(read_file(dir / "out.txt"), "\xEF\xBB\xBF" "Hello\r\nworld\r\n");
    }
    {
        // The status is worded in the language current at the time of the call, so the same
        // content saved the same two ways gives different text here. On success it names the file
        // alone; failure messages carry the full path.
        ScopedLanguage lang(Language::Indonesian);
        EXPECT_EQ(save_content_to_path(content, (dir / "b.docx").string(), false).status, "b.docx tersimpan");
        EXPECT_EQ(save_content_to_path(content, (dir / "b.txt").string(), true).status,
                  "b.txt disimpan sebagai teks biasa \u2014 format tidak ikut tersimpan di .txt.");
    }
}

TEST(SaveToPath, AFolderThatCannotHoldFilesGivesTheMessageWithoutTheHint) {
    // Running as root makes permission bits useless here; a regular file as the parent
    // refuses every write the same way for everyone.
    TempDir dir;
    write_file(dir / "not-a-folder", "plain file");
    const std::string path = (dir / "not-a-folder" / "report.docx").string();
    ScopedLanguage lang(Language::English);
    const SaveOutcome outcome = save_content_to_path(new_document(), path, false);
    EXPECT_FALSE(outcome.saved);
    // The hint about another program belongs to access errors. ENOTDIR has a different cause, so
    // the message ends after the system's own text.
    EXPECT_EQ(outcome.status, "Could not save " + path + ": Not a directory");
    EXPECT_EQ(read_file(dir / "not-a-folder"), "plain file");
}

TEST(SaveToPath, AccessDeniedKeepsTheOldFileAndAddsTheHint) {
    TempDir dir;
    const fs::path target = dir / "locked.docx";
    write_file(target, "old");
    // The hook stands in for a refusal by the system, so the result does not depend on who runs
    // the test. EACCES here and EPERM at the rename below are both treated as access denied and
    // both bring the hint.
    auto deny_create = [](WriteStep step) { return step == WriteStep::Create ? EACCES : 0; };
    {
        ScopedLanguage lang(Language::English);
        const SaveOutcome outcome = save_content_to_path(new_document(), target.string(), false, deny_create);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.status,
                  "Could not save " + target.string() + ": Permission denied (is it open in another program?)");
    }
    {
        ScopedLanguage lang(Language::Indonesian);
        auto deny_rename = [](WriteStep step) { return step == WriteStep::Rename ? EPERM : 0; };
        const SaveOutcome outcome = save_content_to_path(new_document(), target.string(), true, deny_rename);
        EXPECT_FALSE(outcome.saved);
        // Only the two translated ends are compared; the system's text for the error between them
        // is left open.
        EXPECT_TRUE(outcome.status.starts_with("Gagal menyimpan " + target.string() + ": ")) << outcome.status;
        EXPECT_TRUE(outcome.status.ends_with(" (apakah sedang dibuka di program lain?)")) << outcome.status;
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_FALSE(fs::exists(temporary_of(target)));
    EXPECT_TRUE(temporaries_of(target).empty());
}

TEST(SaveToPath, AReadOnlyFileIsRefusedAndKept) {
    // The save replaces the file by a rename, which the folder alone allows; the file's own
    // read-only mark must still refuse it (also for root, who may write anything).
    TempDir dir;
    const fs::path target = dir / "final.docx";
    write_file(target, "old");
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(target, read_only);
    // Both formats are tried because the refusal has to come from the file's mode, whichever bytes
    // were about to be written. It uses the same wording as a denied access, hint included.
    for (bool as_text : {false, true}) {
        ScopedLanguage lang(Language::English);
        const SaveOutcome outcome = save_content_to_path(text_document("new"), target.string(), as_text);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.status,
                  "Could not save " + target.string() + ": Permission denied (is it open in another program?)");
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(permissions_of(target), read_only);
    EXPECT_FALSE(fs::exists(temporary_of(target)));
    EXPECT_TRUE(temporaries_of(target).empty());
    // Any write bit lets the save through as before.
    fs::permissions(target, read_only | fs::perms::owner_write);
    EXPECT_TRUE(save_content_to_path(text_document("new"), target.string(), true).saved);
}

TEST(SaveAs, SuggestedNameFromTheTitle) {
    // Only the last extension is exchanged, so "archive.tar.gz" keeps ".tar". A leading dot does
    // not begin an extension: ".bashrc" gets ".docx" added, and ".." becomes "...docx" for the
    // same reason.
    EXPECT_EQ(suggested_save_name("Document 1"), "Document 1.docx");
    EXPECT_EQ(suggested_save_name("notes.txt"), "notes.docx");
    EXPECT_EQ(suggested_save_name("archive.tar.gz"), "archive.tar.docx");
    EXPECT_EQ(suggested_save_name(".bashrc"), ".bashrc.docx");
    EXPECT_EQ(suggested_save_name(".."), "...docx");
}

TEST(SaveAs, FormatFollowsTheExtension) {
    struct Case {
        const char* chosen;
        const char* path;
        bool as_text;
        bool corrected;
    };
    // Known extensions are matched without regard to case and the path keeps its spelling.
    // Anything else turns into .docx and is marked corrected: ".rtf" and ".gz" are exchanged, a
    // bare trailing dot is absorbed, and a name without an extension gets one added. A dot in a
    // folder name, as in "/d.v2/report", does not count.
    const Case cases[] = {
        {"/d/report.docx", "/d/report.docx", false, false},
        {"/d/report.DOCX", "/d/report.DOCX", false, false},
        {"/d/report.MD", "/d/report.MD", true, false},
        {"/d/report.txt", "/d/report.txt", true, false},
        {"/d/data.csv", "/d/data.csv", true, false},
        {"/d/run.Log", "/d/run.Log", true, false},
        {"/d/report.rtf", "/d/report.docx", false, true},
        {"/d/report", "/d/report.docx", false, true},
        {"/d/report.", "/d/report.docx", false, true},
        {"/d/archive.tar.gz", "/d/archive.tar.docx", false, true},
        {"/d.v2/report", "/d.v2/report.docx", false, true},
        {"/d/.hidden", "/d/.hidden.docx", false, true},
    };
    for (const Case& c : cases) {
        const SaveAsTarget target = save_as_target(c.chosen);
        EXPECT_EQ(target.path, c.path) << c.chosen;
        EXPECT_EQ(target.as_text, c.as_text) << c.chosen;
        EXPECT_EQ(target.corrected, c.corrected) << c.chosen;
    }
}

TEST(SaveAs, ACorrectedNameThatExistsIsAskedAgain) {
    TempDir dir;
    write_file(dir / "report.docx", "someone else's work");
    // The dialog saw report.rtf, which does not exist, so the user was never asked about replacing
    // report.docx. Saving at once would silently overwrite it. other.rtf also gets corrected, but
    // other.docx is free, so no further question is needed.
    EXPECT_EQ(decide_save_as(save_as_target((dir / "report.rtf").string())), SaveAsDecision::AskAgain);
    EXPECT_EQ(decide_save_as(save_as_target((dir / "report").string())), SaveAsDecision::AskAgain);
    EXPECT_EQ(decide_save_as(save_as_target((dir / "other.rtf").string())), SaveAsDecision::Save);
    // The dialog itself confirmed an existing name that needed no correction.
    EXPECT_EQ(decide_save_as(save_as_target((dir / "report.docx").string())), SaveAsDecision::Save);
}

// Gives its answers one per dialog; none once they run out.
class ScriptedDialogs : public FileDialogs {
public:
    std::vector<fs::path> answers;
    std::vector<FileDialogOptions> options_seen;
    std::vector<std::string> names_seen;

    std::optional<fs::path> open_file(const FileDialogOptions&) override { return std::nullopt; }
    std::vector<fs::path> open_files(const FileDialogOptions&) override { return {}; }
    std::optional<fs::path> save_file(const FileDialogOptions& options, std::string_view name) override {
        // Options and name are recorded before the answers are looked at, so a cancelled dialog
        // counts too and both lists have one entry per call, at the same index.
        options_seen.push_back(options);
        names_seen.emplace_back(name);
        if (answers.empty()) return std::nullopt;
        fs::path next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
};

TEST(SaveAs, TheDialogLoopAsksAgainWithTheCorrectedName) {
    TempDir dir;
    write_file(dir / "report.docx", "existing");
    ScopedLanguage lang(Language::English);
    ScriptedDialogs dialogs;
    // The first answer is corrected to report.docx, which exists, so a second dialog opens with
    // that name. The second answer needs no correction and is accepted even though the file
    // exists, because the dialog has confirmed it by then.
    dialogs.answers = {dir / "report.rtf", dir / "report.docx"};
    const auto target = choose_save_as_target(dialogs, "notes.txt", (dir / "notes.txt").string());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, (dir / "report.docx").string());
    EXPECT_FALSE(target->as_text);
    ASSERT_EQ(dialogs.names_seen.size(), 2u);
    EXPECT_EQ(dialogs.names_seen[0], "notes.docx");
    EXPECT_EQ(dialogs.names_seen[1], "report.docx");
    // The second dialog opens in the folder of the corrected path, so accepting the suggested name
    // leads to the file that was asked about.
    EXPECT_EQ(dialogs.options_seen[1].start_folder, dir.path());

    const FileDialogOptions& first = dialogs.options_seen[0];
    EXPECT_EQ(first.title, "Save as");
    EXPECT_EQ(first.start_folder, dir.path());
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[0].name, "Word document");
    EXPECT_EQ(first.filters[0].patterns, std::vector<std::string>{"*.docx"});
    EXPECT_EQ(first.filters[1].name, "Plain text (no formatting)");
    EXPECT_EQ(first.filters[1].patterns, std::vector<std::string>{"*.txt"});
}

TEST(SaveAs, CancelGivesNothingAndAFreeCorrectedNameIsTaken) {
    TempDir dir;
    // With no answers set, the first dialog already returns nothing, which counts as cancel. The
    // loop must end there instead of asking again.
    ScriptedDialogs cancelled;
    EXPECT_FALSE(choose_save_as_target(cancelled, "Document 1", std::nullopt));
    ASSERT_EQ(cancelled.options_seen.size(), 1u);
    // A document that was never saved has no path, so no folder is suggested and the choice is
    // left to the dialog.
    EXPECT_FALSE(cancelled.options_seen[0].start_folder.has_value());
    EXPECT_EQ(cancelled.names_seen[0], "Document 1.docx");

    ScriptedDialogs dialogs;
    // fresh.rtf is corrected to fresh.docx, which is free, so one dialog is enough and the
    // corrected path is returned directly.
    dialogs.answers = {dir / "fresh.rtf"};
    const auto target = choose_save_as_target(dialogs, "Document 1", std::nullopt);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, (dir / "fresh.docx").string());
    EXPECT_EQ(dialogs.names_seen.size(), 1u);

    ScopedLanguage lang(Language::Indonesian);
    const FileDialogOptions id = save_as_dialog_options(std::nullopt);
    EXPECT_EQ(id.title, "Simpan sebagai");
    EXPECT_EQ(id.filters[0].name, "Dokumen Word");
    EXPECT_EQ(id.filters[1].name, "Teks biasa (tanpa format)");
}

}  // namespace
}  // namespace quorvel
