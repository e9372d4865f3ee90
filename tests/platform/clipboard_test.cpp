/*
 * Tests the clipboard code at three levels: plain functions on byte strings, the in-memory fake,
 * and the system clipboard as a separate xclip process sees it. At the last level this process
 * owns the clipboard data, so it has to keep serving GTK events while xclip asks for them.
 * run_pumping does that in one loop with reading xclip's output, and cf_html builds input whose
 * offsets can be checked by hand. Tests that need a display, or need there to be none, look at the
 * environment first and skip themselves.
 */
#include "platform/clipboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gtk_session.h"

// POSIX leaves this declaration to the program. The child gets the same environment, so it finds
// the same DISPLAY.
extern char** environ;

using namespace quorvel;

namespace {

// CF_HTML as the clipboard writer lays it out: a 103-byte header, then the document.
std::string cf_html(std::string_view fragment) {
    // Padding to ten digits keeps the header's length the same whatever the numbers are: 105
    // becomes 0000000105. It holds for values of at most ten digits.
    auto num = [](size_t v) {
        std::string s = std::to_string(v);
        return std::string(10 - s.size(), '0') + s;
    };
    size_t n = fragment.size();
    // Offsets count bytes from the start of the text. The header with its last line break takes
    // 105 bytes, and the opening tags and start marker take 38 more, so the fragment begins at
    // 143. Another 38 bytes follow it, which gives n + 143 + 38 = n + 181 as the end. A change in
    // the length of the literal text needs new numbers here.
    return "Version:0.9\r\nStartHTML:" + num(105) + "\r\nEndHTML:" + num(n + 181) + "\r\nStartFragment:" + num(143) +
           "\r\nEndFragment:" + num(n + 143) + "\r\n<html>\r\n<body>\r\n<!--StartFragment-->\r\n" + std::string(fragment) +
           "\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
}

bool has_display() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Runs a program to its end while serving GTK events, and gives its standard output.
std::string run_pumping(std::vector<std::string> args, std::string_view input = {}) {
    // Index 0 is the reading end and 1 the writing end. The child writes to out and reads from in.
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // If the child kept its copy of this writing end, its standard input would never reach the
    // end.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::vector<char*> argv;
    // The pointers lead into args, which is taken by value and so stays alive and writable until
    // the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    // A failed start gives the same empty string as a program that prints nothing.
    if (rc != 0) {
        close(out[0]);
        close(in[1]);
        return "";
    }
    // The input is written in one go before events are served, so it has to be small enough for
    // the pipe's buffer.
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    // A blocking read would stop the event loop while xclip waits for this very process to deliver
    // the clipboard, and neither would go on.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string result;
    bool exited = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pump_gtk_events();
        char buffer[4096];
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0) result.append(buffer, size_t(got));
        if (!exited) exited = waitpid(pid, nullptr, WNOHANG) == pid;
        if (exited && got <= 0) break;
        if (got <= 0) usleep(2000);
    }
    // Past the ten seconds the child is killed and then waited for, so no zombie stays behind. The
    // output read so far is still returned.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return result;
}

}  // namespace

TEST(Clipboard, CfHtmlDocumentTakesTheHtmlPart) {
    std::string fragment = "<span style=\"font-family:'Calibri';font-size:11pt;\">Hello</span>";
    std::string bytes = cf_html(fragment);
    auto html = cf_html_document(bytes);
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->starts_with("<html>\r\n<body>"));
    EXPECT_TRUE(html->ends_with("</body>\r\n</html>"));
    EXPECT_NE(html->find(fragment), std::string_view::npos);
    // The document runs from offset 105 to n + 181, so it is the fragment plus 76 bytes: 38 before
    // it and 38 after.
    EXPECT_EQ(html->size(), fragment.size() + 181 - 105);

    // Without usable StartHTML/EndHTML the fragment offsets serve.
    std::string no_html = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:73\r\nEndFragment:81\r\n<b>x</b>";
    // The five header lines take 13, 14, 12, 18 and 16 bytes, so the fragment starts at 73, and
    // its 8 bytes end at 81.
    EXPECT_EQ(cf_html_document(no_html).value_or("?"), "<b>x</b>");

    // In turn: empty input, no header, an end beyond the text, a start after the end, and a number
    // with a letter in it.
    for (std::string_view broken : {"", "<html></html>", "Version:0.9\r\nStartHTML:10\r\nEndHTML:9999\r\n<html>",
                                    "Version:0.9\r\nStartHTML:20\r\nEndHTML:10\r\n<html>",
                                    "Version:0.9\r\nStartHTML:1x\r\nEndHTML:2\r\n<html>"})
        EXPECT_FALSE(cf_html_document(broken)) << broken;
}

