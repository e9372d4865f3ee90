// The real program opens a file another writer made with a link and a superscript: the
// warnings strip names what a save would lose, and Ctrl+S asks before saving over it.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
namespace fs = std::filesystem;

bool tools_present() {
    return has_tools() && has_xdotool() && has_python_docx() &&
           std::system("command -v import >/dev/null && command -v xdpyinfo >/dev/null") == 0;
}

// argv[1] the file; argv[2] what it holds: "plain", "link" or "both" (a link and a superscript).
constexpr const char* kMake = R"(
import sys, docx
from docx.opc.constants import RELATIONSHIP_TYPE
from docx.oxml.shared import OxmlElement, qn
d = docx.Document()
p = d.add_paragraph('See ')
if sys.argv[2] != 'plain':
    rid = d.part.relate_to('https://example.org/', RELATIONSHIP_TYPE.HYPERLINK, is_external=True)
    link = OxmlElement('w:hyperlink')
    link.set(qn('r:id'), rid)
    r = OxmlElement('w:r')
    t = OxmlElement('w:t')
    t.text = 'the site'
    r.append(t)
    link.append(r)
    p._p.append(link)
q = d.add_paragraph('Area in m')
q.add_run('2').font.superscript = sys.argv[2] == 'both'
d.save(sys.argv[1])
)";

constexpr const char* kDump = R"(
import sys, docx
d = docx.Document(sys.argv[1])
body = d.element.body
links = len(body.findall('.//' + docx.oxml.shared.qn('w:hyperlink')))
sups = sum(1 for p in d.paragraphs for r in p.runs if r.font.superscript)
print('|'.join(p.text for p in d.paragraphs) + '|links %d|superscripts %d' % (links, sups))
)";

constexpr Screen::Rgb kStripFill{0xFD, 0xF1, 0xE1};

struct StripLook {
    int fill = 0;  // points of the strip's fill
    int ink = 0;   // dark points on the rows where the fill is
    int page = 0;  // white points where the page stands
};

StripLook strip_look(const Screen& s) {
    StripLook look;
    look.page = s.count(300, 300, 900, 700, [](Screen::Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; });
    for (int y = 0; y < 400; ++y) {
        int fill = 0, ink = 0;
        for (int x = 0; x < 1200; ++x) {
            const Screen::Rgb c = s.at(x, y);
            if (c.r == kStripFill.r && c.g == kStripFill.g && c.b == kStripFill.b) ++fill;
            if (c.r + c.g + c.b < 300) ++ink;
        }
        if (fill < 200) continue;  // not a row of the strip
        look.fill += fill;
        look.ink += ink;
    }
    return look;
}

class LossySaveSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
        if (!tools_present()) GTEST_SKIP() << "xdotool, xdpyinfo, ImageMagick or python3-docx missing";
        { std::ofstream(dir_.path() / "make.py") << kMake; }
    }

    fs::path make(const std::string& kind) {
        const fs::path file = dir_.path() / (kind + ".docx");
        const std::string command = std::string(kPython) + " '" + (dir_.path() / "make.py").string() + "' '" +
                                    file.string() + "' " + kind;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }

    // Opens the file in the real program; its window once the first frames are painted.
    std::optional<unsigned long> open(const fs::path& file) {
        const fs::path err = dir_.path() / (file.stem().string() + "-stderr.txt");
        pid_ = start_quorvel(private_run(dir_.path(), {{"QUORVEL_RENDERER", "sdl"}}), err, {file.string()});
        child_.emplace(pid_);
        if (pid_ <= 0) return std::nullopt;
        const auto window = window_of(pid_, kWindowWait);
        if (!window) return std::nullopt;
        const std::string title = file.filename().string() + " — Quorvel";
        EXPECT_EQ(wait_for_title(*window, title, 30s), title) << read_file(err).value_or("");
        return window;
    }

    void close() {
        if (!child_) return;
        kill(pid_, SIGTERM);
        EXPECT_EQ(child_->wait_exit(10s), 0);
        child_.reset();
    }

    // The strip as painted once the page shows, and the strip too when one is expected; the
    // last look after a generous wait otherwise, since other tests load the machine.
    std::optional<StripLook> look_at(unsigned long window, const std::string& name, bool strip_expected) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        std::optional<StripLook> look;
        do {
            if (const auto screen = take_screen(window, dir_.path() / (name + ".png"))) {
                look = strip_look(*screen);
                if (look->page > 100000 && (!strip_expected || look->fill > 5000)) break;
            }
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < until);
        return look;
    }

    TempDir dir_;
    pid_t pid_ = -1;
    std::optional<Child> child_;
};

