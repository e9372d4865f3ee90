// The whole window without a window: SDL events in the batches the shell takes them in, a fake
// clock, and the application's real frame, driven by the same frame driver as the shell.
#include "gui/frame_driver.h"

#include <deque>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "doc/doc_helpers.h"
#include "doc/editing.h"
#include "gui/font_registry.h"
#include "gui/glyph_atlas.h"
#include "gui/shaping.h"
#include "gui/shell.h"
#include "gui/texture_null.h"
#include "ui/frame.h"
#include "headless_app.h"

namespace quorvel {
namespace {

using test::AppOnDriver;
using test::texts;

// A dialog that keeps the user a while, as a real one does.
class SlowFileDialogs final : public FileDialogs {
public:
    SlowFileDialogs(double& clock, double seconds, std::filesystem::path answer)
        : clock_(clock), seconds_(seconds), answer_(std::move(answer)) {}
    std::optional<std::filesystem::path> open_file(const FileDialogOptions&) override { return wait(); }
    std::vector<std::filesystem::path> open_files(const FileDialogOptions&) override { return {*wait()}; }
    std::optional<std::filesystem::path> save_file(const FileDialogOptions&, std::string_view) override {
        return wait();
    }

private:
    std::optional<std::filesystem::path> wait() {
        clock_ += seconds_;
        return answer_;
    }
    double& clock_;
    double seconds_;
    std::filesystem::path answer_;
};

// The physical key of a layout key on a US keyboard, without SDL's video (whose keymap is empty
// until then), for what ImGui's fields read.
SDL_Scancode us_scancode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - SDLK_a));
    if (key >= SDLK_1 && key <= SDLK_9) return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - SDLK_1));
    if ((key & SDLK_SCANCODE_MASK) != 0) return static_cast<SDL_Scancode>(key & ~SDLK_SCANCODE_MASK);
    switch (key) {
        case SDLK_0: return SDL_SCANCODE_0;
        case SDLK_RETURN: return SDL_SCANCODE_RETURN;
        case SDLK_ESCAPE: return SDL_SCANCODE_ESCAPE;
        case SDLK_BACKSPACE: return SDL_SCANCODE_BACKSPACE;
        case SDLK_TAB: return SDL_SCANCODE_TAB;
        case SDLK_SPACE: return SDL_SCANCODE_SPACE;
        case SDLK_MINUS: return SDL_SCANCODE_MINUS;
        case SDLK_EQUALS: return SDL_SCANCODE_EQUALS;
        case SDLK_LEFTBRACKET: return SDL_SCANCODE_LEFTBRACKET;
        case SDLK_RIGHTBRACKET: return SDL_SCANCODE_RIGHTBRACKET;
        case SDLK_DELETE: return SDL_SCANCODE_DELETE;
        default: return SDL_SCANCODE_UNKNOWN;
    }
}

SDL_Event key_event(bool down, SDL_Keycode key, uint16_t mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = us_scancode(key);
    e.key.keysym.mod = mod;
    return e;
}

class WindowFrames : public ::testing::Test {
protected:
    using Batch = std::vector<SDL_Event>;

    void SetUp() override {
        setting_.emplace("quorvel-driver");
        dir_ = setting_->dir();
        app_ = test::headless_app();
        app_->clock = [this] { return clock_; };
        shell_app_ = std::make_unique<AppOnDriver>(*app_);
        driver_ = std::make_unique<FrameDriver>(context_, *shell_app_);
    }
    void TearDown() override {
        driver_.reset();
        app_.reset();
        setting_.reset();
    }

    void one_frame() {
        const FrameDriver::Platform platform{[this] {
                                                 ImGuiIO& io = ImGui::GetIO();
                                                 io.DisplaySize = display_;
                                                 io.DeltaTime = 1.0f / 60.0f;
                                             },
                                             [this](ImDrawData* d) {
                                                 picture_ = picture_digest(d);
                                                 ++draws_;
                                             }};
        driver_->run_frame(clock_, platform);
        // What the frame would show, drawn or not.
        const uint64_t made = picture_digest(ImGui::GetDrawData());
        if (made != made_) ++changes_;
        made_ = made;
        ++frames_;
        clock_ += 1.0 / 60.0;
    }

    // The events arrive together; they go into frames as the shell would take them, and frames
    // run until the driver has nothing more to do.
    void deliver(const Batch& batch) {
        std::deque<SDL_Event> queue(batch.begin(), batch.end());
        int guard = 0;
        while ((!queue.empty() || driver_->frame_due(clock_)) && ++guard < 200) {
            bool ended = false;
            if (!driver_->holds_input()) {
                while (!ended && !queue.empty()) {
                    ended = driver_->take_event(queue.front(), {});
                    queue.pop_front();
                }
            }
            if (driver_->frame_due(clock_)) one_frame();
        }
        ASSERT_LT(guard, 200) << "frames never stop";
    }
    // The events one by one, each after the frames of the one before, as a slow hand gives them.
    void deliver_slowly(const Batch& batch) {
        for (const SDL_Event& e : batch) deliver({e});
    }

    // A picture is stable when the frame after the last one paints exactly the same.
    bool picture_is_stable() {
        const uint64_t last = picture_;
        one_frame();
        return picture_ == last;
    }

