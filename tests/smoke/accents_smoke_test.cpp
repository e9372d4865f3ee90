// The real program under a display draws accents over capitals: a page of accented capitals
// and a page of the same capitals without accents must not look the same.
#include <set>

#include "core/utf8.h"
#include "doc/document.h"
#include "docx/save_docx.h"
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool has_imagemagick() { return std::system("command -v import >/dev/null && command -v convert >/dev/null") == 0; }

// Single-spaced Calibri 11 pt, every line a paragraph of its own, so each is a first row.
fs::path write_page(const fs::path& folder, const std::string& line) {
    quorvel::DocContent c = quorvel::new_document();
    c.paragraphs.clear();
    for (int i = 0; i < 12; ++i) {
        auto p = std::make_shared<quorvel::Paragraph>(quorvel::default_paragraph());
        p->chars = quorvel::utf8_to_code_points(line);
        p->formats.assign(p->chars.size(), quorvel::CharFormat{});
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
    EXPECT_GT(pid, 0);
    if (pid <= 0) return shots;
    // The title names the file, so the window is found by its process and a part of the title.
    std::optional<std::string> window;
    for (auto until = std::chrono::steady_clock::now() + 15s; !window && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
        std::string id = command_output("xdotool search --pid " + std::to_string(pid) + " --name Quorvel 2>/dev/null");
        if (const size_t end = id.find('\n'); end != std::string::npos) id.resize(end);
        if (!id.empty()) window = id;
    }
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
    EXPECT_EQ(wait_exit(pid, 10s), 0);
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
    size_t differing = 0;
    std::set<int> rows;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t at = (static_cast<size_t>(y) * w + x) * 3;
            if (moving[static_cast<size_t>(y) * w + x]) continue;
            if (accented[0].rgb.compare(at, 3, plain[0].rgb, at, 3) != 0) {
                ++differing;
                rows.insert(y);
            }
        }
    }
    // The accents of twelve lines: many pixels, on many pixel rows.
    EXPECT_GT(differing, 12u * 20) << "the accents are not drawn";
    EXPECT_GE(rows.size(), 12u * 2);
}

}  // namespace
