// The real program opens a file made by another writer, whose header is set in the first of
// three sections joined by continuous breaks: the header shows on the one page, and Ctrl+S
// saves a file whose only section keeps that header in its own style.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool has_tools_for_this() {
    return std::system("command -v xdotool >/dev/null && command -v import >/dev/null && "
                       "command -v convert >/dev/null") == 0 &&
           has_python_docx();
}

// How another writer makes it: each new section follows on the same page, and only the first
// names the header.
constexpr const char* kMake = R"(
import sys, docx
from docx.enum.section import WD_SECTION
d = docx.Document()
d.sections[0].header.paragraphs[0].text = 'Header of section one'
d.add_paragraph('First section')
d.add_section(WD_SECTION.CONTINUOUS)
d.add_paragraph('Second section')
d.add_section(WD_SECTION.CONTINUOUS)
d.add_paragraph('Third section')
d.save(sys.argv[1])
)";

constexpr const char* kDump = R"(
import sys, docx
d = docx.Document(sys.argv[1])
s = d.sections[-1]
chain, style = [], s.header.paragraphs[0].style
while style is not None:
    chain.append(style.name)
    style = style.base_style
print(len(d.sections), s.header.is_linked_to_previous, s.header.paragraphs[0].text, '<'.join(chain))
)";

// The darkest grey level (0 black .. 1 white) of a rectangle of the screen.
double darkest(const fs::path& shot, int x, int y, int w, int h) {
    const std::string out = command_output("convert '" + shot.string() + "' -crop " + std::to_string(w) + "x" +
                                           std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                           " -format '%[fx:minima]' info: 2>/dev/null");
    return out.empty() ? -1.0 : std::stod(out);
}

TEST(OtherWritersSmoke, HeaderOfAnEarlierSectionShowsAndIsSaved) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_tools_for_this()) GTEST_SKIP() << "xdotool, ImageMagick or python3-docx missing";
    TempDir dir;
    const fs::path file = dir.path() / "sections.docx";
    { std::ofstream(dir.path() / "make.py") << kMake; }
    { std::ofstream(dir.path() / "dump.py") << kDump; }
    ASSERT_EQ(std::system((std::string(kPython) + " '" + (dir.path() / "make.py").string() + "' '" + file.string() + "'").c_str()), 0);
    const std::string original = read_file(file).value_or("");

    const fs::path err = dir.path() / "stderr.txt";
    pid_t pid = start_quorvel(private_run(dir.path(), {{"QUORVEL_RENDERER", "sdl"}}),
                              err, {file.string()});
    Child child(pid);  // ended and reaped on every way out
    ASSERT_GT(pid, 0);
    const auto shown = window_of(pid, kWindowWait);
    const std::string window = shown ? std::to_string(*shown) : std::string();
    ASSERT_FALSE(window.empty()) << read_file(err).value_or("");
    std::this_thread::sleep_for(1s);

    // The header line stands between the page's top edge and the first body line.
    const std::string geometry = command_output("xdotool getwindowgeometry --shell " + window);
    int wx = 0, wy = 0;
    if (auto p = geometry.find("X="); p != std::string::npos) wx = std::stoi(geometry.substr(p + 2));
    if (auto p = geometry.find("Y="); p != std::string::npos) wy = std::stoi(geometry.substr(p + 2));
    const fs::path shot = dir.path() / "opened.png";
    ASSERT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    EXPECT_LT(darkest(shot, wx + 325, wy + 165, 200, 35), 0.5) << "no header drawn; screenshot " << shot;

    ASSERT_EQ(std::system(("xdotool key --window " + window + " ctrl+s >/dev/null 2>&1").c_str()), 0);
    std::string saved = original;
    for (int i = 0; i < 50 && saved == original; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = read_file(file).value_or(original);
    }
    ASSERT_NE(saved, original) << "not saved";
    std::this_thread::sleep_for(300ms);  // the rename is done; let the bytes settle
    const std::string dump =
        command_output(std::string(kPython) + " '" + (dir.path() / "dump.py").string() + "' '" + file.string() + "'");
    EXPECT_EQ(dump, "1 False Header of section one Header<NormalKept<DocDefaultsKept\n");

    kill(pid, SIGTERM);
    EXPECT_EQ(child.wait_exit(10s), 0);
}

}  // namespace
