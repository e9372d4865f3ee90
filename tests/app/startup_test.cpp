/*
 * Checks the way from program start to an open window: picking renderers from a selector word,
 * turning arguments into file paths, filling in the window options and trying renderers in order
 * until one works. The retry loop runs against a fake window attempt that records what it receives
 * and answers from a script, so these tests open no window. Texts for the user and for stderr are
 * compared in full, with the language pinned where such a text is built.
 */
#include "app/startup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/window_icon.h"
#include "app_test_helpers.h"

namespace quorvel {
namespace {

using testing::ScopedLanguage;
using testing::TempDir;
using testing::write_file;

using Kinds = std::vector<RendererKind>;
// The order matters: OpenGl is tried first, and the expected stderr lines and failure records
// below depend on that.
const Kinds kBoth{RendererKind::OpenGl, RendererKind::SecondGpu};

TEST(RendererList, ExactSelectorWordsOnly) {
    EXPECT_EQ(renderer_list(std::string("opengl")), Kinds{RendererKind::OpenGl});
    EXPECT_EQ(renderer_list(std::string("sdl")), Kinds{RendererKind::SecondGpu});
    // Matching is case-sensitive and nothing is trimmed. A word that does not match counts as
    // unset and gives the full list, so a typing mistake cannot leave the program without a
    // renderer.
    EXPECT_EQ(renderer_list(std::string("OPENGL")), kBoth);
    EXPECT_EQ(renderer_list(std::string(" opengl")), kBoth);
    EXPECT_EQ(renderer_list(std::string("")), kBoth);
    EXPECT_EQ(renderer_list(std::string("nonsense")), kBoth);
    EXPECT_EQ(renderer_list(std::nullopt), kBoth);
    EXPECT_EQ(renderer_display_name(RendererKind::OpenGl), "Opengl");
    EXPECT_EQ(renderer_display_name(RendererKind::SecondGpu), "Sdl");
}

TEST(CommandLineFiles, RegularFilesOnlyInOrderWithDuplicates) {
    TempDir dir;
    auto file = dir / "a.docx";
    write_file(file, "x");
    std::filesystem::create_directories(dir / "folder");
    // Opening a pipe for reading normally blocks until a writer appears, so an argument like this
    // has to be dropped by its file type.
    auto fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(file, dir / "link.docx");
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");

    std::string f = file.string(), d = (dir / "folder").string(), m = (dir / "missing.docx").string();
    std::string p = fifo.string(), l = (dir / "link.docx").string(), g = (dir / "dangling").string();
    const char* argv[] = {"quorvel", d.c_str(), m.c_str(), f.c_str(), p.c_str(), l.c_str(), g.c_str(), f.c_str(), "/dev/null"};
    // Argument 0 is the program and is skipped. The folder, the missing file, the pipe, the
    // dangling link and the device drop out. A link to a regular file stays under its own name,
    // and the repeated file stays twice.
    EXPECT_EQ(command_line_files(9, argv), (std::vector<std::string>{f, l, f}));
    const char* alone[] = {"quorvel"};
    EXPECT_TRUE(command_line_files(1, alone).empty());
}

TEST(CommandLineFiles, RelativeNamesBecomeWholePaths) {
    TempDir dir;
    std::filesystem::create_directories(dir / "docs");
    write_file(dir / "docs" / "a.docx", "x");
    write_file(dir / "b.docx", "x");
    const auto before = std::filesystem::current_path();
    // Relative arguments are resolved against the working folder, so it is changed for the call
    // and restored before the checks.
    std::filesystem::current_path(dir / "docs");
    const char* argv[] = {"quorvel", "a.docx", "./a.docx", "../b.docx", "missing.docx"};
    const auto files = command_line_files(5, argv);
    std::filesystem::current_path(before);
    // The working folder is reported with symbolic links resolved, so the expected prefix must be
    // resolved as well, or the test would fail where the temporary folder lies behind a link.
    const std::string docs = std::filesystem::canonical(dir / "docs").string();
    // A leading ./ disappears but ../ is kept as written, so the second and third results differ
    // in style. The missing file is dropped after resolving.
    EXPECT_EQ(files, (std::vector<std::string>{docs + "/a.docx", docs + "/a.docx", docs + "/../b.docx"}));
}

TEST(WindowOptions, FixedValuesAndTheIcon) {
    WindowOptions o = window_options(RendererKind::SecondGpu);
    EXPECT_EQ(o.title, "Quorvel");
    EXPECT_EQ(o.inner_width, 1240);
    EXPECT_EQ(o.inner_height, 820);
    EXPECT_EQ(o.min_width, 760);
    EXPECT_EQ(o.min_height, 480);
    EXPECT_EQ(o.renderer, RendererKind::SecondGpu);
    ASSERT_TRUE(o.icon.has_value());
    EXPECT_EQ(o.icon->width, 256u);
    EXPECT_EQ(o.icon->height, 256u);
    // Four bytes for each pixel: 256 * 256 * 4 = 262144.
    EXPECT_EQ(o.icon->pixels.size(), 256u * 256u * 4u);
}

TEST(WindowIcon, BlueRoundedSquareWithAWhitePage) {
    auto icon = load_window_icon();
    ASSERT_TRUE(icon.has_value());
    // Pixels lie row by row, so (20, 128) starts at byte (128 * 256 + 20) * 4 = 131152. Values are
    // widened to int so that a failure prints numbers rather than characters. Coordinates are not
    // checked against the size.
    auto px = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &icon->pixels[(y * icon->width + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Only alpha is compared, because the colour of a fully transparent pixel is not visible.
    EXPECT_EQ(px(0, 0)[3], 0) << "outside the rounded corner";
    EXPECT_EQ(px(255, 255)[3], 0);
    EXPECT_EQ(px(20, 128), (std::array<int, 4>{0x1B, 0x6E, 0xC2, 255})) << "blue square";
    EXPECT_EQ(px(80, 210), (std::array<int, 4>{255, 255, 255, 255})) << "white page";
    EXPECT_EQ(px(110, 70), (std::array<int, 4>{0x1B, 0x6E, 0xC2, 255})) << "the letter's ring";
}

// Each record is the display name, a colon and the reason. The reasons match those AttemptLog
// returns, so the same list serves the full run below.
const std::vector<std::string> kTwoRecords{"Opengl: no GL", "Sdl: no renderer"};

TEST(CannotOpenWindowMessage, BothLanguagesAdviseTheSdlRenderer) {
    {
        ScopedLanguage scoped(Language::English);
        EXPECT_EQ(cannot_open_window_message(kTwoRecords),
                  "Quorvel cannot open its window.\n\nOpengl: no GL\nSdl: no renderer\n\nThis usually means the "
                  "machine has no adequate graphics acceleration \u2014 common in VMs and inside RDP sessions.\n\n"
                  "Try starting it from a terminal with:\nQUORVEL_RENDERER=sdl quorvel");
    }
    ScopedLanguage scoped(Language::Indonesian);
    // The advice names sdl even though the only record is about Opengl.
    EXPECT_EQ(cannot_open_window_message({"Opengl: x"}),
              "Quorvel tidak bisa membuka jendela.\n\nOpengl: x\n\nIni biasanya berarti mesin ini tidak menyediakan "
              "akselerasi grafis yang memadai \u2014 umum terjadi di VM dan di dalam sesi RDP.\n\nCoba jalankan lewat "
              "terminal dengan:\nQUORVEL_RENDERER=sdl quorvel");
}

TEST(RendererFailedLine, IndonesianWithEllipsis) {
    // English is set on purpose: this line stays Indonesian whatever the UI language is.
    ScopedLanguage scoped(Language::English);
    EXPECT_EQ(renderer_failed_line(RendererKind::OpenGl, "no GL"),
              "renderer Opengl gagal (no GL); mencoba berikutnya\u2026\n");
}

// Plays the part of the window in run_attempts. Both callables capture this, so the log must
// outlive the run and stay where it is. Entries of tried and files with the same index belong to
// the same attempt.
struct AttemptLog {
    std::vector<RendererKind> tried;
    std::vector<std::vector<std::string>> files;
    std::vector<std::string> reports;
    std::vector<bool> outcomes;  // per attempt: true succeeds

    WindowAttempt attempt() {
        return [this](WindowOptions o, std::vector<std::string> f) -> Result<void> {
            // Taken before the push, so it is the index of this attempt. Attempts past the end of
            // outcomes fail, which means an empty outcomes makes every attempt fail.
            size_t i = tried.size();
            tried.push_back(o.renderer);
            files.push_back(std::move(f));
            if (i < outcomes.size() && outcomes[i]) return {};
            return fail(o.renderer == RendererKind::OpenGl ? "no GL" : "no renderer");
        };
    }
    std::function<void(const std::string&)> report() {
        return [this](const std::string& m) { reports.push_back(m); };
    }
};

TEST(RunAttempts, BothFailOneStderrLineTwoRecordsExitZero) {
    ScopedLanguage scoped(Language::English);
    AttemptLog log;
    const char* argv[] = {"quorvel"};
    ::testing::internal::CaptureStderr();
    // Two failures give one stderr line, because that line announces a next renderer and the last
    // failure has none. The report then carries both records at once, and the exit code is still
    // 0.
    int code = run_attempts(kBoth, 1, argv, log.attempt(), log.report());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log.tried, kBoth);
    EXPECT_EQ(err, "renderer Opengl gagal (no GL); mencoba berikutnya\u2026\n");
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0], cannot_open_window_message(kTwoRecords));
}

TEST(RunAttempts, SingleRendererFailsWithoutStderrLine) {
    ScopedLanguage scoped(Language::English);
    AttemptLog log;
    const char* argv[] = {"quorvel"};
    ::testing::internal::CaptureStderr();
    // With one renderer there is nothing to go on to, so the failure shows up in the report alone.
    int code = run_attempts({RendererKind::OpenGl}, 1, argv, log.attempt(), log.report());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, 0);
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0], cannot_open_window_message({"Opengl: no GL"}));
    EXPECT_NE(log.reports[0].find("QUORVEL_RENDERER=sdl"), std::string::npos);
}

