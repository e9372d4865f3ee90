/*
 * Follows a failure from the point where it is caught to the text the user sees. run_guarded turns
 * an escaping exception into a FailureInfo and hands it to the panic handler; describe_failure and
 * crash_message turn that into text; report_fatal writes the text to a log and shows it in a box.
 * Most steps are tested alone with a recording box or handler, and the last test runs the real
 * hook through to the log and the error stream. The panic handler is shared state, so the tests
 * that replace it must clear it again.
 */
#include "app/fatal_report.h"

#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_helpers.h"

namespace quorvel {
namespace {

using testing::read_file;
using testing::ScopedLanguage;
using testing::TempDir;
using testing::write_file;

struct BoxRecorder {
    std::vector<std::string> shown;
    // The returned function holds a pointer to this recorder, so the recorder must outlive every
    // call to it.
    std::function<void(const std::string&)> fn() {
        return [this](const std::string& text) { shown.push_back(text); };
    }
};

const std::string kMessage = "Quorvel cannot open its window.\n\nOpengl: no display";

TEST(ReportFatal, WritesTheLogAndNamesItInTheBox) {
    for (Language lang : {Language::English, Language::Indonesian}) {
        ScopedLanguage scoped(lang);
        TempDir dir;
        BoxRecorder box;
        report_fatal(kMessage, {dir.path(), box.fn()});
        auto log = dir.path() / "Quorvel" / "startup-error.log";
        EXPECT_EQ(read_file(log), kMessage) << "exactly the message, no line end added";
        ASSERT_EQ(box.shown.size(), 1u);
        std::string label = lang == Language::English ? "Logged in:" : "Dicatat di:";
        // The box shows the message, a blank line, the label in the current language and then the
        // path on its own line.
        EXPECT_EQ(box.shown[0], kMessage + "\n\n" + label + "\n" + log.string());
    }
}

TEST(ReportFatal, ReplacesAnOlderLog) {
    TempDir dir;
    auto log = dir.path() / "Quorvel" / "startup-error.log";
    // The old log is much longer than the new text, so any part of it left behind would show in
    // the comparison.
    write_file(log, std::string(5000, 'x'));
    BoxRecorder box;
    report_fatal("short", {dir.path(), box.fn()});
    EXPECT_EQ(read_file(log), "short");
}

TEST(ReportFatal, WithoutTheFolderVariableTheBoxShowsTheMessageAlone) {
    BoxRecorder box;
    // Without a folder there is no log path to name, so no label appears and the language does not
    // matter.
    report_fatal(kMessage, {std::nullopt, box.fn()});
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], kMessage);
}

TEST(ReportFatal, AnUnwritableLogStillNamesThePath) {
    ScopedLanguage scoped(Language::English);
    TempDir dir;
    // A plain file named Quorvel stops a folder of that name from being created, so the log cannot
    // be written.
    write_file(dir.path() / "Quorvel", "a file in the way");
    BoxRecorder box;
    report_fatal(kMessage, {dir.path(), box.fn()});
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], kMessage + "\n\nLogged in:\n" + (dir.path() / "Quorvel" / "startup-error.log").string());
}

TEST(CrashMessage, DescriptionWithAndWithoutText) {
    FailureInfo info{"Unhandled exception in thread 'main'", "src/app/startup.cpp", 12, 5, std::nullopt};
    // The colon and line break belong to the message: without one, the description ends at the
    // column number.
    EXPECT_EQ(describe_failure(info), "Unhandled exception in thread 'main', caught at src/app/startup.cpp:12:5");
    info.message = "std::logic_error: broken";
    EXPECT_EQ(describe_failure(info),
              "Unhandled exception in thread 'main', caught at src/app/startup.cpp:12:5:\nstd::logic_error: broken");
    {
        ScopedLanguage scoped(Language::English);
        EXPECT_EQ(crash_message(info), "Quorvel stopped because of an internal error.\n\n" + describe_failure(info));
    }
    ScopedLanguage scoped(Language::Indonesian);
    EXPECT_EQ(crash_message(info), "Quorvel berhenti karena kesalahan internal.\n\n" + describe_failure(info));
}

// Collects failures for as long as it lives. The handler it installs points back at this object,
// so the destructor must remove it before the vector is gone.
class RecordingHandler {
public:
    RecordingHandler() {
        set_panic_handler_for_tests([this](const FailureInfo& info) { failures.push_back(info); });
    }
    ~RecordingHandler() { set_panic_handler_for_tests({}); }
    std::vector<FailureInfo> failures;
};

TEST(RunGuarded, AnEscapingExceptionIsReportedAndEndsOnlyThatThread) {
    RecordingHandler handler;
    EXPECT_TRUE(run_guarded([] {}));
    EXPECT_TRUE(handler.failures.empty());

    // Starts as true, so that false can only have come from run_guarded.
    bool thread_result = true;
    std::thread worker([&] {
        thread_result = run_guarded([] { throw std::logic_error("invariant broken"); });
    });
    // Joining first makes it certain that the worker's writes to thread_result and failures are
    // finished and visible here.
    worker.join();
    EXPECT_FALSE(thread_result);
    ASSERT_EQ(handler.failures.size(), 1u);
    const FailureInfo& f = handler.failures[0];
    EXPECT_NE(f.what.find("Unhandled exception in thread"), std::string::npos) << f.what;
    // The recorded place is in this file, where run_guarded is called, and not inside run_guarded
    // itself.
    EXPECT_EQ(f.file, "tests/app/fatal_report_test.cpp");
    EXPECT_GT(f.line, 0u);
    ASSERT_TRUE(f.message.has_value());
    EXPECT_EQ(*f.message, "std::logic_error: invariant broken");

    // The process goes on, and the next failure is reported too.
    EXPECT_FALSE(run_guarded([] { throw 42; }));
    ASSERT_EQ(handler.failures.size(), 2u);
    // An int has no what() text, so the message is the type name alone, without the colon and text
    // seen above.
    EXPECT_EQ(handler.failures[1].message, "int");
}

TEST(PanicHook, ReportsTheCrashMessageThroughReportFatal) {
    // The real hook with its box and log: the folder variable points at a temporary folder and
    // the box, without a display, goes to the error stream.
    TempDir dir;
    testing::ScopedEnv local("LOCALAPPDATA", dir.path().c_str());
    testing::ScopedEnv display("DISPLAY", nullptr);
    testing::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    // Pins SDL to a driver that needs a display, so it cannot fall back to one that works without.
    testing::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedLanguage scoped(Language::English);
    FailureInfo info{"Unhandled exception in thread 'pembaruan'", "src/updater/check.cpp", 3, 9, "boom"};
    ::testing::internal::CaptureStderr();
    panic_hook(info);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(dir.path() / "Quorvel" / "startup-error.log"), crash_message(info));
    EXPECT_NE(err.find(describe_failure(info)), std::string::npos) << err;
}

}  // namespace
}  // namespace quorvel
