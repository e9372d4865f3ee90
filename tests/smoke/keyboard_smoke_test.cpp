// The real program under a display, driven by real X input: shortcuts never type their
// character, the close prompt and the new-comment dialog answer the keyboard, and an unmapped
// window rests.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kBom = "\xEF\xBB\xBF";

bool near(Screen::Rgb c, int r, int g, int b) {
    return std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12;
}

class KeyboardSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
        if (!has_xdotool() || std::system("command -v import >/dev/null") != 0) GTEST_SKIP() << "xdotool or import missing";
    }

    // Starts the program on a text file holding `text` and waits for its title.
    void start(const std::string& name, const std::string& text) {
        file_ = dir_.path() / name;
        { std::ofstream(file_, std::ios::binary) << text; }
        child_ = std::make_unique<Child>(start_quorvel(private_run(dir_.path(), {{"QUORVEL_RENDERER", "sdl"}}),
                                                       dir_.path() / "stderr.txt", {file_.string()}));
        ASSERT_TRUE(child_->started());
        const auto found = window_of(child_->pid(), kWindowWait);
        ASSERT_TRUE(found) << read_file(dir_.path() / "stderr.txt").value_or("");
        window_ = *found;
        w_ = std::to_string(window_);
        ASSERT_EQ(wait_for_title(window_, name + " — Quorvel", 30s), name + " — Quorvel");
        std::this_thread::sleep_for(500ms);
    }
    void key(const std::string& keys) { xdotool("key --delay 60 --window " + w_ + " " + keys); }
    void type(const std::string& text) { xdotool("type --delay 60 --window " + w_ + " " + text); }
    // The file's bytes once they begin as wanted (or after five seconds).
    std::string saved(const std::string& wanted) {
        std::string bytes;
        for (int i = 0; i < 50 && !bytes.starts_with(wanted); ++i) {
            std::this_thread::sleep_for(100ms);
            bytes = read_file(file_).value_or("");
        }
        return bytes;
    }
    Screen screen(const std::string& name) {
        auto s = kept_screen(window_, dir_.path(), name);
        EXPECT_TRUE(s) << "no screenshot";
        return s ? *s : Screen{};
    }
    std::string title() const { return window_title(window_); }

    TempDir dir_;
    fs::path file_;
    std::unique_ptr<Child> child_;
    unsigned long window_ = 0;
    std::string w_;
};

TEST_F(KeyboardSmoke, ShortcutsWithATypingKeyTypeNothing) {
    start("row.txt", "abc\n");
    type("x");
    ASSERT_EQ(wait_for_title(window_, "row.txt • — Quorvel"), "row.txt • — Quorvel");
    key("ctrl+plus ctrl+minus ctrl+equal ctrl+0 ctrl+1 ctrl+alt+1 ctrl+KP_Add ctrl+KP_Subtract alt+f alt+e super+c super+a");
    // Alt+F and Alt+E open no menu here; Escape would end one all the same.
    std::this_thread::sleep_for(500ms);
    key("ctrl+s");
    const std::string bytes = saved(kBom + "xabc");
    EXPECT_EQ(bytes.substr(0, std::min(bytes.size(), kBom.size() + 6)), kBom + "xabc\r\n") << bytes;
    EXPECT_EQ(wait_for_title(window_, "row.txt — Quorvel"), "row.txt — Quorvel");
}

