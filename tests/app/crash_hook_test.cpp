// The crash hook in a child process: it reports once, then the failure takes its usual course.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/fatal_report.h"

namespace quorvel {
namespace {

// A default-constructed outcome, with signal 0 and exit code -1, also stands for a pipe that could
// not be made.
struct ChildOutcome {
    int signal = 0;  // 0 when it exited
    // Stays -1 when a signal ended the child, so it cannot be taken for a real exit status, which
    // lies between 0 and 255.
    int exit_code = -1;
    std::string output;
};

// Runs body in a child whose hook prints what it saw to a pipe.
ChildOutcome run_child(void (*body)()) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Static, so that the handler below can use it without a capture.
        static int out_fd;
        out_fd = fds[1];
        install_crash_hook();
        set_panic_handler_for_tests([](const FailureInfo& info) {
            std::string line = "hook: " + describe_failure(info) + "\n";
            [[maybe_unused]] ssize_t n = write(out_fd, line.data(), line.size());
        });
        body();
        // Leaves without the exit handlers and stdio flush, which would otherwise print output
        // buffered by the parent before the fork a second time.
        _exit(0);
    }
    // While the parent still holds a write end, read never reports the end of the pipe and the
    // loop below would hang.
    close(fds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, because a child that filled the pipe would block in
    // write and never end.
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    return outcome;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A real fault, not caught first by the sanitizers' own checks in their builds.
__attribute__((no_sanitize("address", "undefined"))) void store_through_null() {
    // Volatile keeps the compiler from dropping the store.
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

TEST(CrashHook, AFaultIsReportedOnceAndThenKillsAsBefore) {
    ChildOutcome c = run_child(store_through_null);
    EXPECT_EQ(c.signal, SIGSEGV);
    EXPECT_EQ(count(c.output, "hook: "), 1u) << c.output;
    EXPECT_NE(c.output.find("Signal SIGSEGV"), std::string::npos) << c.output;
    EXPECT_EQ(c.output.find(":\n"), std::string::npos) << "a signal carries no text message";
}

TEST(CrashHook, AnExceptionEscapingAThreadIsReportedOnceThenAborts) {
    ChildOutcome c = run_child([] {
        // The exception leaves the thread's function, so std::terminate runs and then aborts: two
        // events, of which only the first may print.
        std::thread t([] { throw std::logic_error("escaped"); });
        t.join();
    });
    EXPECT_EQ(c.signal, SIGABRT);
    EXPECT_EQ(count(c.output, "hook: "), 1u) << "the abort that follows is not reported again: " << c.output;
    EXPECT_NE(c.output.find("Termination in thread"), std::string::npos) << c.output;
    EXPECT_NE(c.output.find(":\nstd::logic_error: escaped\n"), std::string::npos) << c.output;
}

TEST(CrashHook, AFailedAssertionIsReported) {
    // A direct abort raises SIGABRT without passing through std::terminate, so here the signal
    // itself is what gets reported.
    ChildOutcome c = run_child([] { abort(); });
    EXPECT_EQ(c.signal, SIGABRT);
    EXPECT_EQ(count(c.output, "hook: Signal SIGABRT"), 1u) << c.output;
}

TEST(CrashHook, ANormalEndReportsNothing) {
    ChildOutcome c = run_child([] {});
    EXPECT_EQ(c.signal, 0);
    EXPECT_EQ(c.exit_code, 0);
    EXPECT_EQ(c.output, "");
}

}  // namespace
}  // namespace quorvel
