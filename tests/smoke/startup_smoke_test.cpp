// Starts the real program: with a display it must open its window and end on SIGTERM with
// exit code 0; without one every renderer fails and the report lands in startup-error.log.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Both renderers run inside one test, each with its own directory and process. An ASSERT that
// fails leaves the whole test, so a failure on opengl means that sdl is not tried.
TEST(StartupSmoke, EachRendererOpensTheWindowAndSigtermEndsWithZero) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_tools() || !has_xdotool()) GTEST_SKIP() << "xwininfo, xprop or xdotool missing";
    for (const char* renderer : {"opengl", "sdl"}) {
        SCOPED_TRACE(renderer);
        TempDir dir;
        EnvChanges env{{"QUORVEL_RENDERER", renderer},
                       {"APPDATA", dir.path().string()},
                       {"LOCALAPPDATA", dir.path().string()},
                       {"QUORVEL_NO_UPDATE", "1"}};
        // Declared after dir and so destroyed before it: the process is gone before the directory
        // that holds its stderr.txt.
        Child child(start_quorvel(env, dir.path() / "stderr.txt"));
        ASSERT_TRUE(child.started());
        const pid_t pid = child.pid();
        std::optional<std::string> window;
        auto until = std::chrono::steady_clock::now() + kWindowWait;
        // The window appears some time after the process starts, so it is looked for every 100 ms.
        // When kWindowWait runs out, window is still empty and the assertion below prints the
        // program's stderr.
        while (!window && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100ms);
            window = quorvel_window_of(pid);
        }
        ASSERT_TRUE(window.has_value()) << "no window; stderr: " << read_file(dir.path() / "stderr.txt").value_or("");
        std::string info = command_output("xwininfo -id " + *window);
        EXPECT_NE(info.find("Width: 1240"), std::string::npos) << info;
        EXPECT_NE(info.find("Height: 820"), std::string::npos) << info;
        std::this_thread::sleep_for(300ms);
        // SIGTERM's default action kills a process without an exit code, so ending with 0 needs
        // the program to catch the signal and leave by itself.
        kill(pid, SIGTERM);
        EXPECT_EQ(child.wait_exit(10s), 0);
        // LOCALAPPDATA is dir itself in this test, so a report would lie directly under
        // dir/Quorvel, not under dir/local as in the tests below.
        EXPECT_FALSE(fs::exists(dir.path() / "Quorvel" / "startup-error.log"));
    }
}

// Without any display both renderers fail (SDL's invisible fallback drivers do not count); the
// error box has nowhere to show and goes to stderr.
EnvChanges no_display_env(const TempDir& dir, const char* lang) {
    // LC_ALL and LC_MESSAGES outrank LANG in the POSIX order, so they carry no value here and lang
    // decides. The roaming and local directories differ, so a log found under local also shows
    // which of the two was used. Tests change single entries of the result afterwards, such as
    // QUORVEL_RENDERER or DISPLAY.
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"QUORVEL_RENDERER", std::nullopt},
            {"LC_ALL", std::nullopt},
            {"LC_MESSAGES", std::nullopt},
            {"LANG", lang},
            {"APPDATA", (dir.path() / "roaming").string()},
            {"LOCALAPPDATA", (dir.path() / "local").string()}};
}

TEST(StartupSmoke, WithoutADisplayTheReportLandsInTheLog) {
    TempDir dir;
    Child child(start_quorvel(no_display_env(dir, "C"), dir.path() / "stderr.txt"));
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait_exit(30s), 0);
    fs::path log = dir.path() / "local" / "Quorvel" / "startup-error.log";
    std::string message = read_file(log).value_or("");
    EXPECT_TRUE(message.starts_with("Quorvel cannot open its window.\n\nOpengl: ")) << message;
    EXPECT_NE(message.find("\nSdl: "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with("\n\nTry starting it from a terminal with:\nQUORVEL_RENDERER=sdl quorvel")) << message;
    std::string err = read_file(dir.path() / "stderr.txt").value_or("");
    size_t line = err.find("renderer Opengl gagal (");
    EXPECT_NE(line, std::string::npos) << err;
    // The search starts one past the first hit, so it finds only a repeat. If there was no hit,
    // npos + 1 wraps to 0 and the whole text is searched again.
    EXPECT_EQ(err.find("renderer Opengl gagal (", line + 1), std::string::npos) << "one line only";
    // Sdl is the last one tried here. The line announces a failure that another renderer follows,
    // so Sdl's failure shows up only in the report.
    EXPECT_EQ(err.find("renderer Sdl gagal"), std::string::npos);
    EXPECT_NE(err.find(message + "\n\nLogged in:\n" + log.string()), std::string::npos) << err;
}

