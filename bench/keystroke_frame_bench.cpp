// One typed character at page 500 of the long document against the same in a 100-paragraph one,
// as the window's main thread does it: the key event, the undo step, the relayout, the counts and
// every frame the keystroke causes, without a GPU. Targets: at most 2 ms above the short
// document's figure, at most two frames drawn per key, and no draw of an unchanged picture.
#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>
#include <iterator>
#include <map>

#include <fmt/format.h>
#include <imgui.h>

#include "long_document.h"
#include "app/app.h"
#include "gui/font_registry.h"
#include "gui/frame_driver.h"
#include "gui/shell.h"
#include "gui/texture_null.h"
#include "layout/layout.h"
#include "ui/frame.h"
#include "ui/headless_app.h"

using namespace quorvel;
using quorvel::test::AppOnDriver;

namespace {

// The application's record on the frame driver, with a fake clock and no window.
class Window {
public:
    explicit Window(DocContent content) {
        app_ = test::headless_app();
        app_->clock = [this] { return clock_; };
        add_tab(*app_, std::move(content), std::nullopt, "Long", false, {});
        shell_app_ = std::make_unique<AppOnDriver>(*app_);
        driver_ = std::make_unique<FrameDriver>(context_, *shell_app_);
        settle();
    }
    ~Window() {
        driver_.reset();
        app_.reset();
    }

    Doc& doc() { return *app_->active_doc(); }

    // The caret into the first long paragraph that starts on the given page (1-based), shown.
    int place_caret(uint32_t page) {
        const DocLayout& layout = *doc().layout;
        const DocContent& c = doc().content;
        for (size_t p = 0; p < c.size(); ++p) {
            if (c.para(p).table_cell || c.para(p).size() < 40) continue;
            const uint32_t on = layout.lines[layout.para_first_line[p]].page + 1;
            if (on < page) continue;
            doc().caret = doc().anchor = Position{p, 10};
            doc().scroll_to_caret = true;
            settle();
            return static_cast<int>(on);
        }
        return 0;
    }

    // A typed character and the frames it causes; returns how many.
    int type(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        driver_->take_event(e, {});
        return settle();
    }

    // The frames the window makes on its own (the caret's blink) over that many seconds.
    void idle(double seconds) {
        const double until = clock_ + seconds;
        for (;;) {
            const double wake = driver_->wake_time();
            if (wake < 0 || wake > until) break;
            clock_ = std::max(clock_, wake);
            settle();
        }
        clock_ = until;
    }

    uint64_t draws() const { return driver_->frames_drawn(); }
    // Frames whose picture differed from the frame before, drawn or not.
    uint64_t changes() const { return changes_; }

private:
    int settle() {
        int frames = 0;
        while (driver_->frame_due(clock_) && frames < 30) {
            const FrameDriver::Platform platform{[] {
                                                     ImGuiIO& io = ImGui::GetIO();
                                                     io.DisplaySize = ImVec2(1280, 860);
                                                     io.DeltaTime = 1.0f / 60.0f;
                                                 },
                                                 [](ImDrawData*) {}};
            driver_->run_frame(clock_, platform);
            const uint64_t picture = picture_digest(ImGui::GetDrawData());
            changes_ += picture != picture_ ? 1 : 0;
            picture_ = picture;
            clock_ += 1.0 / 60.0;
            ++frames;
        }
        return frames;
    }

    test::HeadlessSetting setting_{"quorvel-keybench"};
    double clock_ = 1.0;
    NullTextureBackend textures_;
    ShellContext context_ = ShellContext::headless(textures_, [this] { return clock_; });
    std::unique_ptr<App> app_;
    std::unique_ptr<AppOnDriver> shell_app_;
    std::unique_ptr<FrameDriver> driver_;
    uint64_t picture_ = 0;
    uint64_t changes_ = 0;
};

// The pages of the generated document as the window lays it out.
uint32_t window_pages(int paragraphs) {
    static std::map<int, uint32_t> known;
    auto it = known.find(paragraphs);
    if (it != known.end()) return it->second;
    Window window(bench::long_document(paragraphs));
    return known[paragraphs] = window.doc().layout->page_count;
}

void typed_character(benchmark::State& state, int paragraphs, uint32_t page) {
    Window window(bench::long_document(paragraphs));
    const int on = window.place_caret(page);
    const uint64_t before = window.doc().content.revision;
    // Words as a hand types them, so the paragraph grows by ordinary words.
    static constexpr const char* kKeys[] = {"w", "o", "r", "d", " "};
    int frames = 0;
    size_t key = 0;
    const uint64_t draws_before = window.draws();
    for (auto _ : state) frames = window.type(kKeys[key++ % std::size(kKeys)]);
    if (window.doc().content.revision == before) state.SkipWithError("the typing never reached the document");
    const double draws = static_cast<double>(window.draws() - draws_before) / static_cast<double>(state.iterations());
    const uint32_t pages = window.doc().layout->page_count;  // grown by the typing
    state.counters["page"] = on;
    state.counters["frames"] = frames;
    state.counters["draws"] = draws;
    state.counters["pages"] = pages;
    state.SetLabel(fmt::format("{:.2f} draws per key, target <= 2; {}", draws,
                               paragraphs == 100 ? fmt::format("the {}-page figure", window_pages(100))
                                                 : fmt::format("target <= {}-page figure + 2 ms", window_pages(100))));
}

// The window left alone with the caret blinking: only the frames whose picture changed are drawn.
void BM_IdleWithCaretBlinking(benchmark::State& state) {
    Window window(bench::long_document(100));
    window.place_caret(1);
    uint64_t draws = 0, changes = 0;
    for (auto _ : state) {
        const uint64_t d = window.draws(), c = window.changes();
        window.idle(10.0);
        draws = window.draws() - d;
        changes = window.changes() - c;
    }
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["changes"] = static_cast<double>(changes);
    state.SetLabel(fmt::format("10 idle seconds: {} draws for {} screen changes, target: draws = changes", draws, changes));
}

void BM_TypedCharacterShortDocument(benchmark::State& state) { typed_character(state, 100, 6); }
void BM_TypedCharacterAtPage500(benchmark::State& state) { typed_character(state, 10000, 500); }
BENCHMARK(BM_IdleWithCaretBlinking)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedCharacterShortDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TypedCharacterAtPage500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
