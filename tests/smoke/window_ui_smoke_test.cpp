// The real program under a display, driven by real pointer input: controls that a narrow panel
// used to push out of reach are still there to be clicked.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool has_tools_for_pointer() {
    return std::system("command -v xdotool >/dev/null && command -v import >/dev/null") == 0;
}

// Ends the program however the test ends.
struct Running {
    pid_t pid;
    ~Running() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The colour of one pixel of the window as "#RRGGBB".
std::string pixel(const std::string& window, int x, int y) {
    const std::string out = command_output("import -window " + window + " -crop 1x1+" + std::to_string(x) + "+" +
                                           std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
    // A header line, then "0,0: (r,g,b)  #RRGGBB  srgb(...)".
    const size_t line = out.find('\n');
    const size_t hash = line == std::string::npos ? line : out.find('#', line);
    return hash == std::string::npos ? std::string() : out.substr(hash, 7);
}

// What the window tests need, or why they cannot run here.
std::optional<std::string> missing_for_window_tests() {
    if (std::getenv("DISPLAY") == nullptr) return "no DISPLAY";
    if (!has_tools_for_pointer()) return "xdotool or import missing";
    if (!fs::exists(fs::path(QUORVEL_CORPUS_DIR) / "comments.docx")) return "corpus not present";
    return std::nullopt;
}

// The program on the corpus's commented document, in English, with its settings in `dir`.
pid_t start_on_comments(const TempDir& dir) {
    return start_quorvel(private_run(dir.path(), {{"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}}),
                         dir.path() / "stderr.txt", {(fs::path(QUORVEL_CORPUS_DIR) / "comments.docx").string()});
}

TEST(WindowUiSmoke, TheNarrowCommentsPanelStillClosesWithItsButton) {
    if (const auto missing = missing_for_window_tests()) GTEST_SKIP() << *missing;
    TempDir dir;
    const fs::path err = dir.path() / "stderr.txt";
    pid_t pid = start_on_comments(dir);
    Child child(pid);  // ended and reaped on every way out
    ASSERT_GT(pid, 0);
    Running running{pid};
    const auto found = window_of(pid, kWindowWait);
    const std::optional<std::string> window = found ? std::optional<std::string>(std::to_string(*found)) : std::nullopt;
    ASSERT_TRUE(window) << read_file(err).value_or("");
    const std::string& w = *window;
    std::this_thread::sleep_for(1s);
    const std::string geometry = command_output("xdotool getwindowgeometry --shell " + w);
    int width = 1240;
    if (auto p = geometry.find("WIDTH="); p != std::string::npos) width = std::stoi(geometry.substr(p + 6));

    // The panel stands at the right, 260 wide, in its fill; a point in its empty lower part:
    const int probe_x = width - 48, probe_y = 600;
    ASSERT_EQ(pixel(w, probe_x, probe_y), "#F4F6F8") << "the comments panel is shown";

    // Drag its inner edge to the right: the panel stops at its narrowest, 96.
    const int edge = width - 259;
    xdotool("mousemove --window " + w + " " + std::to_string(edge) + " 500 mousedown 1");
    for (int x = edge + 40; x < width; x += 40) {
        xdotool("mousemove --window " + w + " " + std::to_string(x) + " 500");
        std::this_thread::sleep_for(30ms);
    }
    xdotool("mousemove --window " + w + " " + std::to_string(width - 5) + " 500 mouseup 1");
    // A loaded machine paints the narrower panel a few frames later.
    std::string left_of_panel;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(100ms);
        left_of_panel = pixel(w, width - 110, probe_y);
        if (left_of_panel != "#F4F6F8") break;
    }
    EXPECT_NE(left_of_panel, "#F4F6F8") << "the panel is 96 wide";
    ASSERT_EQ(pixel(w, probe_x, probe_y), "#F4F6F8");

    // Its close button stands inside it, at the header's right end, 8 in from the edge.
    bool hidden = false;
    for (int y = 116; y <= 136 && !hidden; y += 10) {
        xdotool("mousemove --window " + w + " " + std::to_string(width - 20) + " " + std::to_string(y) + " click 1");
        std::this_thread::sleep_for(400ms);
        hidden = pixel(w, probe_x, probe_y) != "#F4F6F8";
    }
    EXPECT_TRUE(hidden) << "the close button could not be clicked";
    kill(pid, SIGTERM);
    EXPECT_TRUE(child.wait_exit(10s));
    running.pid = -1;
}

// At 760 wide the panel's edge dragged to the window's left end stops where the page keeps its
// 200: the page is still seen beside the panel, whose grip stays on the screen.
TEST(WindowUiSmoke, TheCommentsPanelDraggedToTheLeftEndLeavesThePage) {
    if (const auto missing = missing_for_window_tests()) GTEST_SKIP() << *missing;
    TempDir dir;
    const fs::path err = dir.path() / "stderr.txt";
    pid_t pid = start_on_comments(dir);
    Child child(pid);
    ASSERT_GT(pid, 0);
    const auto found = window_of(pid, kWindowWait);
    ASSERT_TRUE(found) << read_file(err).value_or("");
    const std::string w = std::to_string(*found);
    xdotool("windowsize --sync " + w + " 760 480");
    const int width = window_geometry(*found).width, probe_y = 360;
    ASSERT_EQ(width, 760);
    // A loaded machine paints the narrower window a while later: the panel at its right end, 260
    // wide, in its fill (in its margins, where no card lies).
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        std::this_thread::sleep_for(100ms);
        shown = pixel(w, width - 4, probe_y) == "#F4F6F8" && pixel(w, width - 256, probe_y) == "#F4F6F8" &&
                pixel(w, width - 264, probe_y) != "#F4F6F8";
    }
    ASSERT_TRUE(shown) << "the comments panel is shown at the right, 260 wide";

    const int edge = width - 259;
    xdotool("mousemove --window " + w + " " + std::to_string(edge) + " 300 mousedown 1");
    for (int x = edge - 40; x > 0; x -= 40) {
        xdotool("mousemove --window " + w + " " + std::to_string(x) + " 300");
        std::this_thread::sleep_for(30ms);
    }
    xdotool("mousemove --window " + w + " 0 300 mouseup 1");
    // The panel now starts 200 from the left: its fill from there on, the page's area before it.
    std::string inside;
    for (int i = 0; i < 50 && inside != "#F4F6F8"; ++i) {
        std::this_thread::sleep_for(100ms);
        inside = pixel(w, 204, probe_y);  // in its margin, left of the cards
    }
    EXPECT_EQ(inside, "#F4F6F8") << "the panel reaches to 200 from the left";
    for (const int x : {20, 100, 180}) EXPECT_NE(pixel(w, x, probe_y), "#F4F6F8") << "the page is seen at x " << x;
    kill(pid, SIGTERM);
    EXPECT_TRUE(child.wait_exit(10s));
}

}  // namespace
