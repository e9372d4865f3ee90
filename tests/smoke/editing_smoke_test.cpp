// The real program under a display: type into a text file, save it with Ctrl+S, then close the
// window with unsaved changes and answer the prompt with "Don't save".
#include "smoke_helpers.h"

// After gtest: Xlib defines macros (None, Bool, Status) that gtest's headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the window system sends when the title bar's close button is pressed.
void send_close_request(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
}

TEST(EditingSmoke, TypeSaveThenCloseWithoutSaving) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_xdotool()) GTEST_SKIP() << "xdotool missing";
    TempDir dir;
    const fs::path file = dir.path() / "notes.txt";
    { std::ofstream(file, std::ios::binary) << "abc\n"; }
    const fs::path err = dir.path() / "stderr.txt";
    Child child(start_quorvel(private_run(dir.path(), {{"QUORVEL_RENDERER", "sdl"}}),
                              err, {file.string()}));
    ASSERT_TRUE(child.started());
    auto window = window_of(child.pid(), kWindowWait);
    ASSERT_TRUE(window) << read_file(err).value_or("");
    const std::string w = std::to_string(*window);
    std::this_thread::sleep_for(700ms);

    xdotool("type --delay 40 --window " + w + " XY");
    std::this_thread::sleep_for(300ms);
    xdotool("key --window " + w + " ctrl+s");
    std::string saved;
    for (int i = 0; i < 50 && saved.find("XY") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = read_file(file).value_or("");
    }
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF", 0), 0u) << "a byte-order mark first";
    EXPECT_NE(saved.find("XYabc\r\n"), std::string::npos) << saved;
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] == '\n') {
            EXPECT_TRUE(i > 0 && saved[i - 1] == '\r') << "a lone line feed at " << i;
        }
    }

    // An unsaved change, then the close button: the prompt keeps the window open.
    xdotool("type --delay 40 --window " + w + " Z");
    std::this_thread::sleep_for(300ms);
    send_close_request(*window);
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(child.running()) << "the window closed without asking";

    // "Don't save" is the prompt's middle button, in the middle of the window.
    const std::string geometry = command_output("xdotool getwindowgeometry --shell " + w);
    int width = 1240, height = 820;
    if (auto p = geometry.find("WIDTH="); p != std::string::npos) width = std::stoi(geometry.substr(p + 6));
    if (auto p = geometry.find("HEIGHT="); p != std::string::npos) height = std::stoi(geometry.substr(p + 7));
    // The window is 420 points wide at least and centred; the button row is its last row.
    std::optional<int> code;
    for (int dy = 40; dy <= 60 && !code; dy += 10) {
        xdotool("mousemove --window " + w + " " + std::to_string(width / 2 - 118) + " " + std::to_string(height / 2 + dy) +
                " click 1");
        code = child.wait_exit(500ms);
    }
    if (!code) code = child.wait_exit(5s);
    ASSERT_TRUE(code) << "still running after Don't save";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(read_file(file).value_or("").find('Z'), std::string::npos) << "Don't save kept the file as saved";
}

}  // namespace
