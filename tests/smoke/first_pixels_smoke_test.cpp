// The real program with long documents on its command line: the window and its bars show at
// once, before the files are read, and the tabs come as each one is; the time to the first
// pixels is printed beside its target.
#include "smoke_helpers.h"

#include "long_document.h"
#include "docx/save_docx.h"

// After gtest: Xlib defines macros (None, Bool, Status) that gtest's headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Whether the window shows more than one colour in the strip of its menu bar: drawn by a frame.
bool menu_bar_drawn(Display* d, unsigned long window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) == 0 || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(d, window, 0, 0, 300, 18, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool more = false;
    for (int y = 0; y < 18 && !more; ++y)
        for (int x = 0; x < 300 && !more; ++x) more = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return more;
}

TEST(FirstPixelsSmoke, TheWindowShowsBeforeItsFilesAreReadAndTheirTabsFollow) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_xdotool()) GTEST_SKIP() << "xdotool missing";
    struct Case {
        const char* name;
        int paragraphs;
        int files;
    };
    const Case cases[] = {{"twelve files of 10,000 paragraphs", 10000, 12}, {"one of 40,000", 40000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> files;
        {
            const std::string bytes = *quorvel::save_docx(quorvel::bench::long_document(c.paragraphs));
            for (int i = 0; i < c.files; ++i) {
                files.push_back((dir.path() / ("long" + std::to_string(i) + ".docx")).string());
                std::ofstream(files.back(), std::ios::binary) << bytes;
            }
        }
        const std::string last_title = fs::path(files.back()).filename().string() + " — Quorvel";
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        const auto started = std::chrono::steady_clock::now();
        Child child(start_quorvel(private_run(dir.path(), {{"QUORVEL_RENDERER", "sdl"}}), dir.path() / "stderr.txt",
                                  files));
        ASSERT_TRUE(child.started());
        const auto window = window_of(child.pid(), kWindowWait);
        ASSERT_TRUE(window) << read_file(dir.path() / "stderr.txt").value_or("");
        std::optional<std::chrono::steady_clock::duration> first_pixels;
        std::string title_then;
        while (!first_pixels && std::chrono::steady_clock::now() - started < kWindowWait) {
            if (menu_bar_drawn(d, *window)) {
                first_pixels = std::chrono::steady_clock::now() - started;
                title_then = window_title(*window);
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        ASSERT_TRUE(first_pixels) << "the menu bar never showed";
        EXPECT_NE(title_then, last_title) << "the bars waited for every file";
        EXPECT_EQ(wait_for_title(*window, last_title, kWindowWait), last_title);
        const auto all_tabs = std::chrono::steady_clock::now() - started;
        std::printf("[ figure ] %s: first pixels %lld ms (target <= 350 ms), last tab by %lld ms\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(*first_pixels).count()),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(all_tabs).count()));
        XCloseDisplay(d);
        kill(child.pid(), SIGTERM);
        EXPECT_EQ(child.wait_exit(20s), 0);
    }
}

}  // namespace
