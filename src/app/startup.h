#pragma once
// The process's start: language, crash hook, and one window attempt per renderer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/renderer.h"
#include "gui/shell.h"

namespace quorvel {

// QUORVEL_RENDERER: "opengl" or "sdl" asks for that renderer alone (exact, case-sensitive);
// anything else, or unset, tries OpenGL, then the SDL renderer.
std::vector<RendererKind> renderer_list(const std::optional<std::string>& selector);

// The arguments after the program's name that name existing regular files (links followed), in order.
std::vector<std::string> command_line_files(int argc, const char* const* argv);

WindowOptions window_options(RendererKind renderer);

// "Quorvel cannot open its window.\n\n..." in the interface language, with the failure records.
std::string cannot_open_window_message(const std::vector<std::string>& failure_records);

// The line on the error stream after a renderer failed and another one follows.
std::string renderer_failed_line(RendererKind renderer, std::string_view error_text);

// One window attempt: the shell runs the application until the window closes.
using WindowAttempt = std::function<Result<void>(WindowOptions options, std::vector<std::string> files)>;

// The attempts in order; 0 when a window ran, 0 after the cannot-open-window report.
int run_attempts(const std::vector<RendererKind>& renderers, int argc, const char* const* argv,
                 const WindowAttempt& attempt, const std::function<void(const std::string&)>& report);

// main, with the window's main loop as each attempt: exit code 0, or 101 when an internal
// failure ended the GUI thread.
int app_main(int argc, const char* const* argv, const WindowAttempt& attempt);

}  // namespace quorvel
