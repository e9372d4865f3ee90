/*
 * Tests the error box without a display, as a recording fake, and as a real GTK dialog. In the
 * last case show_error blocks the main thread, so two timers run inside its loop, one to read the
 * dialog's contents and one to close it if nothing else does. Meanwhile a second thread plays the
 * user through outside programs: it finds the window, takes a picture of it and clicks OK. The
 * checks follow once the box has returned and that thread has been joined.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/gtk_session.h"
#include "platform/scoped_env.h"

using namespace quorvel;

TEST(MessageBox, WithoutDisplayTheTextGoesToStderr) {
    ScopedEnv env;
    // Both variables must go, as either one could lead GTK to a display.
    env.set("DISPLAY", std::nullopt);
    env.set("WAYLAND_DISPLAY", std::nullopt);
    auto box = make_system_message_box();
    testing::internal::CaptureStderr();
    // The explicit length carries the text past the NUL in its middle, where a plain C string
    // would end. The 25 bytes are 24 of text and the literal's closing NUL.
    box->show_error("Quorvel", std::string("Cannot open\0 its window.", 25));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Quorvel: Cannot open its window."), std::string::npos) << err;
}

TEST(MessageBox, FakeRecords) {
    FakeMessageBox box;
    box.show_error("Quorvel", "text");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "text");
}

namespace {

// Filled by inspect_dialog while the box is open and read by the test after it has closed. The
// defaults make the checks fail if no dialog was seen.
struct DialogSeen {
    bool found = false;
    std::string title, text, icon;
    bool error_type = false;
    bool icon_visible = false;
};

// What the open error dialog holds, read from inside its own modal loop.
gboolean inspect_dialog(gpointer data) {
    auto* seen = static_cast<DialogSeen*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        // A dialog that exists but is not yet visible is passed over, and the timer tries again.
        if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        seen->found = true;
        seen->title = gtk_window_get_title(GTK_WINDOW(w->data));
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        GtkWidget* image = nullptr;
        // g_object_get hands out a copy of the text and a new reference to the image, so both are
        // released below.
        g_object_get(w->data, "text", &text, "message-type", &type, "image", &image, nullptr);
        seen->text = text != nullptr ? text : "";
        seen->error_type = type == GTK_MESSAGE_ERROR;
        if (image != nullptr && GTK_IS_IMAGE(image)) {
            // The icon name stays the image's own, so it is copied and not freed.
            const gchar* name = nullptr;
            gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
            seen->icon = name != nullptr ? name : "";
            seen->icon_visible = gtk_widget_get_visible(image);
        }
        if (image != nullptr) g_object_unref(image);
        g_free(text);
    }
    g_list_free(windows);
    return seen->found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// A safety net: a dialog still open long after the key press is closed, so the test fails
// instead of hanging.
gboolean close_leftover_dialog(gpointer data) {
    *static_cast<bool*>(data) = true;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
    g_list_free(windows);
    // The timer ends itself here, which is why the test removes it only when the flag is still
    // false.
    return G_SOURCE_REMOVE;
}

// The length from fread is kept, so binary output with NUL bytes, such as a picture, arrives
// whole. A command that cannot be started gives an empty string.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// Pixels of a binary PPM (as ImageMagick writes it) that are the error icon's red.
size_t red_pixels(const std::string& ppm) {
    unsigned width = 0, height = 0, max = 0;
    int header = 0;
    // %n stores how many characters were read and does not count as a field, so success is 3. A
    // maximum of 255 means one byte per colour.
    if (std::sscanf(ppm.c_str(), "P6 %u %u %u%n", &width, &height, &max, &header) != 3 || max != 255) return 0;
    // Exactly one whitespace byte separates the header from the pixels. For "P6\n10 20\n255\n"
    // header is 12 and the pixels start at 13.
    const size_t start = static_cast<size_t>(header) + 1;
    // A picture that was cut off counts as having no red. Widening the width first makes the
    // product a size_t.
    if (ppm.size() < start + size_t{width} * height * 3) return 0;
    size_t red = 0;
    for (size_t i = start; i + 2 < ppm.size(); i += 3) {
        const auto r = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
                   b = static_cast<unsigned char>(ppm[i + 2]);
        // The comparison gives 0 or 1, so it adds one for each pixel with strong red and little
        // green and blue.
        red += r > 170 && g < 100 && b < 100;
    }
    return red;
}

}  // namespace

TEST(MessageBoxSmoke, WithADisplayGtksErrorDialogShowsTheTextAndOkDismissesIt) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs DISPLAY";
    // The shell's exit status is 0 only if both programs are found.
    if (std::system("command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
        GTEST_SKIP() << "xdotool or import missing";
    ASSERT_TRUE(ensure_gtk());
    const std::string text = "Quorvel cannot open its window.\n\nOpengl: no GL\n\nThis usually means \u2014 VMs.";

    DialogSeen seen;
    // Both timers must be in place before show_error, which does not return while the dialog is
    // open.
    g_timeout_add(100, inspect_dialog, &seen);
    bool timed_out = false;
    const guint net = g_timeout_add(20000, close_leftover_dialog, &timed_out);
    // A user looks at the box and clicks OK, through the X server.
    std::string window, screen;
    // This thread makes no GTK calls and works only through separate programs, as the main thread
    // is inside GTK's loop.
    std::thread user([&] {
        const std::string search = "xdotool search --pid " + std::to_string(getpid()) + " --onlyvisible --name '^Quorvel$' 2>/dev/null";
        // Up to a hundred tries with a pause of 100 ms each, so at least ten seconds before giving
        // up.
        for (int i = 0; i < 100 && window.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::string out = run(search);
            // Several matches would come one per line, and the first is taken.
            window = out.substr(0, out.find('\n'));
        }
        // With no window to click, the safety net closes the dialog, and the empty name fails the
        // first assertion.
        if (window.empty()) return;
        // Gives the window time to be drawn before its picture is taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // A depth of 8 gives the one byte per colour that red_pixels expects.
        screen = run("import -window " + window + " -depth 8 ppm:- 2>/dev/null");
        // The OK button fills the bottom row of the dialog.
        const std::string geometry = run("xdotool getwindowgeometry --shell " + window);
        int width = 0, height = 0;
        if (auto p = geometry.find("WIDTH="); p != std::string::npos) width = std::stoi(geometry.substr(p + 6));
        if (auto p = geometry.find("HEIGHT="); p != std::string::npos) height = std::stoi(geometry.substr(p + 7));
        // Clicks in the middle of the width, 12 pixels above the lower edge: 200, 188 for a window
        // of 400 by 200.
        run("xdotool mousemove --window " + window + " " + std::to_string(width / 2) + " " + std::to_string(height - 12) +
            " click 1 2>/dev/null");
    });
    auto box = make_system_message_box();
    testing::internal::CaptureStderr();
    box->show_error("Quorvel", text);
    const std::string err = testing::internal::GetCapturedStderr();
    // The thread writes window and screen, so they may be read only after the join.
    user.join();
    // After a timeout the source is already gone, and GLib complains about removing an unknown id.
    if (!timed_out) g_source_remove(net);

    ASSERT_FALSE(window.empty()) << "no window titled Quorvel";
    EXPECT_FALSE(timed_out) << "the click on OK did not dismiss the dialog";
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Quorvel");
    EXPECT_EQ(seen.text, text) << "the whole text, the dash included";
    EXPECT_TRUE(seen.error_type);
    EXPECT_EQ(seen.icon, "dialog-error");
    EXPECT_TRUE(seen.icon_visible);
    EXPECT_GT(red_pixels(screen), 200u) << "the error icon is not on the screen";
    EXPECT_TRUE(err.empty()) << "the text went to stderr as well: " << err;
    // A new search confirms on the X server's side that the window has gone, beyond show_error
    // having returned.
    EXPECT_TRUE(run("xdotool search --pid " + std::to_string(getpid()) + " --onlyvisible --name '^Quorvel$' 2>/dev/null").empty())
        << "the dialog is still on the screen";
}
