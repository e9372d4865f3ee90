// The journeys every user takes in the first minute, in the real window with real X input:
// a new tab and typing, switching back, a quick tap on the start page, a palette left with
// Escape, and a file opened from another folder found again in the next run.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool has_xdotool() { return std::system("command -v xdotool >/dev/null && command -v import >/dev/null") == 0; }

void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

const std::string kBom = "\xEF\xBB\xBF";

bool dark(Screen::Rgb c) { return c.r < 110 && c.g < 110 && c.b < 110; }
bool near(Screen::Rgb c, int r, int g, int b) {
    return std::abs(c.r - r) < 24 && std::abs(c.g - g) < 24 && std::abs(c.b - b) < 24;
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
        if (!has_xdotool()) GTEST_SKIP() << "xdotool or import missing";
    }

    // Starts the program and waits until its window shows the title.
    void start(const std::vector<std::string>& args, const std::string& title,
               const std::optional<fs::path>& folder = std::nullopt) {
        child_.reset();
        child_ = std::make_unique<Child>(start_quorvel({{"APPDATA", dir_.path().string()},
                                                        {"LOCALAPPDATA", dir_.path().string()},
                                                        {"QUORVEL_NO_UPDATE", "1"},
                                                        {"QUORVEL_RENDERER", "sdl"}},
                                                       dir_.path() / "stderr.txt", args, folder));
        ASSERT_TRUE(child_->started());
        auto found = window_of(child_->pid(), kWindowWait);
        ASSERT_TRUE(found) << read_file(dir_.path() / "stderr.txt").value_or("");
        window_ = *found;
        w_ = std::to_string(window_);
        ASSERT_EQ(wait_for_title(window_, title, 30s), title);
        std::this_thread::sleep_for(500ms);
    }
    void key(const std::string& keys) { xdotool("key --window " + w_ + " " + keys); }
    void type(const std::string& text) { xdotool("type --delay 60 --window " + w_ + " " + text); }
    // QUORVEL_SMOKE_SHOTS names a folder that keeps the screenshots for a look by eye.
    Screen screen(const std::string& name) {
        auto s = kept_screen(window_, dir_.path(), name);
        EXPECT_TRUE(s) << "no screenshot";
        return s ? *s : Screen{};
    }
    // The file's bytes once they begin as wanted (or after five seconds).
    std::string saved(const fs::path& file, const std::string& wanted) {
        std::string bytes;
        for (int i = 0; i < 50 && !bytes.starts_with(wanted); ++i) {
            std::this_thread::sleep_for(100ms);
            bytes = read_file(file).value_or("");
        }
        return bytes;
    }
    // Columns of the page's first lines with dark points, where typing shows; the caret alone
    // takes two at most.
    static int inked_columns(const Screen& s) {
        int n = 0;
        for (int x = 280; x < 800; ++x) n += s.count(x, 200, x + 1, 260, dark) > 0 ? 1 : 0;
        return n;
    }

    TempDir dir_;
    std::unique_ptr<Child> child_;
    unsigned long window_ = 0;
    std::string w_;
};

TEST_F(Journey, CtrlNThenTypingLandsInTheNewTabAndCtrlTabGoesBack) {
    const fs::path file = dir_.path() / "a.txt";
    { std::ofstream(file, std::ios::binary) << "abc\n"; }
    start({file.string()}, "a.txt — Quorvel");

    key("ctrl+n");
    ASSERT_EQ(wait_for_title(window_, "Document 1 — Quorvel"), "Document 1 — Quorvel");
    type("xyz");
    EXPECT_EQ(wait_for_title(window_, "Document 1 • — Quorvel"), "Document 1 • — Quorvel") << "typing reached the new tab";
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(inked_columns(screen("typed")), 10) << "the typed text is painted";
    key("ctrl+z");
    std::this_thread::sleep_for(600ms);
    EXPECT_LE(inked_columns(screen("undone")), 2) << "Ctrl+Z undid the typing in the new tab";

    key("ctrl+Tab");
    ASSERT_EQ(wait_for_title(window_, "a.txt — Quorvel"), "a.txt — Quorvel");
    type("Q");
    EXPECT_EQ(wait_for_title(window_, "a.txt • — Quorvel"), "a.txt • — Quorvel");
    key("ctrl+s");
    EXPECT_TRUE(saved(file, kBom + "Qabc\r\n").starts_with(kBom + "Qabc\r\n"));
}

