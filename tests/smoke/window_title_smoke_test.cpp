// The real program's window title as X clients read it: WM_NAME typed UTF8_STRING (the type
// that tools, task bars and older window managers take), beside _NET_WM_NAME, at start and after
// every change.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool has_xdotool() { return std::system("command -v xdotool >/dev/null") == 0; }

// xprop's lines for both title properties, types included; in a UTF-8 locale, so that it prints
// the text as it is.
std::string title_properties(const std::string& window) {
    return command_output("LC_ALL=C.UTF-8 xprop -id " + window + " WM_NAME _NET_WM_NAME 2>/dev/null");
}

// Whether xprop's output holds `line` as a line of its own: WM_NAME's line is also the end of
// _NET_WM_NAME's.
bool has_line(const std::string& props, const std::string& line) {
    return ("\n" + props).find("\n" + line + "\n") != std::string::npos;
}

// Waits until both properties hold `title` as UTF8_STRING; returns what xprop said last.
std::string wait_for_title(const std::string& window, const std::string& title, bool& found) {
    const std::string wm = "WM_NAME(UTF8_STRING) = \"" + title + "\"";
    const std::string net = "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"";
    std::string props;
    auto until = std::chrono::steady_clock::now() + 10s;
    found = false;
    while (!found && std::chrono::steady_clock::now() < until) {
        props = title_properties(window);
        found = has_line(props, wm) && has_line(props, net);
        if (!found) std::this_thread::sleep_for(100ms);
    }
    return props;
}

TEST(WindowTitleSmoke, WmNameIsUtf8StringAtStartAndAfterEachChange) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_tools() || !has_xdotool()) GTEST_SKIP() << "xprop or xdotool missing";
    TempDir dir;
    const fs::path file = dir.path() / "naïve.txt";
    { std::ofstream(file, std::ios::binary) << "abc\n"; }
    const fs::path err = dir.path() / "stderr.txt";
    pid_t pid = start_quorvel(private_run(dir.path(), {{"QUORVEL_RENDERER", "sdl"}, {"LC_ALL", "C.UTF-8"}}),
                              err, {file.string()});
    Child child(pid);  // ended and reaped on every way out
    ASSERT_GT(pid, 0);
    const auto shown = window_of(pid, kWindowWait);
    const std::string window = shown ? std::to_string(*shown) : std::string();
    ASSERT_FALSE(window.empty()) << read_file(err).value_or("");

    bool found = false;
    std::string props = wait_for_title(window, "naïve.txt — Quorvel", found);
    EXPECT_TRUE(found) << props;
    // A reader of WM_NAME alone gets the same text.
    EXPECT_EQ(command_output("LC_ALL=C.UTF-8 xprop -id " + window + " -notype WM_NAME"), "WM_NAME = \"naïve.txt — Quorvel\"\n");

    // An edit marks the title; the new title is written the same way.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(std::system(("xdotool type --delay 40 --window " + window + " X >/dev/null 2>&1").c_str()), 0);
    props = wait_for_title(window, "naïve.txt • — Quorvel", found);
    EXPECT_TRUE(found) << props;

    kill(pid, SIGTERM);
    EXPECT_EQ(child.wait_exit(10s), 0);
}

}  // namespace
