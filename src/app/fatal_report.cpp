/*
 * Turns a failure into text, prints it, stores it in a log file and shows it in a message box.
 * Terminations, crash signals and exceptions caught by run_guarded all become a FailureInfo
 * through failure_here and go to dispatch, which calls the test handler or panic_hook. The
 * thread-local t_in_hook is set before each dispatch, so a failure during reporting starts no
 * second report on that thread. Terminations and signals arrive here only after
 * install_crash_hook; run_guarded works without it.
 */
#include "app/fatal_report.h"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <system_error>
#include <typeinfo>

#include <fmt/format.h>

#include "core/language.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace quorvel {

namespace fs = std::filesystem;

std::string fatal_box_text(std::string_view message, const std::optional<fs::path>& log_path) {
    if (!log_path) return std::string(message);
    // tr picks the wording at run time, so fmt cannot check it while compiling. Both wordings need
    // two {} in the order message, path; a bad one would throw, and report_fatal would then
    // swallow the error and show no box.
    return fmt::format(fmt::runtime(tr("{}\n\nLogged in:\n{}", "{}\n\nDicatat di:\n{}")), message, log_path->string());
}

void report_fatal(const std::string& message, const FatalReportTarget& target) {
    try {
        std::optional<fs::path> log;
        if (target.local_data_folder) {
            log = *target.local_data_folder / "Quorvel" / "startup-error.log";
            std::error_code ec;
            // The error_code overload keeps a failed creation from throwing, which would skip the
            // box as well. The stream then fails to open and the write is left out.
            fs::create_directories(log->parent_path(), ec);
            std::ofstream out(*log, std::ios::binary | std::ios::trunc);
            if (out) out.write(message.data(), static_cast<std::streamsize>(message.size()));
        }
        // The stream was closed at the end of the block above, so the log is flushed before the
        // box holds up the thread.
        if (target.show_box) target.show_box(fatal_box_text(message, log));
    } catch (...) {
        // Nothing may stop the report from ending.
    }
}

void report_fatal(const std::string& message) {
    report_fatal(message, FatalReportTarget{system_folders().local_app_data, show_error_box});
}

void show_error_box(const std::string& text) { make_system_message_box()->show_error("Quorvel", text); }

std::string describe_failure(const FailureInfo& info) {
    std::string out = fmt::format("{}, caught at {}:{}:{}", info.what, info.file, info.line, info.column);
    if (info.message) {
        out += ":\n";
        out += *info.message;
    }
    return out;
}

std::string crash_message(const FailureInfo& info) {
    return fmt::format(fmt::runtime(tr("Quorvel stopped because of an internal error.\n\n{}",
                                       "Quorvel berhenti karena kesalahan internal.\n\n{}")),
                       describe_failure(info));
}

void panic_hook(const FailureInfo& info) {
    // What a default handler would have said, on the error stream.
    std::string description = describe_failure(info);
    // Printed before the log and the box, so the description is out even if those fail.
    std::fprintf(stderr, "%s\n", description.c_str());
    std::fflush(stderr);
    report_fatal(crash_message(info));
}

namespace {

// Guards g_test_handler, which one thread may set while another is failing.
std::mutex g_handler_mutex;
PanicHandler g_test_handler;

// A failure inside the hook, or a second one on the same thread while its report is up, goes
// straight to the previous handler.
thread_local bool t_in_hook = false;

void dispatch(const FailureInfo& info) {
    PanicHandler handler;
    {
        std::lock_guard lock(g_handler_mutex);
        // Copied under the lock and called after its release, so a handler may itself call
        // set_panic_handler_for_tests, and a box left open does not block other threads.
        handler = g_test_handler;
    }
    if (handler) {
        handler(info);
    } else {
        panic_hook(info);
    }
}

std::string thread_name() {
    // On Linux the main thread's id equals the process id.
    if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return "main";
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0') return "unnamed";
    return name;
}

std::string short_file(const char* file) {
    std::string_view f(file);
    // Relative to the source tree: from the last "src/" or "tests/" folder on.
    size_t src = f.rfind("/src/"), tests = f.rfind("/tests/");
    // npos is the largest size_t, so std::max may only run when both were found.
    // "/a/src/tests/b.cpp" has matches at 2 and 6 and gives "tests/b.cpp"; a path with neither
    // folder stays whole.
    size_t at = src == std::string_view::npos ? tests
                : tests == std::string_view::npos ? src
                                                  : std::max(src, tests);
    return std::string(at == std::string_view::npos ? f : f.substr(at + 1));
}

std::string demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && readable != nullptr) ? readable : name;
    // __cxa_demangle allocates with malloc, so the result is freed here, after out has copied it.
    // Freeing null on failure does nothing.
    std::free(readable);
    return out;
}