// A second tab beside the first leaves the tab strip as high as it was: the page does not move.
TEST_F(Journey, ASecondTabLeavesThePageWhereItWas) {
    start({}, "Document 1 — Quorvel");
    // The first row of the page's white going down the middle, below the toolbar and the tab strip.
    auto page_top = [](const Screen& s) {
        for (int y = 100; y < 400; ++y)
            if (near(s.at(620, y), 0xFF, 0xFF, 0xFF) && near(s.at(620, y + 20), 0xFF, 0xFF, 0xFF)) return y;
        return -1;
    };
    const int one_tab = page_top(screen("one-tab"));
    ASSERT_GT(one_tab, 0) << "no page";
    key("ctrl+n");
    ASSERT_EQ(wait_for_title(window_, "Document 2 — Quorvel"), "Document 2 — Quorvel");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(page_top(screen("two-tabs")), one_tab);
    type("x");
    EXPECT_EQ(wait_for_title(window_, "Document 2 • — Quorvel"), "Document 2 • — Quorvel");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(page_top(screen("two-tabs-one-modified")), one_tab);
}

TEST_F(Journey, AQuickTapOnNewDocumentIsPaintedWithThePointerAtRest) {
    start({}, "Document 1 — Quorvel");
    key("ctrl+w");
    ASSERT_EQ(wait_for_title(window_, "Quorvel"), "Quorvel");
    std::this_thread::sleep_for(500ms);
    const Screen start_page = screen("start-page");
    // The first button down the middle of the start page: New document.
    const int mid = 620;
    int button_y = -1;
    for (int y = 150; y < 500 && button_y < 0; ++y) {
        const Screen::Rgb c = start_page.at(mid, y);
        if (c.r > 238 && c.g > 238 && c.b > 238) button_y = y + 6;
    }
    ASSERT_GT(button_y, 0) << "no button on the start page";
    // Page area: start-page grey before.
    EXPECT_TRUE(near(start_page.at(620, 600), 0xD9, 0xDD, 0xE2));

    // Motion, press and release reach the window together, and then the pointer rests.
    xdotool("mousemove --window " + w_ + " " + std::to_string(mid) + " " + std::to_string(button_y) + " click 1");
    std::this_thread::sleep_for(1s);
    const Screen after = screen("after-tap");
    EXPECT_EQ(window_title(window_), "Document 2 — Quorvel");
    EXPECT_TRUE(near(after.at(620, 600), 0xFF, 0xFF, 0xFF)) << "the new tab's page is painted";
    EXPECT_TRUE(near(after.at(620, 75), 0xF4, 0xF6, 0xF8)) << "the toolbar is painted";
}

TEST_F(Journey, EscapeOnAnOpenPaletteKeepsTheSelection) {
    const fs::path file = dir_.path() / "b.txt";
    { std::ofstream(file, std::ios::binary) << "abc\n"; }
    start({file.string()}, "b.txt — Quorvel");
    key("ctrl+a");
    std::this_thread::sleep_for(300ms);
    const Screen before = screen("selected");
    // The text colour swatch's bar is C00000; its arrow stands right of it.
    int bar_right = -1, bar_y = -1;
    for (int y = 50; y < 90; ++y)
        for (int x = 100; x < 400; ++x)
            if (near(before.at(x, y), 0xC0, 0x00, 0x00) && x > bar_right) {
                bar_right = x;
                bar_y = y;
            }
    ASSERT_GT(bar_right, 0) << "no text colour swatch";
    auto palette_shown = [](const Screen& s) { return s.count(100, 80, 500, 260, [](Screen::Rgb c) {
                                                     return near(c, 0x00, 0xB0, 0x50);
                                                 }) > 100; };
    ASSERT_FALSE(palette_shown(before));
    xdotool("mousemove --window " + w_ + " " + std::to_string(bar_right + 11) + " " + std::to_string(bar_y - 8) + " click 1");
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(palette_shown(screen("palette"))) << "the palette opened";
    xdotool("mousemove --window " + w_ + " 900 700");
    key("Escape");
    std::this_thread::sleep_for(600ms);
    EXPECT_FALSE(palette_shown(screen("palette-closed"))) << "Escape closed the palette";
    type("X");
    key("ctrl+s");
    EXPECT_EQ(saved(file, kBom + "X\r\n"), kBom + "X\r\n") << "the selection was still there to be replaced";
}

