// The real program with files an attacker or an unlucky user opens: a small package of 43 million
// empty paragraphs, opened from the Open dialog beside a tab of typed text, is refused with a
// message and the typed tab stays; a package showing one huge progressive JPEG thirty times
// paints its first frame and takes typing while the picture is still being decoded.
#include "smoke_helpers.h"

#include "many_pictures_package.h"
#include "platform/zip_archive.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool has_tool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

// QUORVEL_SMOKE_SHOTS names a folder that keeps the screenshots for a look by eye.
void keep_shot(const fs::path& png) {
    if (const char* keep = std::getenv("QUORVEL_SMOKE_SHOTS")) {
        std::error_code ec;
        fs::copy_file(png, fs::path(keep) / png.filename(), fs::copy_options::overwrite_existing, ec);
    }
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Ctrl+O, the path typed into the chooser's location field, Enter.
void open_through_the_dialog(unsigned long window, const fs::path& file) {
    xdotool("key --window " + std::to_string(window) + " ctrl+o");
    auto dialog = type_path_into_chooser("Open document", file);
    ASSERT_TRUE(dialog) << "no Open dialog";
    xdotool("key --window " + std::to_string(*dialog) + " Return");
    wait_for_chooser_closed("Open document");
}

// Points of the page area in the picture's colours (strong blue, little red and green).
int picture_points(unsigned long window, const fs::path& png) {
    auto s = take_screen(window, png);
    if (!s) return 0;
    const WindowGeometry g = window_geometry(window);
    return s->count(0, 120, g.width, g.height - 40, [](Screen::Rgb c) { return c.b > 180 && c.r < 90 && c.g < 120; });
}

// From the start of the program to the first frame whose menu bar is painted.
double first_frame_seconds(const fs::path& dir, const fs::path& file, std::unique_ptr<Child>& child,
                           unsigned long& window) {
    const Clock::time_point started = Clock::now();
    child = std::make_unique<Child>(
        start_quorvel(private_run(dir, {{"QUORVEL_RENDERER", "sdl"}}), dir / "stderr.txt", {file.string()}));
    if (!child->started()) return 1e9;
    auto found = window_of(child->pid(), kWindowWait);
    if (!found) return 1e9;
    window = *found;
    for (int i = 0; i < 600; ++i) {
        auto s = take_screen(window, dir / "first.png");
        if (s && s->count(0, 0, 300, 20, [](Screen::Rgb c) { return c.r < 110 && c.g < 110 && c.b < 110; }) > 20)
            return seconds_since(started);
        std::this_thread::sleep_for(20ms);
    }
    return 1e9;
}

TEST(HostileFilesSmoke, A43MillionParagraphPackageIsRefusedAndTheTypedTabStays) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_xdotool() || !has_tool("import") || !has_tool("convert")) GTEST_SKIP() << "X tools missing";
    TempDir dir;
    const fs::path file = dir.path() / "empty paragraphs.docx";
    {
        std::string body = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
        body.reserve(body.size() + 6 * 43'000'000 + 64);
        for (int i = 0; i < 43'000'000; ++i) body += "<w:p/>";
        body += "</w:body></w:document>";
        quorvel::ZipWriter zip;
        ASSERT_TRUE(zip.add("word/document.xml", std::move(body)));
        auto bytes = zip.finish();
        ASSERT_TRUE(bytes);
        EXPECT_LT(bytes->size(), 2'000'000u);
        std::ofstream(file, std::ios::binary) << *bytes;
    }
    const fs::path err = dir.path() / "stderr.txt";
    Child child(start_quorvel(private_run(dir.path(), {{"LC_ALL", "en_US.UTF-8"}, {"QUORVEL_RENDERER", "sdl"}}), err));
    ASSERT_TRUE(child.started());
    auto window = window_of(child.pid(), kWindowWait);
    ASSERT_TRUE(window) << read_file(err).value_or("");
    ASSERT_EQ(wait_for_title(*window, "Document 1 — Quorvel", 30s), "Document 1 — Quorvel");
    std::this_thread::sleep_for(500ms);
    const std::string w = std::to_string(*window);
    xdotool("type --delay 40 --window " + w + " 'typed text'");
    ASSERT_EQ(wait_for_title(*window, "Document 1 • — Quorvel"), "Document 1 • — Quorvel");

    const Clock::time_point asked = Clock::now();
    open_through_the_dialog(*window, file);
    double accent = 0;
    for (int i = 0; i < 100 && accent <= 0.01 && child.running(); ++i) {
        accent = accent_in_status_bar(*window, dir.path() / "refused.png");
        if (accent <= 0.01) std::this_thread::sleep_for(100ms);
    }
    const double refused_after = seconds_since(asked);
    std::printf("refused %.1f s after the dialog was asked for (the dialog itself takes about 2 s)\n", refused_after);
    ASSERT_TRUE(child.running()) << read_file(err).value_or("");
    keep_shot(dir.path() / "refused.png");
    EXPECT_GT(accent, 0.01) << "no message in the status bar";
    EXPECT_LT(refused_after, 30.0);
    // Tab 1 is the active tab still, modified, and takes more typing.
    EXPECT_EQ(window_title(*window), "Document 1 • — Quorvel");
    xdotool("key --window " + w + " ctrl+a");
    xdotool("key --window " + w + " ctrl+c");
    std::this_thread::sleep_for(300ms);
    const std::string clipboard = command_output("xclip -o -selection clipboard 2>/dev/null");
    if (has_tool("xclip")) {
        EXPECT_EQ(clipboard, "typed text");
    }
    xdotool("key --window " + w + " End");
    xdotool("type --delay 40 --window " + w + " ' more'");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(child.running());
    kill(child.pid(), SIGTERM);
    // The close asks about the unsaved tab; the signal ends the run all the same.
    (void)child.wait_exit(10s);
}