    static Batch key(SDL_Keycode k, uint16_t mod = 0) { return {key_event(true, k, mod), key_event(false, k, mod)}; }
    static Batch ctrl(SDL_Keycode k) { return key(k, KMOD_LCTRL); }
    static Batch text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        return {e};
    }
    static Batch window_event(uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return {e};
    }
    static SDL_Event motion(float x, float y, uint32_t state = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(x);
        e.motion.y = static_cast<int>(y);
        e.motion.state = state;
        return e;
    }
    static SDL_Event button(bool down, ImVec2 at, uint8_t which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = which;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        return e;
    }
    // A touchpad tap: motion, press and release in one batch.
    static Batch quick_click(ImVec2 at, uint8_t which = SDL_BUTTON_LEFT) {
        return {motion(at.x, at.y), button(true, at, which), button(false, at, which)};
    }
    static Batch join(std::initializer_list<Batch> parts) {
        Batch out;
        for (const Batch& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    // The first item found going down (or right) from a point, by moving the pointer over it.
    std::optional<ImVec2> first_item(ImVec2 from, ImVec2 step, int steps) {
        for (int i = 0; i < steps; ++i) {
            const ImVec2 at(from.x + step.x * i, from.y + step.y * i);
            deliver({motion(at.x, at.y)});
            if (GImGui->HoveredId != 0) return at;
        }
        return std::nullopt;
    }
    ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }
    ImVec2 page_centre() {
        ImGuiWindow* central = window("##quorvel-central");
        return ImVec2(central->Pos.x + central->Size.x * 0.5f, central->Pos.y + 120.0f);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string active_text() { return texts(app_->active_doc()->content); }

    std::optional<test::HeadlessSetting> setting_;
    std::filesystem::path dir_;
    double clock_ = 1.0;
    NullTextureBackend textures_;
    ShellContext context_ = ShellContext::headless(textures_, [this] { return clock_; });
    std::unique_ptr<App> app_;
    std::unique_ptr<AppOnDriver> shell_app_;
    std::unique_ptr<FrameDriver> driver_;
    // Runs the frames the window asks for by itself (blinks, timers) until `until`.
    void idle_until(double until) {
        int guard = 0;
        while (++guard < 10000) {
            if (!driver_->frame_due(clock_)) {
                const double wake = driver_->wake_time();
                if (wake < 0 || wake > until) break;
                clock_ = std::max(clock_, wake);
            }
            one_frame();
        }
        clock_ = std::max(clock_, until);
    }

    uint64_t picture_ = 0;  // the last one drawn
    int frames_ = 0;
    int draws_ = 0;
    int changes_ = 0;  // frames whose picture differed from the frame before
    uint64_t made_ = 0;
    ImVec2 display_{1200, 800};  // what the backend reports; 0 x 0 while minimized
};

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A key as X11 gives it: the press, the character it types (if any) as a text event of its own,
// the release.
std::vector<SDL_Event> x11_key(SDL_Keycode key, uint16_t mod, const char* typed = nullptr) {
    std::vector<SDL_Event> out{key_event(true, key, mod)};
    if (typed != nullptr) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
        out.push_back(e);
    }
    out.push_back(key_event(false, key, mod));
    return out;
}

