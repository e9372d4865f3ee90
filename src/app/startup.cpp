/*
 * Takes the process from its arguments to a running window: app_main sets the language and the
 * crash hook, then run_attempts tries the renderers in order until one attempt succeeds. Each
 * failed attempt leaves a record, and when the list is exhausted the records are joined into one
 * message for the user. The language has to be set before that, because the message is worded in
 * it.
 */
#include "app/startup.h"

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "app/fatal_report.h"
#include "app/language_decision.h"
#include "app/os_services.h"
#include "app/window_icon.h"
#include "core/language.h"
#include "core/memory_return.h"

namespace quorvel {

std::vector<RendererKind> renderer_list(const std::optional<std::string>& selector) {
    for (RendererKind kind : {RendererKind::OpenGl, RendererKind::SecondGpu}) {
        // An unset selector, or one that matches neither name, falls through to the full list, so
        // the result is never empty.
        if (selector && *selector == renderer_selector(kind)) return {kind};
    }
    return {RendererKind::OpenGl, RendererKind::SecondGpu};
}

namespace {

// "/w/./a.docx" -> "/w/a.docx". A ".." stays: behind a link it leads elsewhere than the text says.
std::filesystem::path without_dot_steps(const std::filesystem::path& path) {
    std::filesystem::path out;
    // Iteration yields the root as a step of its own, so an absolute path stays absolute: "/",
    // "w", ".", "a.docx" loses only the dot.
    for (const std::filesystem::path& step : path) {
        if (step == "." || step.empty()) continue;
        out /= step;
    }
    return out;
}

}  // namespace

std::vector<std::string> command_line_files(int argc, const char* const* argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        // Regular files only: a device or a pipe could block the reader or never end.
        const std::filesystem::path path(argv[i]);
        // With the error code passed in, a missing file gives false instead of an exception, so
        // mistyped names and option-like arguments are skipped.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        // By the whole path: tabs, recent files and the dialogs' folders must not depend on the
        // folder the program was started from.
        const std::filesystem::path whole = std::filesystem::absolute(path, ec);
        // When the absolute form cannot be found, the path is kept as typed rather than dropped.
        files.push_back(ec ? path.string() : without_dot_steps(whole).string());
    }
    return files;
}

WindowOptions window_options(RendererKind renderer) {
    WindowOptions options;
    options.title = "Quorvel";
    options.inner_width = 1240;
    options.inner_height = 820;
    options.min_width = 760;
    options.min_height = 480;
    // Without an icon the options keep their default one and the window is still attempted.
    if (auto icon = load_window_icon()) options.icon = std::move(*icon);
    options.renderer = renderer;
    return options;
}

std::string cannot_open_window_message(const std::vector<std::string>& failure_records) {
    std::string joined;
    for (size_t i = 0; i < failure_records.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += failure_records[i];
    }
    std::string message = tr("Quorvel cannot open its window.\n\n", "Quorvel tidak bisa membuka jendela.\n\n");
    message += joined;
    // The advice in the form a Linux shell takes: the variable set for this one command.
    message += tr("\n\nThis usually means the machine has no adequate graphics acceleration \u2014 common in VMs and "
                  "inside RDP sessions.\n\nTry starting it from a terminal with:\nQUORVEL_RENDERER=",
                  "\n\nIni biasanya berarti mesin ini tidak menyediakan akselerasi grafis yang memadai \u2014 umum "
                  "terjadi di VM dan di dalam sesi RDP.\n\nCoba jalankan lewat terminal dengan:\nQUORVEL_RENDERER=");
    // This is the same string renderer_list compares with, so the suggested command selects
    // exactly that renderer.
    message += renderer_selector(RendererKind::SecondGpu);
    message += " quorvel";
    return message;
}

std::string renderer_failed_line(RendererKind renderer, std::string_view error_text) {
    return fmt::format("renderer {} gagal ({}); mencoba berikutnya\u2026\n", renderer_display_name(renderer), error_text);
}

int run_attempts(const std::vector<RendererKind>& renderers, int argc, const char* const* argv,
                 const WindowAttempt& attempt, const std::function<void(const std::string&)>& report) {
    std::vector<std::string> failures;
    for (size_t i = 0; i < renderers.size(); ++i) {
        RendererKind kind = renderers[i];
        // Both arguments are built anew for each attempt, since the attempt takes them by value
        // and may consume them.
        Result<void> outcome = attempt(window_options(kind), command_line_files(argc, argv));
        if (outcome) return 0;
        std::string error_text = outcome.error().message();
        failures.push_back(fmt::format("{}: {}", renderer_display_name(kind), error_text));
        // With two renderers, only the first failure prints this line; the report after the loop
        // carries both.
        if (i + 1 < renderers.size()) {
            std::string line = renderer_failed_line(kind, error_text);
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
        }
    }
    report(cannot_open_window_message(failures));
    return 0;
}

int app_main(int argc, const char* const* argv, const WindowAttempt& attempt) {
    return_large_blocks_at_once();
    set_ui_language(decide_language());
    install_crash_hook();
    std::vector<RendererKind> renderers = renderer_list(env_text("QUORVEL_RENDERER"));
    int code = 0;
    bool finished = run_guarded([&] {
        code = run_attempts(renderers, argc, argv, attempt, [](const std::string& m) { report_fatal(m); });
    });
    // If the guarded run was cut short, code still holds its initial 0, so finished must decide.
    return finished ? code : 101;
}

}  // namespace quorvel
