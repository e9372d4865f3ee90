// The real program under a display draws accents over capitals: a page of accented capitals
// and a page of the same capitals without accents must not look the same.
#include <algorithm>

#include "core/utf8.h"
#include "doc/document.h"
#include "docx/save_docx.h"
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool has_imagemagick() { return std::system("command -v import >/dev/null && command -v convert >/dev/null") == 0; }

// Single-spaced Calibri 16 pt, every line a paragraph of its own, so each is a first row.
fs::path write_page(const fs::path& folder, const std::string& line) {
    quorvel::DocContent c = quorvel::new_document();
    c.paragraphs.clear();
    for (int i = 0; i < 12; ++i) {
        auto p = std::make_shared<quorvel::Paragraph>(quorvel::default_paragraph());
        p->chars = quorvel::utf8_to_code_points(line);
        quorvel::CharFormat f;
        f.size = 32;  // 16 pt
        p->formats.assign(p->chars.size(), f);
        p->format.line_spacing = 240;
        p->format.space_after = 0;
        p->para_id = quorvel::next_generation();
        c.paragraphs.push_back(p);
    }
    fs::create_directories(folder);
    const fs::path file = folder / "page.docx";  // one name for both, so the tab strips agree
    auto bytes = quorvel::save_docx(c);
    EXPECT_TRUE(bytes.has_value());
    std::ofstream(file, std::ios::binary) << bytes.value_or("");
    return file;
}

struct Shot {
    int width = 0, height = 0;
    std::string rgb;  // 3 bytes a pixel
};

// Screenshots of the program's window showing the file, a blink period apart in three steps,
// so that the caret is caught both shown and hidden. They are kept as PNG beside the file.
std::vector<Shot> screenshots_of(const fs::path& file) {
    std::vector<Shot> shots;
    const fs::path dir = file.parent_path();
    pid_t pid = start_quorvel({{"APPDATA", dir.string()},
                               {"LOCALAPPDATA", dir.string()},
                               {"QUORVEL_NO_UPDATE", "1"},
                               {"QUORVEL_RENDERER", "sdl"}},
                              dir / "stderr.txt", {file.string()});
    Child child(pid);  // ended and reaped on every way out
    EXPECT_GT(pid, 0);
    if (pid <= 0) return shots;
    // The title names the file, so the window is found by its process and a part of the title.
    const auto shown = window_of(pid, kWindowWait);
    const std::optional<std::string> window = shown ? std::optional<std::string>(std::to_string(*shown)) : std::nullopt;
    EXPECT_TRUE(window) << read_file(dir / "stderr.txt").value_or("");
    if (window) {
        std::this_thread::sleep_for(1000ms);
        for (int i = 0; i < 3; ++i) {
            const fs::path png = dir / ("shot" + std::to_string(i) + ".png");
            EXPECT_EQ(std::system(("import -window " + *window + " " + png.string()).c_str()), 0);
            Shot s;
            const std::string size = command_output("identify -format '%w %h' " + png.string());
            std::sscanf(size.c_str(), "%d %d", &s.width, &s.height);
            s.rgb = command_output("convert " + png.string() + " -depth 8 rgb:-");
            EXPECT_EQ(s.rgb.size(), static_cast<size_t>(s.width) * s.height * 3);
            shots.push_back(std::move(s));
            std::this_thread::sleep_for(400ms);
        }
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(child.wait_exit(10s), 0);
    return shots;
}

TEST(AccentsSmoke, AccentedCapitalsDoNotLookLikePlainOnes) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_imagemagick() || std::system("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool or ImageMagick missing";
    TempDir dir;
    const auto accented = screenshots_of(write_page(dir.path() / "accented", "\xC3\x85\xC3\x89\xC3\x91\xC3\x9C "
                                                                                "\xC3\x85ngstr\xC3\xB6m"));
    const auto plain = screenshots_of(write_page(dir.path() / "plain", "AENU Angstr\xC3\xB6m"));
    ASSERT_EQ(accented.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    const int w = accented[0].width, h = accented[0].height;
    for (const Shot& s : plain) ASSERT_EQ(s.rgb.size(), accented[0].rgb.size());
    // What changes between shots of one window (the caret's blink) is left out, with a margin.
    std::vector<bool> moving(static_cast<size_t>(w) * h, false);
    for (const auto* shots : {&accented, &plain}) {
        for (int i = 1; i < 3; ++i) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const size_t at = (static_cast<size_t>(y) * w + x) * 3;
                    if ((*shots)[i].rgb.compare(at, 3, (*shots)[0].rgb, at, 3) == 0) continue;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx)
                            if (y + dy >= 0 && y + dy < h && x + dx >= 0 && x + dx < w)
                                moving[static_cast<size_t>(y + dy) * w + x + dx] = true;
                }
            }
        }
    }
    // Where the two differ (outside the blink): the text block.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    auto at = [&](int x, int y) { return (static_cast<size_t>(y) * w + x) * 3; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (moving[static_cast<size_t>(y) * w + x]) continue;
            if (accented[0].rgb.compare(at(x, y), 3, plain[0].rgb, at(x, y), 3) == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    ASSERT_GE(x1, x0) << "the accented page looks exactly like the plain one";
    auto dark_row = [&](const Shot& s, int y) {
        for (int x = x0; x <= x1; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(s.rgb.data() + at(x, y));
            if (p[0] + p[1] + p[2] < 3 * 128) return true;
        }
        return false;
    };
    // The plain lines, as bands of rows with ink; over each, the accents must stand well above
    // the capitals: five pixel rows at 16 pt, where an accent cut at the row's top keeps three.
    std::vector<std::pair<int, int>> lines;
    for (int y = std::max(0, y0 - 20); y <= std::min(h - 1, y1 + 20); ++y) {
        if (!dark_row(plain[0], y)) continue;
        if (!lines.empty() && lines.back().second == y - 1) lines.back().second = y;
        else lines.emplace_back(y, y);
    }
    EXPECT_EQ(lines.size(), 12u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int top = lines[i].first;
        const int above = i == 0 ? std::max(0, top - 8) : lines[i - 1].second + 2;
        int ink = top;
        for (int y = top - 1; y >= above; --y)
            if (dark_row(accented[0], y)) ink = y;
        EXPECT_GE(top - ink, 4) << "the accents over the line at y " << top << " are cut";
    }
}

}  // namespace
