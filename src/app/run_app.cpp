#include "app/run_app.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdlrenderer.h>

#include "app/app.h"
#include "app/read_ahead.h"
#include "gui/glyph_atlas.h"
#include "platform/gtk_session.h"
#include "ui/frame.h"

namespace quorvel {
namespace {

// Xlib converts window titles through the C library's character type: in the "C" locale a
// title with "—" or "•" never reaches _NET_WM_NAME. Titles are UTF-8, so the type must be too.
void use_utf8_character_type() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The renderer made its font texture when it attached; the interface fonts came after.
void rebuild_font_texture(RendererKind renderer) {
    if (renderer == RendererKind::OpenGl) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    } else {
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
        ImGui_ImplSDLRenderer_CreateFontsTexture();
    }
}

// The shell's application object: the record, driven once per frame.
class AppShell final : public ShellApp {
public:
    // first_frame_shown runs once the first frame is on the screen.
    AppShell(ShellContext& context, std::unique_ptr<App> app, std::function<void()> first_frame_shown)
        : context_(context), app_(std::move(app)), first_frame_shown_(std::move(first_frame_shown)) {
        // Other programs can paste our copy while the window idles.
        context.set_idle_task(pump_gtk_events, 0.1);
        Clipboard* clipboard = app_->services.clipboard.get();
        if (clipboard != nullptr) {
            context.set_clipboard_hooks([clipboard] { return clipboard->get_text(); },
                                        [clipboard](const std::string& text) { (void)clipboard->set(text, std::nullopt); });
        }
    }

    ~AppShell() override {
        // Glyph pages are textures of this run's renderer, which goes after us.
        if (app_ && app_->glyph_atlas) app_->glyph_atlas->release(context_.textures());
    }

    void before_input(ShellContext& context) override {
        // The frame before this one was presented.
        if (frames_++ == 1 && first_frame_shown_) first_frame_shown_();
        frame_input_steps(*app_, context);
    }

    void update(ShellContext& context) override {
        pump_gtk_events();
        update_frame(*app_, context);
    }

private:
    ShellContext& context_;
    std::unique_ptr<App> app_;
    std::function<void()> first_frame_shown_;
    uint64_t frames_ = 0;
};

}  // namespace

Result<void> run_app(WindowOptions options, std::vector<std::string> files) {
    use_utf8_character_type();
    start_loading_system_fonts();
    // The fonts' thread is done before the attempt ends: after the last, the process goes and
    // takes the registry with it. A fault there is reported by the window's own wait.
    struct FontsDone {
        ~FontsDone() {
            try {
                wait_for_system_fonts();
            } catch (...) {
            }
        }
    } fonts_done;
    FilesReadAhead ahead(files);
    return run_shell(options, [&files, &ahead](ShellContext& context) -> std::unique_ptr<ShellApp> {
        auto app = app_new(context, files, [&ahead](const std::string& path) { return ahead.take(path); });
        ahead.clear();
        rebuild_font_texture(context.renderer());
        return std::make_unique<AppShell>(context, std::move(app), [&ahead] { ahead.window_shown(); });
    });
}

}  // namespace quorvel