TEST_F(Journey, AFileStartedFromAnotherFolderIsInTheNextRunsRecentFiles) {
    const fs::path docs = dir_.path() / "docs";
    fs::create_directories(docs);
    { std::ofstream(docs / "c.txt", std::ios::binary) << "from docs\n"; }
    start({"c.txt"}, "c.txt — Quorvel", docs);
    kill(child_->pid(), SIGTERM);
    ASSERT_EQ(child_->wait_exit(10s), 0);
    const std::string recent = read_file(dir_.path() / "Quorvel" / "terakhir.json").value_or("");
    EXPECT_NE(recent.find(fs::canonical(docs / "c.txt").string()), std::string::npos) << recent;

    // From another folder: the start page lists it, and it opens.
    const fs::path elsewhere = dir_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    start({}, "Document 1 — Quorvel", elsewhere);
    key("ctrl+w");
    ASSERT_EQ(wait_for_title(window_, "Quorvel"), "Quorvel");
    std::this_thread::sleep_for(500ms);
    const Screen s = screen("recent");
    // The lowest line of link-blue text in the middle is the recent file's name.
    int link_y = -1;
    for (int y = 150; y < 700; ++y) {
        if (s.count(520, y, 720, y + 1, [](Screen::Rgb c) { return c.b > 150 && c.r < 120 && c.g < 160; }) > 0) link_y = y;
    }
    ASSERT_GT(link_y, 0) << "no recent files on the start page";
    xdotool("mousemove --window " + w_ + " 620 " + std::to_string(link_y - 5) + " click 1");
    EXPECT_EQ(wait_for_title(window_, "c.txt — Quorvel"), "c.txt — Quorvel");
}

// A modal chooser owns the input: a Ctrl+O that reached the window while Open was showing is
// dropped when it closes, not carried out as a second Open. The chooser stays above the window.
TEST_F(Journey, KeysSentToTheWindowDuringAFileDialogAreDropped) {
    start({}, "Document 1 — Quorvel");
    auto dialog = [] {
        std::string out = command_output("xdotool search --name '^Open document$' 2>/dev/null");
        return out.empty() ? std::optional<std::string>() : std::optional<std::string>(out.substr(0, out.find('\n')));
    };
    key("ctrl+o");
    std::optional<std::string> d;
    for (int i = 0; i < 100 && !d; ++i) {
        std::this_thread::sleep_for(100ms);
        d = dialog();
    }
    ASSERT_TRUE(d) << "no Open dialog";
    std::this_thread::sleep_for(800ms);
    const std::string transient = command_output("xprop -id " + *d + " WM_TRANSIENT_FOR 2>/dev/null");
    const std::string ours = command_output("printf '0x%x' " + w_);
    EXPECT_NE(transient.find(ours), std::string::npos) << transient << " (the window is " << ours << ")";

    key("ctrl+o");  // to the main window, behind the dialog
    std::this_thread::sleep_for(500ms);
    // Cancel, bottom right of the chooser.
    const std::string geometry = command_output("xdotool getwindowgeometry --shell " + *d);
    auto number = [&](const char* k) {
        auto p = geometry.find(k);
        return p == std::string::npos ? 0 : std::stoi(geometry.substr(p + std::char_traits<char>::length(k)));
    };
    xdotool("mousemove --window " + *d + " " + std::to_string(number("WIDTH=") - 139) + " " +
            std::to_string(number("HEIGHT=") - 24) + " click 1");
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(dialog()) << "a second Open dialog came up";
    EXPECT_TRUE(child_->running());
}

}  // namespace