TEST(StartupSmoke, OneRendererInIndonesian) {
    TempDir dir;
    EnvChanges env = no_display_env(dir, "id_ID.UTF-8");
    // A renderer named here is the only one tried: the report has an Opengl part and no Sdl part,
    // though its closing hint still proposes sdl.
    env["QUORVEL_RENDERER"] = "opengl";
    Child child(start_quorvel(env, dir.path() / "stderr.txt"));
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait_exit(30s), 0);
    fs::path log = dir.path() / "local" / "Quorvel" / "startup-error.log";
    std::string message = read_file(log).value_or("");
    EXPECT_TRUE(message.starts_with("Quorvel tidak bisa membuka jendela.\n\nOpengl: ")) << message;
    EXPECT_EQ(message.find("\nSdl: "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with("\n\nCoba jalankan lewat terminal dengan:\nQUORVEL_RENDERER=sdl quorvel")) << message;
    std::string err = read_file(dir.path() / "stderr.txt").value_or("");
    EXPECT_EQ(err.find("gagal ("), std::string::npos) << "no renderer follows: no line";
    EXPECT_NE(err.find("\n\nDicatat di:\n" + log.string()), std::string::npos) << err;
}

// With a display that GTK can open but no renderer that SDL can bring up, the report is GTK's
// error dialog: the program waits on it, and clicking OK ends the run with exit code 0.
TEST(StartupSmoke, WithADisplayTheReportIsAnErrorDialogUntilOk) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_tools() || std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xprop or xdotool missing";
    TempDir dir;
    EnvChanges env = no_display_env(dir, "C");
    env["DISPLAY"] = std::getenv("DISPLAY");
    env["SDL_VIDEODRIVER"] = "wayland";  // no Wayland display: both renderers fail
    // With no WAYLAND_DISPLAY, a Wayland client looks for the socket wayland-0 in XDG_RUNTIME_DIR.
    // The fresh directory has none, so a compositor running on the machine is not reached.
    env["XDG_RUNTIME_DIR"] = dir.path().string();
    pid_t pid = start_quorvel(env, dir.path() / "stderr.txt");
    Child child(pid);  // ended and reaped on every way out
    ASSERT_GT(pid, 0);
    const std::string search = "xdotool search --pid " + std::to_string(pid) + " --onlyvisible --name '^Quorvel$' 2>/dev/null";
    std::string window;
    for (auto until = std::chrono::steady_clock::now() + kWindowWait; window.empty() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
        std::string out = command_output(search);
        // Keeps the first window id if xdotool prints several. With no newline, find gives npos
        // and substr takes the whole text, so empty output leaves window empty and the loop goes
        // on.
        window = out.substr(0, out.find('\n'));
    }
    ASSERT_FALSE(window.empty()) << "no dialog; stderr: " << read_file(dir.path() / "stderr.txt").value_or("");
    EXPECT_NE(command_output("xprop -id " + window + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    std::this_thread::sleep_for(500ms);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs. Had it exited already, the call
    // would return pid, and the dialog would not have held the program.
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program did not wait for the dialog";

    // OK fills the dialog's bottom row.
    const std::string geometry = command_output("xdotool getwindowgeometry --shell " + window);
    int width = 0, height = 0;
    if (auto p = geometry.find("WIDTH="); p != std::string::npos) width = std::stoi(geometry.substr(p + 6));
    if (auto p = geometry.find("HEIGHT="); p != std::string::npos) height = std::stoi(geometry.substr(p + 7));
    // The click goes to half the width and 12 pixels above the bottom edge, relative to the
    // window: a dialog of 400 by 150 is clicked at 200, 138.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " " + std::to_string(width / 2) + " " +
                           std::to_string(height - 12) + " click 1 >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_EQ(child.wait_exit(10s), 0);
    const fs::path log = dir.path() / "local" / "Quorvel" / "startup-error.log";
    const std::string message = read_file(log).value_or("");
    EXPECT_TRUE(message.starts_with("Quorvel cannot open its window.\n\nOpengl: ")) << message;
    EXPECT_TRUE(message.ends_with("\nQUORVEL_RENDERER=sdl quorvel")) << message;
    const std::string err = read_file(dir.path() / "stderr.txt").value_or("");
    EXPECT_EQ(err.find("Logged in:"), std::string::npos) << "the box went to stderr: " << err;
}

}  // namespace