TEST(RunAttempts, SecondRendererSucceedsAndEachAttemptGetsItsOwnFiles) {
    TempDir dir;
    auto file = dir / "a.txt";
    write_file(file, "x");
    std::string f = file.string();
    const char* argv[] = {"quorvel", f.c_str(), "/nonexistent/b.docx"};
    AttemptLog log;
    log.outcomes = {false, true};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_attempts(kBoth, 3, argv, log.attempt(), log.report()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "renderer Opengl gagal (no GL); mencoba berikutnya\u2026\n");
    // The first failure reached stderr, but the user sees no message because a window did open.
    EXPECT_TRUE(log.reports.empty());
    ASSERT_EQ(log.files.size(), 2u);
    EXPECT_EQ(log.files[0], std::vector<std::string>{f});
    // The attempt takes its list by value and moves it away, so the second attempt passes only if
    // it is handed a full list of its own. The nonexistent argument is missing from both.
    EXPECT_EQ(log.files[1], std::vector<std::string>{f});
}

TEST(RunAttempts, FirstSuccessEndsAtOnce) {
    AttemptLog log;
    log.outcomes = {true};
    const char* argv[] = {"quorvel"};
    EXPECT_EQ(run_attempts(kBoth, 1, argv, log.attempt(), log.report()), 0);
    // The second renderer must not be tried once a window has opened and closed normally.
    EXPECT_EQ(log.tried, Kinds{RendererKind::OpenGl});
    EXPECT_TRUE(log.reports.empty());
}

}  // namespace
}  // namespace quorvel
