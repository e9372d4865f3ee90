#pragma once
// The last word when the program cannot go on: startup-error.log and an error box.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace quorvel {

// "{message}\n\nLogged in:\n{log}" (or "Dicatat di:"), or the message alone without a log path.
std::string fatal_box_text(std::string_view message, const std::optional<std::filesystem::path>& log_path);

struct FatalReportTarget {
    std::optional<std::filesystem::path> local_data_folder;  // none: no log is written
    std::function<void(const std::string&)> show_box;
};

// Replaces <local data>/Quorvel/startup-error.log with the message and shows the box; every
// failure along the way is swallowed. Returns when the box has been dismissed.
void report_fatal(const std::string& message, const FatalReportTarget& target);
void report_fatal(const std::string& message);
// A modal error box captioned "Quorvel".
void show_error_box(const std::string& text);

struct FailureInfo {
    std::string what;    // lead-in: what failed, e.g. "Unhandled exception in thread 'main'"
    std::string file;
    uint32_t line = 0;
    uint32_t column = 0;
    std::optional<std::string> message;
};

// "{what}, caught at {file}:{line}:{column}", then ":\n{message}" when there is one.
std::string describe_failure(const FailureInfo& info);
// "Quorvel stopped because of an internal error.\n\n{description}" in the interface language.
std::string crash_message(const FailureInfo& info);

// Writes the failure to the error stream, then the crash report. Runs on the failing thread.
void panic_hook(const FailureInfo& info);
using PanicHandler = std::function<void(const FailureInfo&)>;
// For tests: what the hook does instead of panic_hook (an empty function restores it).
void set_panic_handler_for_tests(PanicHandler handler);

// Sends terminations and crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) through the
// hook, chained to the handlers that were there before. Call once.
void install_crash_hook();

// Runs body; an exception that escapes it goes through the hook and the call returns false, so
// that only this thread's work ends.
bool run_guarded(const std::function<void()>& body, std::source_location where = std::source_location::current());

}  // namespace quorvel
