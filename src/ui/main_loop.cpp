#include "ui/main_loop.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdlrenderer.h>

#include "app/app.h"
#include "app/read_ahead.h"
#include "fonts/system_fonts.h"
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
    // The command-line files open as `ahead` reads them.
    AppShell(ShellContext& context, std::unique_ptr<App> app, FilesReadAhead& ahead)
        : context_(context), app_(std::move(app)), ahead_(ahead) {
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
        if (frames_++ == 1) ahead_.window_shown();
        open_files_read();
        frame_input_steps(*app_, context);
    }

    void update(ShellContext& context) override {
        pump_gtk_events();
        update_frame(*app_, context);
    }

private:
    // The files read since the last frame, in the command line's order.
    void open_files_read() {
        const std::vector<std::string>& files = ahead_.files();
        while (next_file_ < files.size()) {
            auto read = ahead_.take_ready(next_file_);
            if (!read) return;
            open_file_on_the_way(*app_, context_, files[next_file_], std::move(*read));
            ++next_file_;
        }
    }

    ShellContext& context_;
    std::unique_ptr<App> app_;
    FilesReadAhead& ahead_;
    size_t next_file_ = 0;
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
    FilesReadAhead ahead(std::move(files));
    return run_shell(options, [&ahead](ShellContext& context) -> std::unique_ptr<ShellApp> {
        // The window and its bars show at once; each file's tab comes as it is read.
        auto app = app_new_with_files_on_the_way(context, ahead.files().size());
        ahead.on_each_read([repaint = context.repaint_handle()] { repaint.request_repaint(); });
        rebuild_font_texture(context.renderer());
        return std::make_unique<AppShell>(context, std::move(app), ahead);
    });
}

}  // namespace quorvel