TEST_F(LossySaveSmoke, ALinkAndASuperscriptAreNamedAndSavingOverAsksFirst) {
    // A file with neither: no strip.
    {
        const auto window = open(make("plain"));
        ASSERT_TRUE(window);
        const auto plain = look_at(*window, "plain", false);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->fill, 0) << "a strip for a plain file; screenshot " << (dir_.path() / "plain.png");
        close();
    }
    // A link alone names one kind; the superscript adds the second label to the same strip.
    StripLook link_only;
    {
        const auto window = open(make("link"));
        ASSERT_TRUE(window);
        const auto look = look_at(*window, "link", true);
        ASSERT_TRUE(look);
        link_only = *look;
        EXPECT_GT(link_only.fill, 5000) << "no strip; screenshot " << (dir_.path() / "link.png");
        EXPECT_GT(link_only.ink, 100);
        close();
    }
    const fs::path file = make("both");
    const std::string original = read_file(file).value_or("");
    const auto window = open(file);
    ASSERT_TRUE(window);
    const fs::path shot = dir_.path() / "both.png";
    const auto both = look_at(*window, "both", true);
    ASSERT_TRUE(both);
    EXPECT_GT(both->fill, 5000) << "no strip; screenshot " << shot;
    // ", raised and lowered text" is drawn in the strip besides "links".
    EXPECT_GT(both->ink, link_only.ink + 100) << "screenshots " << shot << " and " << (dir_.path() / "link.png");

    // Ctrl+S opens the prompt over the page instead of saving.
    const auto before = take_screen(*window, dir_.path() / "before-save.png");
    ASSERT_TRUE(before);
    xdotool("key --window " + std::to_string(*window) + " ctrl+s");
    const fs::path prompt_shot = dir_.path() / "prompt.png";
    std::optional<Screen> prompt;
    int changed = 0;
    for (auto until = std::chrono::steady_clock::now() + 15s; changed <= 5000 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(300ms);
        prompt = take_screen(*window, prompt_shot);
        if (!prompt) continue;
        changed = 0;
        for (int y = 200; y < 700; ++y)
            for (int x = 200; x < 1000; ++x) {
                const Screen::Rgb a = before->at(x, y), b = prompt->at(x, y);
                changed += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
            }
    }
    ASSERT_TRUE(prompt);
    EXPECT_GT(changed, 5000) << "no prompt; screenshot " << prompt_shot;
    std::this_thread::sleep_for(300ms);  // the prompt has settled before the click
    EXPECT_EQ(read_file(file).value_or(""), original) << "saved over the original without asking";

    // "Save over it", the middle of the prompt's three buttons, writes the text without the link
    // and the raised digit, as the prompt said.
    xdotool("mousemove " + std::to_string(prompt->left + 545) + " " + std::to_string(prompt->top + 454) + " click 1");
    std::string saved = original;
    for (int i = 0; i < 50 && saved == original; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = read_file(file).value_or(original);
    }
    ASSERT_NE(saved, original) << "not saved; screenshot " << prompt_shot;
    std::this_thread::sleep_for(300ms);  // the rename is done; let the bytes settle
    { std::ofstream(dir_.path() / "dump.py") << kDump; }
    const std::string dump = command_output(std::string(kPython) + " '" + (dir_.path() / "dump.py").string() + "' '" +
                                            file.string() + "'");
    EXPECT_EQ(dump, "See the site|Area in m2|links 0|superscripts 0\n");
    close();
}

}  // namespace