TEST(Clipboard, WithoutNulDropsOnlyNul) {
    using namespace std::string_view_literals;
    EXPECT_EQ(without_nul("a\0b\0\0c"sv), "abc");
    EXPECT_EQ(without_nul("plain \xC3\xA9"sv), "plain \xC3\xA9");
}

TEST(Clipboard, FakeKeepsContentAndFailsOnDemand) {
    FakeClipboard fake;
    EXPECT_FALSE(fake.get_text());
    ASSERT_TRUE(fake.set("one", std::string_view("html")));
    EXPECT_EQ(fake.get_text().value_or(""), "one");
    EXPECT_EQ(fake.html_cf.value_or(""), "html");
    fake.fail_set = true;
    EXPECT_FALSE(fake.set("two", std::nullopt));
    EXPECT_EQ(fake.text.value_or(""), "one");
    fake.fail_get = true;
    EXPECT_FALSE(fake.get_text());
    // The refused call counts too, though it left the text at "one".
    EXPECT_EQ(fake.set_calls, 2);
}

TEST(Clipboard, WithoutDisplayFailsGracefully) {
    if (has_display()) GTEST_SKIP() << "a display is present";
    auto clipboard = make_system_clipboard();
    EXPECT_FALSE(clipboard->set("text", std::nullopt));
    EXPECT_FALSE(clipboard->get_text());
    pump_gtk_events();  // harmless without GTK
}

TEST(ClipboardSmoke, OtherProgramsSeeTextAndHtml) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs DISPLAY";
    auto clipboard = make_system_clipboard();
    std::string fragment = "<b>bold \xC3\xA9</b>";
    using namespace std::string_view_literals;
    ASSERT_TRUE(clipboard->set("bold \xC3\xA9\0!"sv, cf_html(fragment)));
    // Our own copy comes back at once, without its NUL.
    EXPECT_EQ(clipboard->get_text().value_or(""), "bold \xC3\xA9!");

    std::string targets = run_pumping({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_NE(targets.find("text/html"), std::string::npos) << targets;
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_NE(targets.find("text/plain;charset=utf-8"), std::string::npos) << targets;
    EXPECT_EQ(run_pumping({"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"}), "bold \xC3\xA9!");
    std::string html = run_pumping({"xclip", "-selection", "clipboard", "-t", "text/html", "-o"});
    EXPECT_TRUE(html.starts_with("<html>")) << html;
    EXPECT_NE(html.find(fragment), std::string::npos) << html;
    // The offset header belongs to CF_HTML only. Under text/html other programs must get the bare
    // document.
    EXPECT_EQ(html.find("Version:"), std::string::npos) << html;

    // Another program takes the clipboard over; we then read its text.
    // The hand-over reaches us as an event some time after xclip's start.
    run_pumping({"xclip", "-selection", "clipboard", "-i"}, "from elsewhere");
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen != "from elsewhere" && std::chrono::steady_clock::now() < deadline) {
        seen = clipboard->get_text().value_or("");
        usleep(10000);
    }
    EXPECT_EQ(seen, "from elsewhere");
    // Taking it back ends the background xclip.
    ASSERT_TRUE(clipboard->set("ours again", std::nullopt));
    EXPECT_EQ(clipboard->get_text().value_or(""), "ours again");
    targets = run_pumping({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    // Setting text alone must also withdraw the HTML offered by the earlier set.
    EXPECT_EQ(targets.find("text/html"), std::string::npos) << targets;
}