// A frame is drawn and swapped only when its picture is not the one on the screen: idle with the
// caret blinking, typing, a tooltip appearing.
TEST_F(WindowFrames, OnlyAChangedPictureIsDrawn) {
    new_untitled(*app_);
    type_text(app_->tabs[0], "some words to type after");
    deliver(key(SDLK_UNKNOWN));
    ASSERT_GE(driver_->wake_time(), 0.0) << "the caret blinks";

    struct Case {
        const char* name;
        std::function<void()> act;
        int most_draws;  // and at least one
    };
    const Case cases[] = {
        {"ten idle seconds with the caret blinking", [this] { idle_until(clock_ + 10.0); }, 26},
        {"a typed key", [this] { deliver(text("k")); }, 2},
        {"a key typed slowly, down, text, up", [this] { deliver_slowly(join({key(SDLK_m), text("m")})); }, 2},
        {"Backspace", [this] { deliver(key(SDLK_BACKSPACE)); }, 2},
        {"Home", [this] { deliver(key(SDLK_HOME)); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int frames = frames_, draws = draws_, changes = changes_;
        c.act();
        EXPECT_EQ(draws_ - draws, changes_ - changes) << "every change drawn, nothing else";
        EXPECT_GE(draws_ - draws, 1);
        EXPECT_LE(draws_ - draws, c.most_draws) << "in " << frames_ - frames << " frames";
    }
    // The blinking caret is all that changes while idle: on and off, each drawn once.
    const int draws = draws_, frames = frames_;
    idle_until(clock_ + 10.0);
    EXPECT_GE(draws_ - draws, 10);
    EXPECT_LE(draws_ - draws, 26);
    EXPECT_GE(frames_ - frames, draws_ - draws);
}

// Closing a tab removes the scroll area ImGui made for it, whatever the pointer was doing in it;
// the tab left keeps its own and its scroll position.
TEST_F(WindowFrames, AClosedTabLeavesNoImGuiWindowBehind) {
    auto scroll_areas = [] {
        std::vector<ImGuiWindow*> out;
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::string_view(w->Name).find("/##scroll_") != std::string_view::npos) out.push_back(w);
        return out;
    };
    auto long_tab = [this] {
        new_untitled(*app_);
        Doc& doc = app_->tabs.back();
        for (int i = 0; i < 200; ++i) type_text(doc, "a line of the long page\n");
        doc.saved_revision = doc.content.revision;  // closes without asking
    };
    auto wheel = [](int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        return Batch{e};
    };
    long_tab();
    deliver(key(SDLK_UNKNOWN));
    deliver(join({Batch{motion(page_centre().x, page_centre().y)}, wheel(-5)}));
    ASSERT_EQ(scroll_areas().size(), 1u);
    const float kept_scroll = scroll_areas()[0]->Scroll.y;
    ASSERT_GT(kept_scroll, 0.0f);
    const int windows = GImGui->Windows.Size;

    struct Case {
        const char* name;
        std::function<void()> before_close;
        std::function<void()> after_close;
    };
    const Case cases[] = {
        {"pointer at rest", [] {}, [] {}},
        {"just scrolled by the wheel", [&] { deliver(wheel(-3)); }, [] {}},
        {"its context menu open", [this] { deliver(quick_click(page_centre(), SDL_BUTTON_RIGHT)); }, [] {}},
        {"a button held in the page",
         [this] { deliver({motion(page_centre().x, page_centre().y), button(true, page_centre())}); },
         [this] { deliver({button(false, page_centre())}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long_tab();
        deliver(key(SDLK_UNKNOWN));
        deliver({motion(page_centre().x, page_centre().y)});
        ASSERT_EQ(scroll_areas().size(), 2u);
        c.before_close();
        deliver(ctrl(SDLK_w));
        c.after_close();
        deliver(key(SDLK_UNKNOWN));
        ASSERT_EQ(app_->tabs.size(), 1u);
        ASSERT_EQ(scroll_areas().size(), 1u);
        EXPECT_EQ(scroll_areas()[0]->Scroll.y, kept_scroll);
        EXPECT_EQ(GImGui->Windows.Size, windows);
        // The tab left still takes typing and clicks.
        deliver(quick_click(page_centre()));
        deliver_slowly(text("z"));
        EXPECT_NE(active_text().find('z'), std::string::npos);
        app_->tabs[0].saved_revision = app_->tabs[0].content.revision;
    }
    // The last tab too: the start page has no scroll area.
    deliver(ctrl(SDLK_w));
    deliver(key(SDLK_UNKNOWN));
    EXPECT_TRUE(app_->tabs.empty());
    EXPECT_TRUE(scroll_areas().empty());
    EXPECT_EQ(app_->glyph_atlas, nullptr) << "the pages' glyph images go with the last tab";
    EXPECT_TRUE(textures_.live.empty()) << textures_.live.size() << " textures left";
}

// A long document's pages are painted from glyphs made again for them; closing its tab (by
// Ctrl+W) drops them at once, while the tab left keeps its own.
TEST_F(WindowFrames, AClosedTabsGlyphsMadeForPaintingGoWithIt) {
    auto long_tab = [this](const std::string& line) {
        new_untitled(*app_);
        Doc& doc = app_->tabs.back();
        std::string text;
        for (int i = 0; i < 700; ++i) text += line + std::to_string(i) + "\n";  // past the lean-layout size
        type_text(doc, text);
        doc.saved_revision = doc.content.revision;
        deliver(key(SDLK_UNKNOWN));
    };
    const size_t before = drawable_cache_size();
    long_tab("the first tab's line ");
    const size_t first = drawable_cache_size();
    ASSERT_GT(first, before) << "its page is painted from glyphs made again";
    long_tab("the second tab has other lines ");
    ASSERT_GT(drawable_cache_size(), first);
    deliver(ctrl(SDLK_w));
    deliver(key(SDLK_UNKNOWN));
    ASSERT_EQ(app_->tabs.size(), 1u);
    EXPECT_EQ(drawable_cache_size(), first) << "the closed tab's are gone, the first tab's stay";
    deliver(ctrl(SDLK_w));
    deliver(key(SDLK_UNKNOWN));
    EXPECT_TRUE(app_->tabs.empty());
    EXPECT_EQ(drawable_cache_size(), before);
}

// The screen lost its picture (uncovered, shown again, resized): the same picture is drawn again.
TEST_F(WindowFrames, AWindowThatLostItsPictureIsDrawnAgain) {
    new_untitled(*app_);
    deliver(window_event(SDL_WINDOWEVENT_FOCUS_LOST));  // no blink
    idle_until(clock_ + 2.0);
    for (uint8_t event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED}) {
        SCOPED_TRACE(static_cast<int>(event));
        const int draws = draws_, changes = changes_;
        deliver(window_event(event));
        EXPECT_EQ(changes_, changes) << "the picture is the same";
        EXPECT_EQ(draws_ - draws, 1);
    }
    const int draws = draws_, changes = changes_;
    deliver(window_event(SDL_WINDOWEVENT_MOVED));
    EXPECT_EQ(draws_ - draws, changes_ - changes) << "moving keeps what is on the screen";
}

// What a texture shows changed while the draw lists stayed the same (pixels written in place, a
// name handed out again for new pixels): the next frame is drawn though its digest is the old one.
TEST_F(WindowFrames, AFrameAfterATextureChangedIsDrawn) {
    new_untitled(*app_);
    type_text(app_->tabs[0], "glyphs on the page");
    deliver(window_event(SDL_WINDOWEVENT_FOCUS_LOST));  // no blink
    idle_until(clock_ + 2.0);
    ASSERT_TRUE(app_->glyph_atlas);
    const TextureId page = app_->glyph_atlas->texture(0);
    ASSERT_TRUE(page);
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xff);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"written in place", [&] { ASSERT_TRUE(textures_.update_rgba(page, 0, 0, 16, 16, pixels.data())); }},
        {"a new texture", [&] { ASSERT_TRUE(textures_.create_rgba(16, 16, pixels.data())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int draws = draws_, changes = changes_;
        c.change();
        driver_->request_frame();  // the frame that made the upload
        deliver({});
        EXPECT_EQ(changes_, changes) << "the same draw lists";
        EXPECT_EQ(draws_ - draws, 1);
        const int settled = draws_, settled_changes = changes_;
        driver_->request_frame();
        deliver({});
        EXPECT_EQ(draws_ - settled, changes_ - settled_changes) << "nothing drawn again for it";
    }
}

// Every way the shown tab changes hands the keyboard to that tab's page: typing lands there and
// the editing shortcuts act there, with no click in the page first.
TEST_F(WindowFrames, TheShownTabTakesTheKeyboardHoweverItChanged) {
    struct Way {
        const char* name;
        size_t tabs_before;
        std::function<Batch()> act;
        size_t shown;  // the tab shown afterwards
    };
    const std::vector<Way> ways = {
        {"Ctrl+N", 2, [] { return ctrl(SDLK_n); }, 2},
        {"Ctrl+Tab", 3, [] { return ctrl(SDLK_TAB); }, 0},
        {"click on a tab's title", 3,
         [this] {
             ImGuiWindow* strip = window("##quorvel-tab-strip");
             return quick_click(ImVec2(strip->Pos.x + 14, strip->Pos.y + 11));
         },
         0},
        {"toolbar New", 2,
         [this] {
             ImGuiWindow* bar = window("##quorvel-toolbar");
             const auto at = first_item(ImVec2(bar->Pos.x + 2, bar->Pos.y + 16), ImVec2(2, 0), 40);
             return at ? quick_click(*at) : Batch{};
         },
         2},
        {"a dropped file", 2,
         [this] {
             static std::string path;
             path = write("dropped.txt", "dropped");
             SDL_Event e{};
             e.type = SDL_DROPFILE;
             e.drop.file = path.data();
             return Batch{e};
         },
         1},  // in place of the untouched blank tab, which goes
        {"Ctrl+W on the shown tab", 3, [] { return ctrl(SDLK_w); }, 1},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        app_->tabs.clear();
        for (size_t i = 0; i < way.tabs_before; ++i) new_untitled(*app_);
        deliver(key(SDLK_UNKNOWN));  // the last tab shows and takes the keyboard
        ASSERT_TRUE(context_.focus().page_editor_has_focus(app_->tabs.back().tab_id));
        deliver(way.act());
        ASSERT_EQ(app_->active, way.shown);
        const std::string before = active_text();
        deliver_slowly(text("abc"));
        EXPECT_EQ(active_text(), "abc" + before);
        deliver(ctrl(SDLK_z));
        EXPECT_EQ(active_text(), before);
        EXPECT_TRUE(context_.focus().page_editor_has_focus(app_->active_doc()->tab_id));
    }
}

TEST_F(WindowFrames, KeysTypedRightAfterAShortcutGoToTheTabItShows) {
    new_untitled(*app_);
    deliver(key(SDLK_UNKNOWN));
    deliver(join({ctrl(SDLK_n), text("a"), text("b")}));
    ASSERT_EQ(app_->tabs.size(), 2u);
    EXPECT_EQ(texts(app_->tabs[0].content), "");
    EXPECT_EQ(texts(app_->tabs[1].content), "ab");
}

TEST_F(WindowFrames, AClickOnThePageTakesTheKeyboardFromATextFieldInThatFrame) {
    new_untitled(*app_);
    deliver(key(SDLK_UNKNOWN));
    deliver(ctrl(SDLK_f));
    deliver(text("q"));
    ASSERT_TRUE(context_.focus().current().kind == FocusKind::TextField);
    EXPECT_EQ(app_->find.query, "q");
    const ImVec2 at = page_centre();
    for (const SDL_Event& e : {motion(at.x, at.y), button(true, at)}) driver_->take_event(e, {});
    one_frame();
    EXPECT_TRUE(context_.focus().page_editor_has_focus(app_->tabs[0].tab_id));
    deliver({button(false, at)});
    deliver_slowly(text("xy"));
    EXPECT_EQ(active_text(), "xy");
    EXPECT_EQ(app_->find.query, "q");
}

// What a frame's commands change is painted before the window goes quiet, with the pointer at rest.
TEST_F(WindowFrames, AQuickClickIsPaintedBeforeTheWindowGoesQuiet) {
    deliver(key(SDLK_UNKNOWN));  // the start page
    ImGuiWindow* central = window("##quorvel-central");
    const auto button_at =
        first_item(ImVec2(central->Pos.x + central->Size.x * 0.5f, central->Pos.y + 10), ImVec2(0, 3), 200);
    ASSERT_TRUE(button_at);
    deliver({motion(5, central->Pos.y + 5)});
    const int before = frames_;
    deliver(quick_click(*button_at));
    ASSERT_EQ(app_->tabs.size(), 1u) << "the click made the tab";
    EXPECT_LE(frames_ - before, 12);
    EXPECT_TRUE(picture_is_stable());

    // The same for a tab's title and a choice in a menu.
    new_untitled(*app_);
    deliver(key(SDLK_UNKNOWN));
    ImGuiWindow* strip = window("##quorvel-tab-strip");
    deliver(quick_click(ImVec2(strip->Pos.x + 14, strip->Pos.y + 11)));
    EXPECT_EQ(app_->active, 0u);
    EXPECT_TRUE(picture_is_stable());

    // A menu's first entry (File, New document): the menu is no longer drawn open.
    ImGuiWindow* bar = window("##quorvel-menu-bar");
    deliver(quick_click(ImVec2(bar->Pos.x + 14, bar->Pos.y + 9)));
    ASSERT_GT(GImGui->OpenPopupStack.Size, 0);
    ImGuiWindow* menu = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(menu, nullptr);
    const auto entry = first_item(ImVec2(menu->Pos.x + 20, menu->Pos.y + 2), ImVec2(0, 2), 20);
    ASSERT_TRUE(entry);
    deliver(quick_click(*entry));
    EXPECT_EQ(app_->tabs.size(), 3u);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    EXPECT_TRUE(picture_is_stable());
}

TEST_F(WindowFrames, AStatusMessageGoesAtEightSecondsWithoutInput) {
    new_untitled(*app_);
    app_->tabs[0].path = write("kept.txt", "");
    app_->tabs[0].plain_text = true;
    deliver(window_event(SDL_WINDOWEVENT_FOCUS_LOST));  // no blink to wake the window meanwhile
    deliver(ctrl(SDLK_s));
    ASSERT_TRUE(app_->status);
    const double set_at = app_->status->time;
    EXPECT_TRUE(visible_status_text(*app_));
    EXPECT_FALSE(driver_->frame_due(clock_));
    EXPECT_DOUBLE_EQ(driver_->wake_time(), set_at + 8.0);
    clock_ = driver_->wake_time();
    ASSERT_TRUE(driver_->frame_due(clock_));
    deliver({});
    EXPECT_FALSE(visible_status_text(*app_));
    EXPECT_LT(driver_->wake_time(), 0.0) << "nothing left to wait for";
}

TEST_F(WindowFrames, AMessageIsStampedWhenSetNotWhenItsFrameBegan) {
    new_untitled(*app_);
    type_text(app_->tabs[0], "x");
    app_->services.file_dialogs = std::make_unique<SlowFileDialogs>(clock_, 9.0, dir_ / "long.txt");
    deliver(key(SDLK_UNKNOWN));
    deliver(ctrl(SDLK_s));  // Save as: the dialog stays open nine seconds
    ASSERT_TRUE(app_->status);
    EXPECT_EQ(visible_status_text(*app_).value_or(""),
              "Saved long.txt as plain text \u2014 formatting is not kept in .txt.");
}

TEST_F(WindowFrames, AnUnfocusedWindowMakesNoFrames) {
    // The blink step asked for before the focus went is the last frame.
    auto wait_out_last_request = [this] {
        if (driver_->wake_time() < 0) return;
        clock_ = std::max(clock_, driver_->wake_time());
        deliver({});
    };
    new_untitled(*app_);
    deliver(key(SDLK_UNKNOWN));
    EXPECT_GE(driver_->wake_time(), 0.0) << "the caret blinks while the window has the keyboard";
    deliver(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    wait_out_last_request();
    EXPECT_LT(driver_->wake_time(), 0.0);
    // Nor with a text field holding the keyboard.
    deliver(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    deliver(ctrl(SDLK_f));
    deliver(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_TRUE(context_.focus().current().kind == FocusKind::TextField);
    wait_out_last_request();
    EXPECT_LT(driver_->wake_time(), 0.0);
    const int before = frames_;
    clock_ += 10.0;
    EXPECT_FALSE(driver_->frame_due(clock_));
    EXPECT_EQ(frames_, before);
    deliver(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_GE(driver_->wake_time(), 0.0);
}

// Escape that closes a popup is the popup's: the selection behind it stays.
TEST_F(WindowFrames, EscapeThatClosesAPopupKeepsTheSelection) {
    new_untitled(*app_);
    type_text(app_->tabs[0], "hello");
    deliver(key(SDLK_UNKNOWN));
    deliver(ctrl(SDLK_a));
    ASSERT_TRUE(app_->tabs[0].has_selection());

    // The page's context menu.
    deliver(quick_click(page_centre(), SDL_BUTTON_RIGHT));
    ASSERT_GT(GImGui->OpenPopupStack.Size, 0);
    deliver(key(SDLK_ESCAPE));
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    EXPECT_TRUE(app_->tabs[0].has_selection());

    // A menu of the menu bar.
    ImGuiWindow* bar = window("##quorvel-menu-bar");
    deliver(quick_click(ImVec2(bar->Pos.x + 14, bar->Pos.y + 9)));
    ASSERT_GT(GImGui->OpenPopupStack.Size, 0);
    deliver(key(SDLK_ESCAPE));
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    EXPECT_TRUE(app_->tabs[0].has_selection());

    // With nothing open Escape reaches the page and ends the selection.
    deliver(key(SDLK_ESCAPE));
    EXPECT_FALSE(app_->tabs[0].has_selection());
}


// Every shortcut whose key types a character, and Alt with a letter that is no shortcut, in the
// order X11 sends them: the character comes as a text event after the press, past the batch end
// the press makes. None of them types, neither on the page nor in the find window's field.
TEST_F(WindowFrames, ShortcutsAndAltLettersNeverTypeTheirCharacter) {
    struct Press {
        const char* name;
        SDL_Keycode key;
        uint16_t mod;
        const char* typed;
    };
    const std::vector<Press> presses = {
        {"Ctrl+plus", SDLK_EQUALS, KMOD_LCTRL | KMOD_LSHIFT, "+"},
        {"Ctrl+keypad plus", SDLK_KP_PLUS, KMOD_LCTRL, "+"},
        {"Ctrl+equals", SDLK_EQUALS, KMOD_LCTRL, "="},
        {"Ctrl+minus", SDLK_MINUS, KMOD_LCTRL, "-"},
        {"Ctrl+keypad minus", SDLK_KP_MINUS, KMOD_LCTRL, "-"},
        {"Ctrl+0", SDLK_0, KMOD_LCTRL, "0"},
        {"Ctrl+keypad 0", SDLK_KP_0, KMOD_LCTRL, "0"},
        {"Ctrl+1", SDLK_1, KMOD_LCTRL, "1"},
        {"Ctrl+2", SDLK_2, KMOD_LCTRL, "2"},
        {"Ctrl+5", SDLK_5, KMOD_LCTRL, "5"},
        {"Ctrl+keypad 5", SDLK_KP_5, KMOD_LCTRL, "5"},
        {"Ctrl+Alt+1", SDLK_1, KMOD_LCTRL | KMOD_LALT, "1"},
        {"Ctrl+Alt+2", SDLK_2, KMOD_LCTRL | KMOD_LALT, "2"},
        {"Ctrl+Alt+3", SDLK_3, KMOD_LCTRL | KMOD_LALT, "3"},
        {"Ctrl+]", SDLK_RIGHTBRACKET, KMOD_LCTRL, "]"},
        {"Ctrl+[", SDLK_LEFTBRACKET, KMOD_LCTRL, "["},
        {"Ctrl+Space", SDLK_SPACE, KMOD_LCTRL, " "},
        {"Alt+F", SDLK_f, KMOD_LALT, "f"},
        {"Alt+E", SDLK_e, KMOD_LALT, "e"},
        {"Alt+X", SDLK_x, KMOD_LALT, "x"},
        {"right Alt+Q", SDLK_q, KMOD_RALT, "q"},
        {"Super+C", SDLK_c, KMOD_LGUI, "c"},
        {"right Super+A", SDLK_a, KMOD_RGUI, "a"},
        {"Super+Shift+S", SDLK_s, KMOD_LGUI | KMOD_LSHIFT, "S"},
    };
    for (const bool slowly : {false, true}) {
        SCOPED_TRACE(slowly ? "each event after the frames of the one before" : "the events together");
        app_->tabs.clear();
        app_->find.query.clear();
        new_untitled(*app_);
        deliver(key(SDLK_UNKNOWN));
        deliver_slowly(text("x"));
        ASSERT_EQ(active_text(), "x");
        for (const Press& p : presses) {
            SCOPED_TRACE(p.name);
            const Batch keys = x11_key(p.key, p.mod, p.typed);
            slowly ? deliver_slowly(keys) : deliver(keys);
            EXPECT_EQ(active_text(), "x");
        }
        // The find window's field, with its query typed.
        deliver(ctrl(SDLK_f));
        deliver_slowly(text("q"));
        ASSERT_TRUE(context_.focus().text_field_has_focus());
        ASSERT_EQ(app_->find.query, "q");
        for (const Press& p : presses) {
            SCOPED_TRACE(std::string("in the find field: ") + p.name);
            const Batch keys = x11_key(p.key, p.mod, p.typed);
            slowly ? deliver_slowly(keys) : deliver(keys);
            EXPECT_EQ(app_->find.query, "q");
        }
        EXPECT_EQ(active_text(), "x");
        app_->find.open = false;
    }
}

// A minimized window (its backend reports a 0 x 0 display) or an unmapped one makes no frames,
// whatever asks for them; once shown it draws at once, with what came meanwhile.
TEST_F(WindowFrames, AHiddenWindowMakesNoFramesUntilShown) {
    new_untitled(*app_);
    deliver(key(SDLK_UNKNOWN));
    struct Way {
        const char* name;
        std::function<void()> hide, show;
    };
    const std::vector<Way> ways = {
        {"minimized: 0 x 0", [this] { display_ = ImVec2(0, 0); }, [this] {
             display_ = ImVec2(1200, 800);
             deliver(window_event(SDL_WINDOWEVENT_RESTORED));
         }},
        {"unmapped", [this] { deliver(window_event(SDL_WINDOWEVENT_HIDDEN)); },
         [this] { deliver(window_event(SDL_WINDOWEVENT_SHOWN)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string before = active_text();
        way.hide();
        const int imgui_frames = ImGui::GetFrameCount();
        deliver(text("a"));  // the first event after hiding may still meet a frame that finds no room
        deliver(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
        driver_->request_frame();  // the update thread's wake-up
        deliver({});
        clock_ += 30.0;
        EXPECT_FALSE(driver_->frame_due(clock_));
        EXPECT_LT(driver_->wake_time(), 0.0) << "nothing to wake up for";
        EXPECT_EQ(ImGui::GetFrameCount(), imgui_frames) << "no ImGui frame ran";
        EXPECT_EQ(active_text(), before);
        const int shown_at = ImGui::GetFrameCount();
        way.show();
        EXPECT_GT(ImGui::GetFrameCount(), shown_at) << "a frame at once";
        EXPECT_EQ(active_text(), "a" + before) << "what was typed meanwhile";
        EXPECT_TRUE(picture_is_stable());
    }
}

// A window too small for its central area keeps a clipped child hidden in every frame: the frames
// that wait for it to settle stop like any other follow-up.
TEST_F(WindowFrames, FramesWaitingForAWindowToSettleAreCapped) {
    new_untitled(*app_);
    display_ = ImVec2(1, 1);
    const int before = frames_;
    deliver(key(SDLK_UNKNOWN));
    EXPECT_LE(frames_ - before, 12);
    EXPECT_FALSE(driver_->frame_due(clock_));
}

// The close prompt answers the keyboard: its first button has the focus when it opens, Tab,
// Shift+Tab, Left and Right move it, Enter or Space gives that button's answer, Escape is Cancel.
// None of these keys reaches the page behind it.
TEST_F(WindowFrames, TheClosePromptAnswersTheKeyboard) {
    enum Outcome { Saved, Dropped, Kept };
    struct Case {
        const char* name;
        std::vector<Batch> keys;
        Outcome outcome;
    };
    const Batch enter = x11_key(SDLK_RETURN, 0), space = x11_key(SDLK_SPACE, 0, " "), tab = x11_key(SDLK_TAB, 0),
                back_tab = x11_key(SDLK_TAB, KMOD_LSHIFT), left = x11_key(SDLK_LEFT, 0),
                right = x11_key(SDLK_RIGHT, 0), escape = x11_key(SDLK_ESCAPE, 0),
                keypad_enter = x11_key(SDLK_KP_ENTER, 0);
    const std::vector<Case> cases = {
        {"Enter", {enter}, Saved},
        {"Space", {space}, Saved},
        {"keypad Enter", {keypad_enter}, Saved},
        {"Escape", {escape}, Kept},
        {"Tab, Enter", {tab, enter}, Dropped},
        {"Right, Space", {right, space}, Dropped},
        {"Tab, Tab, Enter", {tab, tab, enter}, Kept},
        {"Shift+Tab from the first wraps to the last", {back_tab, enter}, Kept},
        {"Tab three times wraps to the first", {tab, tab, tab, enter}, Saved},
        {"Right, Left, Enter", {right, left, enter}, Saved},
        {"Left, Left, Space", {left, left, space}, Dropped},
        {"Tab, Escape", {tab, escape}, Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_->tabs.clear();
        new_untitled(*app_);
        const std::string path = write("prompted.txt", "old");
        app_->tabs[0].path = path;
        app_->tabs[0].plain_text = true;
        deliver(key(SDLK_UNKNOWN));
        deliver_slowly(text("new"));
        // Tab, Escape: the prompt closed by Cancel opens again on its first button.
        deliver(ctrl(SDLK_w));
        deliver(tab);
        deliver(escape);
        ASSERT_FALSE(app_->prompt);
        deliver(ctrl(SDLK_w));
        ASSERT_TRUE(app_->prompt);
        for (const Batch& k : c.keys) deliver(k);
        EXPECT_FALSE(app_->prompt);
        switch (c.outcome) {
            case Saved:
                EXPECT_TRUE(app_->tabs.empty());
                EXPECT_NE(file_bytes(path).find("new"), std::string::npos) << file_bytes(path);
                break;
            case Dropped:
                EXPECT_TRUE(app_->tabs.empty());
                EXPECT_EQ(file_bytes(path), "old");
                break;
            case Kept:
                ASSERT_EQ(app_->tabs.size(), 1u);
                EXPECT_EQ(active_text(), "new") << "no key reached the page";
                EXPECT_EQ(file_bytes(path), "old");
                break;
        }
    }
}

// The lossy-save prompt answers the same keys: Escape is Cancel, Tab then Space "Save over it".
TEST_F(WindowFrames, TheLossySavePromptAnswersTheKeyboard) {
    new_untitled(*app_);
    Doc& doc = app_->tabs[0];
    type_text(doc, "report");
    doc.path = (dir_ / "report.docx").string();
    doc.title = "report.docx";
    doc.plain_text = false;
    doc.warnings = {2};
    deliver(key(SDLK_UNKNOWN));
    deliver(ctrl(SDLK_s));
    ASSERT_TRUE(app_->prompt);
    ASSERT_EQ(app_->prompt->kind, PromptKind::OverwriteLossy);
    deliver(x11_key(SDLK_ESCAPE, 0));
    EXPECT_FALSE(app_->prompt);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "report.docx"));
    deliver(ctrl(SDLK_s));
    ASSERT_TRUE(app_->prompt);
    deliver(x11_key(SDLK_TAB, 0));
    deliver(x11_key(SDLK_SPACE, 0, " "));
    EXPECT_FALSE(app_->prompt);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "report.docx")) << "saved over it";
    EXPECT_TRUE(app_->tabs[0].lossy_save_confirmed);
    EXPECT_EQ(active_text(), "report") << "no key reached the page";
}

// The keyboard belongs to an open dialog: what is typed never edits the page behind it, a single
// click on a number field opens it for typing, Enter is Insert and Escape is Cancel.
TEST_F(WindowFrames, TheInsertTableDialogHasTheKeyboard) {
    struct Case {
        const char* name;
        bool click_columns;
        std::vector<Batch> keys;
        std::optional<std::pair<size_t, size_t>> table;  // columns, rows of the table inserted
    };
    const Batch enter = x11_key(SDLK_RETURN, 0), escape = x11_key(SDLK_ESCAPE, 0);
    const std::vector<Case> cases = {
        {"Enter", false, {enter}, std::pair<size_t, size_t>{3, 3}},
        {"keypad Enter", false, {x11_key(SDLK_KP_ENTER, 0)}, std::pair<size_t, size_t>{3, 3}},
        {"Escape", false, {escape}, std::nullopt},
        {"typing without a click, then Escape", false, {text("5"), escape}, std::nullopt},
        {"a click on Columns, 5, Enter", true, {text("5"), enter}, std::pair<size_t, size_t>{5, 3}},
        {"a click on Columns, 7, Escape", true, {text("7"), escape}, std::nullopt},
        {"a click on Columns, Tab to Rows, 4, Enter", true, {text("6"), x11_key(SDLK_TAB, 0), text("4"), enter},
         std::pair<size_t, size_t>{6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_->tabs.clear();
        new_untitled(*app_);
        type_text(app_->tabs[0], "page");
        deliver(key(SDLK_UNKNOWN));
        app_->pending.push_back(cmd::ShowInsertTableDialog{});
        deliver(key(SDLK_UNKNOWN));
        ASSERT_TRUE(app_->insert_table_dialog);
        deliver({});
        if (c.click_columns) {
            ImGuiWindow* dialog = window("###sisipkan-tabel");
            ASSERT_NE(dialog, nullptr);
            // The first item under the title bar, in the grid's second column, is Columns.
            std::optional<ImVec2> field;
            for (float y = dialog->Pos.y + dialog->TitleBarHeight() + 2; y < dialog->Pos.y + dialog->Size.y && !field; y += 3)
                field = first_item(ImVec2(dialog->Pos.x + 4, y), ImVec2(6, 0), static_cast<int>(dialog->Size.x / 6));
            ASSERT_TRUE(field);
            deliver({motion(field->x, field->y), button(true, *field)});
            deliver({button(false, *field)});
        }
        for (const Batch& k : c.keys) deliver_slowly(k);
        EXPECT_EQ(texts(app_->tabs[0].content).substr(0, 4), "page") << "nothing typed reached the page";
        EXPECT_FALSE(app_->insert_table_dialog);
        const auto& tables = app_->tabs[0].content.tables;
        if (!c.table) {
            EXPECT_TRUE(tables.empty());
            EXPECT_EQ(active_text(), "page");
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables.begin()->second.grid.size(), c.table->first);
        size_t rows = 0;
        for (const ParagraphRef& para : app_->tabs[0].content.paragraphs)
            rows += para->table_cell && para->table_cell->column == 0 ? 1 : 0;
        EXPECT_EQ(rows, c.table->second);
    }
}

// The new-comment dialog: typing goes into its comment at once; Enter in the name field adds
// nothing; after a click on the title bar or the hint nothing typed reaches the page; Escape is
// Cancel.
TEST_F(WindowFrames, TheCommentDialogHasTheKeyboard) {
    new_untitled(*app_);
    type_text(app_->tabs[0], "hello");
    deliver(key(SDLK_UNKNOWN));
    deliver(x11_key(SDLK_m, KMOD_LCTRL | KMOD_LALT, "m"));
    ASSERT_TRUE(app_->comment_dialog);
    deliver_slowly(text("note"));
    ASSERT_TRUE(app_->comment_dialog);
    EXPECT_EQ(app_->comment_dialog->text, "note");
    ImGuiWindow* dialog = window("###komentar-baru");
    ASSERT_NE(dialog, nullptr);
    const ImVec2 title(dialog->Pos.x + dialog->Size.x * 0.5f, dialog->Pos.y + dialog->TitleBarHeight() * 0.5f);
    const ImVec2 hint(dialog->Pos.x + 20, dialog->Pos.y + dialog->TitleBarHeight() + 10);
    for (const ImVec2 at : {title, hint}) {
        deliver(quick_click(at));
        deliver_slowly(text("zz"));
        deliver(x11_key(SDLK_RETURN, 0));
        deliver(x11_key(SDLK_TAB, 0));
        ASSERT_TRUE(app_->comment_dialog);
        EXPECT_EQ(active_text(), "hello");
    }
    // A click on the name field: what is typed goes there, and Enter there adds nothing.
    std::optional<ImVec2> name;
    for (float y = dialog->Pos.y + dialog->TitleBarHeight() + 2; y < dialog->Pos.y + dialog->Size.y && !name; y += 3)
        name = first_item(ImVec2(dialog->Pos.x + 4, y), ImVec2(6, 0), static_cast<int>(dialog->Size.x / 6));
    ASSERT_TRUE(name);
    const std::string name_before = app_->comment_dialog->author;
    deliver(quick_click(*name));
    deliver_slowly(text("Ana"));
    // Tab goes on from the name to the comment.
    deliver(x11_key(SDLK_TAB, 0));
    deliver_slowly(text("!"));
    ASSERT_TRUE(app_->comment_dialog);
    EXPECT_EQ(app_->comment_dialog->author, name_before + "Ana");
    EXPECT_NE(app_->comment_dialog->text.find('!'), std::string::npos) << app_->comment_dialog->text;
    // Enter in the name field adds nothing, although the comment could be added.
    deliver(quick_click(*name));
    deliver(x11_key(SDLK_RETURN, 0));
    ASSERT_TRUE(app_->comment_dialog) << "Enter in the name field adds nothing";
    EXPECT_EQ(app_->comment_dialog->author, name_before + "Ana");
    EXPECT_TRUE(app_->tabs[0].content.comments.empty());
    deliver(x11_key(SDLK_ESCAPE, 0));
    EXPECT_FALSE(app_->comment_dialog);
    EXPECT_TRUE(app_->tabs[0].content.comments.empty());
    EXPECT_EQ(active_text(), "hello");
    // With the dialog gone the page has the keyboard again.
    deliver_slowly(text("!"));
    EXPECT_EQ(active_text(), "hello!");
}

// Escape in the find window's field closes it and keeps the query; the page types again.
TEST_F(WindowFrames, EscapeClosesTheFindWindowFromItsField) {
    new_untitled(*app_);
    deliver(key(SDLK_UNKNOWN));
    deliver(ctrl(SDLK_f));
    deliver_slowly(text("q"));
    ASSERT_TRUE(app_->find.open);
    deliver(x11_key(SDLK_ESCAPE, 0));
    EXPECT_FALSE(app_->find.open);
    EXPECT_EQ(app_->find.query, "q");
    deliver_slowly(text("ab"));
    EXPECT_EQ(active_text(), "ab");
    // Escape on the page stays the page's: the find window is not open to close.
    deliver(ctrl(SDLK_a));
    ASSERT_TRUE(app_->tabs[0].has_selection());
    deliver(x11_key(SDLK_ESCAPE, 0));
    EXPECT_FALSE(app_->tabs[0].has_selection());
}

}  // namespace
}  // namespace quorvel
