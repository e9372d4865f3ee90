// The real window while another program has the keyboard: it idles, with no blink and no frames.
#include "smoke_helpers.h"

// After gtest: Xlib defines macros (None, Bool, Status) that gtest's headers use as names.
#include <X11/Xlib.h>

namespace {
using namespace smoke;
using namespace std::chrono_literals;

TEST(IdleSmoke, AWindowWithoutTheKeyboardCostsNothing) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool missing";
    TempDir dir;
    Child child(start_quorvel(private_run(dir.path(), {{"QUORVEL_RENDERER", "sdl"}}),
                              dir.path() / "stderr.txt"));
    ASSERT_TRUE(child.started());
    auto window = window_of(child.pid(), kWindowWait);
    ASSERT_TRUE(window) << read_file(dir.path() / "stderr.txt").value_or("");
    ASSERT_EQ(wait_for_title(*window, "Document 1 — Quorvel", 30s), "Document 1 — Quorvel");

    // Another program's window takes the keyboard.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(d, other);
    XSync(d, False);
    std::this_thread::sleep_for(300ms);
    XSetInputFocus(d, other, RevertToParent, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(1s);
    const long before = cpu_ticks(child.pid());
    std::this_thread::sleep_for(5s);
    const long used = cpu_ticks(child.pid()) - before;
    XDestroyWindow(d, other);
    XCloseDisplay(d);
    EXPECT_LE(used, 2) << "clock ticks used in five idle seconds without the keyboard";
}

}  // namespace