TEST_F(KeyboardSmoke, AnUnmappedWindowRestsAndRepaintsWhenMapped) {
    start("rest.txt", "resting\n");
    xdotool("windowunmap --sync " + w_);
    std::this_thread::sleep_for(500ms);
    const long before = cpu_ticks(child_->pid());
    std::this_thread::sleep_for(4s);
    const double used = static_cast<double>(cpu_ticks(child_->pid()) - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    ASSERT_GE(before, 0);
    std::printf("unmapped for 4 s: %.3f CPU seconds (target: at most 0.1)\n", used);
    EXPECT_LE(used, 0.1) << "CPU seconds in 4 s while unmapped";

    xdotool("windowmap --sync " + w_);
    // The status bar's fill along the bottom, painted anew: an unmapped window's picture is gone.
    const WindowGeometry g = window_geometry(window_);
    bool painted = false;
    for (int i = 0; i < 50 && !painted; ++i) {
        std::this_thread::sleep_for(100ms);
        const Screen s = screen("mapped");
        painted = s.count(20, g.height - 8, g.width - 20, g.height - 7, [](Screen::Rgb c) { return near(c, 0xF4, 0xF6, 0xF8); }) >
                  (g.width - 40) / 3;
    }
    EXPECT_TRUE(painted) << "the window was not painted again";
    type("k");
    EXPECT_EQ(wait_for_title(window_, "rest.txt • — Quorvel"), "rest.txt • — Quorvel") << "it takes keys again";
}

// Points of the focus frame's colour in the middle of the window, where the prompt stands, and
// the mean x of them.
std::pair<int, double> focus_frame(const Screen& s, const WindowGeometry& g) {
    int n = 0;
    double sum = 0;
    for (int y = g.height / 2 - 100; y < g.height / 2 + 100; ++y) {
        for (int x = g.width / 2 - 300; x < g.width / 2 + 300; ++x) {
            if (!near(s.at(x, y), 0x1B, 0x6E, 0xC2)) continue;
            ++n;
            sum += x;
        }
    }
    return {n, n ? sum / n : 0.0};
}

TEST_F(KeyboardSmoke, TheClosePromptAnswersEscapeTabAndEnter) {
    start("prompt.txt", "kept\n");
    type("new-");
    ASSERT_EQ(wait_for_title(window_, "prompt.txt • — Quorvel"), "prompt.txt • — Quorvel");
    const WindowGeometry g = window_geometry(window_);

    // Escape keeps the tab and its changes.
    key("ctrl+w");
    std::this_thread::sleep_for(600ms);
    const auto first = focus_frame(screen("prompt"), g);
    EXPECT_GT(first.first, 40) << "the first button is drawn with the focus";
    key("Escape");
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(title(), "prompt.txt • — Quorvel");
    EXPECT_LT(focus_frame(screen("cancelled"), g).first, 10) << "the prompt is gone";
    EXPECT_EQ(read_file(file_).value_or(""), "kept\n");

    // Tab moves the focus to the right; Shift+Tab back; Enter saves and closes.
    key("ctrl+w");
    std::this_thread::sleep_for(600ms);
    key("Tab");
    std::this_thread::sleep_for(400ms);
    const auto second = focus_frame(screen("tabbed"), g);
    EXPECT_GT(second.second, first.second + 20) << "the focus moved to Don't save";
    key("shift+Tab");
    std::this_thread::sleep_for(400ms);
    key("Return");
    EXPECT_EQ(wait_for_title(window_, "Quorvel"), "Quorvel") << "the tab closed";
    const std::string bytes = saved(kBom + "new-kept");
    EXPECT_TRUE(bytes.starts_with(kBom + "new-kept\r\n")) << bytes;
}

TEST_F(KeyboardSmoke, TypingAfterAClickOnTheCommentDialogsTitleBarChangesNoText) {
    start("remark.txt", "hello\n");
    key("ctrl+alt+m");
    std::this_thread::sleep_for(800ms);
    const WindowGeometry g = window_geometry(window_);
    // The dialog stands in the middle; its title bar is the first run of its fill above the middle.
    const Screen s = screen("dialog");
    std::optional<int> title_y;
    for (int y = g.height / 2; y > 60 && !title_y; --y) {
        bool bar = true;
        for (int dy = 0; dy < 6 && bar; ++dy) bar = near(s.at(g.width / 2, y - dy), 0xF4, 0xF6, 0xF8);
        if (bar) title_y = y - 3;
    }
    ASSERT_TRUE(title_y) << "no dialog title bar above the middle";
    xdotool("mousemove --window " + w_ + " " + std::to_string(g.width / 2) + " " + std::to_string(*title_y) + " click 1");
    std::this_thread::sleep_for(300ms);
    type("zz");
    key("Return");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(title(), "remark.txt — Quorvel") << "the page took the keys";
    // Escape ends the dialog; then the page has the keyboard again.
    key("Escape");
    std::this_thread::sleep_for(400ms);
    type("k");
    EXPECT_EQ(wait_for_title(window_, "remark.txt • — Quorvel"), "remark.txt • — Quorvel");
    key("ctrl+s");
    const std::string bytes = saved(kBom + "khello");
    EXPECT_TRUE(bytes.starts_with(kBom + "khello\r\n")) << bytes;
}

}  // namespace