TEST(HostileFilesSmoke, ThirtyReferencesToAHugeProgressiveJpegKeepTheWindowUsable) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_xdotool() || !has_tool("import") || !has_tool("convert")) GTEST_SKIP() << "X tools missing";
    TempDir dir;
    const std::string jpeg = quorvel::test::many_scan_jpeg(8000, 8000);
    const fs::path pictures = dir.path() / "pictures.docx";
    const fs::path plain = dir.path() / "plain.docx";
    std::ofstream(pictures, std::ios::binary) << quorvel::test::package_with_pictures(jpeg, 30);
    std::ofstream(plain, std::ios::binary) << quorvel::test::package_with_pictures(jpeg, 0);

    // The same program with the same package less its pictures: what a first frame takes here.
    std::unique_ptr<Child> child;
    unsigned long window = 0;
    const double without = first_frame_seconds(dir.path(), plain, child, window);
    ASSERT_LT(without, 1e9) << read_file(dir.path() / "stderr.txt").value_or("");
    kill(child->pid(), SIGTERM);
    (void)child->wait_exit(10s);
    child.reset();

    const double with = first_frame_seconds(dir.path(), pictures, child, window);
    ASSERT_LT(with, 1e9) << read_file(dir.path() / "stderr.txt").value_or("");
    std::printf("first frame: %.2f s with the pictures, %.2f s without (target: within 1 s more)\n", with, without);
    EXPECT_LT(with, without + 1.0);

    // Typing while the picture is decoded: the title shows the change at once.
    const std::string w = std::to_string(window);
    ASSERT_EQ(wait_for_title(window, "pictures.docx — Quorvel", 10s), "pictures.docx — Quorvel");
    const Clock::time_point typed = Clock::now();
    xdotool("key --window " + w + " Z");
    const std::string modified = wait_for_title(window, "pictures.docx • — Quorvel", 5s);
    const double shown_after = seconds_since(typed);
    const bool still_decoding = picture_points(window, dir.path() / "typed.png") < 200;
    std::printf("typed key shown after %.3f s (target 0.1 s; the title is read through xprop), pictures %s\n",
                shown_after, still_decoding ? "still decoding" : "already shown");
    EXPECT_EQ(modified, "pictures.docx • — Quorvel");
    EXPECT_LT(shown_after, 1.0);

    // The pictures come once they are made, without input to wake the window.
    int points = 0;
    for (int i = 0; i < 300 && points < 200; ++i) {
        std::this_thread::sleep_for(100ms);
        points = picture_points(window, dir.path() / "shown.png");
    }
    keep_shot(dir.path() / "typed.png");
    keep_shot(dir.path() / "shown.png");
    EXPECT_GE(points, 200) << "the pictures never showed";

    // Ctrl+S writes the document with the picture's bytes as they were.
    const Clock::time_point save = Clock::now();
    xdotool("key --window " + w + " ctrl+s");
    const std::string saved_title = wait_for_title(window, "pictures.docx — Quorvel", 10s);
    std::printf("saved after %.2f s\n", seconds_since(save));
    EXPECT_EQ(saved_title, "pictures.docx — Quorvel");
    const std::string saved = read_file(pictures).value_or("");
    auto zip = quorvel::ZipReader::open(saved);
    ASSERT_TRUE(zip);
    auto media = zip->find("word/media/image1.jpeg");
    ASSERT_TRUE(media);
    auto bytes = zip->read(*media);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(*bytes == jpeg);
    kill(child->pid(), SIGTERM);
    EXPECT_TRUE(child->wait_exit(10s));
}

}  // namespace