// The type and text of the exception being handled, when there is one.
std::optional<std::string> current_exception_text() {
    std::exception_ptr current = std::current_exception();
    if (!current) return std::nullopt;
    // The runtime knows the type even when the exception does not derive from std::exception: a
    // thrown int is reported as "int", a std::runtime_error("x") as "std::runtime_error: x".
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string type_name = type != nullptr ? demangled(type->name()) : "unknown exception";
    try {
        // Throwing it again is the way to reach what(), since an exception_ptr gives no direct
        // access to its object.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return type_name + ": " + e.what();
    } catch (...) {
        return type_name;
    }
}

// The place is whatever the caller passes: the terminate and signal handlers give their own line,
// run_guarded the line it was called from.
FailureInfo failure_here(std::string what, std::source_location where, std::optional<std::string> message) {
    FailureInfo info;
    info.what = std::move(what);
    info.file = short_file(where.file_name());
    info.line = where.line();
    info.column = where.column();
    info.message = std::move(message);
    return info;
}

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void on_terminate() {
    if (!t_in_hook) {
        // Not cleared again, because this path ends the process. When abort then raises SIGABRT on
        // this thread, on_crash_signal sees the flag and hands the signal on without a second
        // report.
        t_in_hook = true;
        dispatch(failure_here("Termination in thread '" + thread_name() + "'", std::source_location::current(),
                              current_exception_text()));
    }
    // The previous handler (the runtime's default) writes its own line and aborts.
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Indexed by signal number; filled by install_crash_hook and read back by on_crash_signal.
struct sigaction g_previous_actions[NSIG];

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

extern "C" void on_crash_signal(int sig, siginfo_t* info, void*) {
    if (!t_in_hook) {
        t_in_hook = true;
        dispatch(failure_here(fmt::format("Signal {} ({}) in thread '{}'", signal_name(sig), strsignal(sig), thread_name()),
                              std::source_location::current(), std::nullopt));
    }
    // Hand the signal to whoever had it before: a fault re-occurs on return, a sent signal is raised again.
    sigaction(sig, &g_previous_actions[sig], nullptr);
    // si_code is positive for faults found by the kernel and zero or negative for signals sent by
    // kill or raise. The signal is blocked while its handler runs, so the raised one stays pending
    // and reaches the restored action after the return.
    if (info == nullptr || info->si_code <= 0) raise(sig);
}

}  // namespace

void set_panic_handler_for_tests(PanicHandler handler) {
    std::lock_guard lock(g_handler_mutex);
    g_test_handler = std::move(handler);
}

void install_crash_hook() {
    static std::once_flag once;
    // A second run would store our own handlers as the previous ones, and handing a failure on
    // would come back here without end.
    std::call_once(once, [] {
        g_previous_terminate = std::set_terminate(on_terminate);
        // A stack overflow needs a stack of its own to be reported from.
        static char alternate_stack[256 * 1024];
        stack_t stack{};
        // Static storage, because the stack stays in use after this call returns. sigaltstack
        // registers it for the calling thread; SA_ONSTACK below has no effect on a thread without
        // one.
        stack.ss_sp = alternate_stack;
        stack.ss_size = sizeof alternate_stack;
        sigaltstack(&stack, nullptr);
        for (int sig : kCrashSignals) {
            struct sigaction action {};
            action.sa_sigaction = on_crash_signal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigaction(sig, &action, &g_previous_actions[sig]);
        }
    });
}

bool run_guarded(const std::function<void()>& body, std::source_location where) {
    try {
        body();
        return true;
    } catch (...) {
        // An exception inside a report under way on this thread gets no report of its own; the
        // caller just sees false.
        if (!t_in_hook) {
            t_in_hook = true;
            dispatch(failure_here("Unhandled exception in thread '" + thread_name() + "'", where,
                                  current_exception_text()));
            // Cleared here, unlike in the other two entries, because the thread lives on and a
            // later failure must be reported too.
            t_in_hook = false;
        }
        return false;
    }
}

}  // namespace quorvel
