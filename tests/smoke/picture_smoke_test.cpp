// The real program under a display: Insert Picture through the toolbar and the file dialog.
// A picture whose header reads but whose data is damaged is refused with a message in the
// status bar and the document stays unmodified; a sound picture then goes in.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A sound 1 × 1 PNG, and one with the same start whose header chunk is damaged.
const std::string kGoodPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0"
    "\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);
const std::string kBrokenPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x8c\x00\x00\x00\x38"
    "\x08\x06\x00\x00\x00\x2f\x9b\x64\x88\x00\x00\x00\x00\x49\x44\x41\x54",
    41);


// Presses the toolbar's picture button, types the path into the dialog and presses Open.
void insert_picture_through_the_dialog(unsigned long window, const fs::path& file) {
    const std::string w = std::to_string(window);
    xdotool("mousemove --window " + w + " 617 68 click 1");
    auto dialog = type_path_into_chooser("Insert picture", file);
    ASSERT_TRUE(dialog) << "no picture dialog";
    const WindowGeometry g = window_geometry(*dialog);
    xdotool("mousemove --window " + std::to_string(*dialog) + " " + std::to_string(g.width - 50) + " " +
            std::to_string(g.height - 24) + " click 1");
    wait_for_chooser_closed("Insert picture");
    std::this_thread::sleep_for(700ms);
}

TEST(PictureSmoke, ADamagedPictureIsRefusedWithAMessageAndASoundOneGoesIn) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_xdotool() || std::system("command -v import >/dev/null && command -v convert >/dev/null") != 0)
        GTEST_SKIP() << "xdotool or ImageMagick missing";
    TempDir dir;
    const fs::path notes = dir.path() / "notes.txt";
    { std::ofstream(notes, std::ios::binary) << "abc\n"; }
    { std::ofstream(dir.path() / "broken.png", std::ios::binary) << kBrokenPng; }
    { std::ofstream(dir.path() / "good.png", std::ios::binary) << kGoodPng; }
    const fs::path err = dir.path() / "stderr.txt";
    pid_t pid = start_quorvel(private_run(dir.path(), {{"LC_ALL", "C.UTF-8"}, {"QUORVEL_RENDERER", "sdl"}}),
                              err, {notes.string()});
    Child child(pid);  // ended and reaped on every way out
    ASSERT_GT(pid, 0);
    auto window = window_of(pid, kWindowWait);
    ASSERT_TRUE(window) << read_file(err).value_or("");
    std::this_thread::sleep_for(700ms);
    const std::string unmodified = window_title(*window);
    ASSERT_NE(unmodified.find("notes.txt"), std::string::npos) << unmodified;
    EXPECT_EQ(accent_in_status_bar(*window, dir.path() / "before.png"), 0.0);

    insert_picture_through_the_dialog(*window, dir.path() / "broken.png");
    EXPECT_GT(accent_in_status_bar(*window, dir.path() / "refused.png"), 0.01) << "no message in the status bar";
    EXPECT_EQ(window_title(*window), unmodified) << "the document changed";

    insert_picture_through_the_dialog(*window, dir.path() / "good.png");
    EXPECT_NE(window_title(*window), unmodified) << "the sound picture did not go in";

    kill(pid, SIGTERM);
    if (!child.wait_exit(10s)) ADD_FAILURE() << "still running after SIGTERM";
}

}  // namespace
