// The real program with a long text file: the window shows its bars and the first page, the
// caret goes to the end with Ctrl+End, typed text lands there and Ctrl+S saves it.
#include "smoke_helpers.h"

#include <cmath>

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool has_tool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

// Spread of the grey levels in a rectangle of the window: 0 when it is one flat colour.
double spread(const std::string& window, const fs::path& png, int x, int y, int w, int h) {
    command_output("import -window " + window + " " + png.string() + " 2>/dev/null");
    const std::string v = command_output("convert " + png.string() + " -crop " + std::to_string(w) + "x" +
                                         std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                         " -colorspace gray -format '%[fx:standard_deviation]' info: 2>/dev/null");
    // A crop outside a window that is still coming up measures nothing (NaN): not shown yet.
    const double d = v.empty() ? 0.0 : std::atof(v.c_str());
    return std::isnan(d) ? 0.0 : d;
}

TEST(LongDocumentSmoke, OpensShowsThePageAndTakesTypingAtTheEnd) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_tool("xdotool") || !has_tool("import") || !has_tool("convert")) GTEST_SKIP() << "X tools missing";
    TempDir dir;
    const fs::path file = dir.path() / "long.txt";
    std::string last_line;
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 6000; ++i) {
            std::string line = "Line " + std::to_string(i) + " of a long plain text that fills the pages of the test,";
            line += " with enough words to wrap once.";
            out << line << (i + 1 < 6000 ? "\n" : "");
            last_line = line;
        }
    }
    const fs::path err = dir.path() / "stderr.txt";
    pid_t pid = start_quorvel(private_run(dir.path(), {{"QUORVEL_RENDERER", "sdl"}}),
                              err, {file.string()});
    Child child(pid);  // ended and reaped on every way out
    ASSERT_GT(pid, 0);
    const auto found = window_of(pid, kWindowWait);
    const std::optional<std::string> window = found ? std::optional<std::string>(std::to_string(*found)) : std::nullopt;
    ASSERT_TRUE(window) << read_file(err).value_or("");

    // The menu bar and the first page's text show.
    const fs::path png = dir.path() / "screen.png";
    double bar = 0, page = 0;
    for (int i = 0; i < 200 && (bar <= 0.01 || page <= 0.01); ++i) {
        std::this_thread::sleep_for(100ms);
        bar = spread(*window, png, 0, 0, 300, 20);
        page = spread(*window, png, 300, 220, 500, 200);
    }
    EXPECT_GT(bar, 0.01) << "no menu bar";
    EXPECT_GT(page, 0.01) << "no text on the first page";

    xdotool("key --window " + *window + " ctrl+End");
    std::this_thread::sleep_for(300ms);
    xdotool("type --delay 40 --window " + *window + " XY");
    std::this_thread::sleep_for(300ms);
    xdotool("key --window " + *window + " ctrl+s");
    std::string saved;
    for (int i = 0; i < 200 && saved.find(last_line + "XY") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = read_file(file).value_or("");
    }
    EXPECT_NE(saved.find(last_line + "XY"), std::string::npos) << saved.substr(saved.size() > 200 ? saved.size() - 200 : 0);
    EXPECT_NE(saved.find("Line 0 of a long plain text"), std::string::npos);
    kill(pid, SIGTERM);
    auto code = child.wait_exit(10s);
    EXPECT_TRUE(code);
}

}  // namespace
