/*
 * Draws ImGui frames into an SDL window through an OpenGL 3.3 core context and keeps the textures
 * they use. Control runs from prepare, which sets attributes the window is created with, through
 * attach, then new_frame and render per frame, to detach. The texture store holds no context of
 * its own: its calls act on whichever context is current, so they belong between a successful
 * attach and detach. Two ready flags and the context pointer record how far attach got, and detach
 * undoes just that much.
 */
#include "gui/renderer_opengl.h"

#include <set>
#include <string>

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

namespace quorvel {
namespace {

// Reads SDL's last error, so call it right after the failing call, before another SDL call can
// replace the message.
std::string sdl_error(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

class GlTextures final : public TextureBackend {
public:
    TextureId create_rgba(int width, int height, const uint8_t* pixels) override {
        // Runs ahead of the argument checks, so a rejected call reports a change too.
        content_changed();
        if (width <= 0 || height <= 0 || pixels == nullptr) return {};
        // The caller's texture binding is put back at the end, so an upload in the middle of other
        // GL work does not change what that work draws with.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0) return {};
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Unpack state is shared by the whole context, so both values are set before reading: rows
        // are taken as tightly packed. With 4 bytes per pixel the alignment adds no padding, e.g.
        // a width of 3 gives 12-byte rows.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        live_.insert(name);
        return TextureId{name};
    }

    bool update_rgba(TextureId id, int x, int y, int w, int h, const uint8_t* pixels) override {
        content_changed();
        const auto name = static_cast<GLuint>(id.value);
        // Names not made by create_rgba, or already destroyed, are refused before GL sees them.
        if (!live_.count(name) || pixels == nullptr || x < 0 || y < 0 || w <= 0 || h <= 0) return false;
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, name);
        GLint tw = 0, th = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
        // The patch may touch the far edge but not cross it: in a texture 256 wide, x = 200 takes
        // w = 56 (256 <= 256) but not 57. A patch that does not fit is dropped whole and reported
        // as false.
        const bool fits = x + w <= tw && y + h <= th;
        if (fits) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return fits;
    }

    // Unknown ids are ignored, so destroying an id twice or passing an empty one does nothing.
    void destroy(TextureId id) override {
        auto it = live_.find(static_cast<GLuint>(id.value));
        if (it == live_.end()) return;
        GLuint name = *it;
        glDeleteTextures(1, &name);
        live_.erase(it);
    }

    // Needs the context that made the names to be current; the set is emptied so that a later
    // attach starts with no stale names.
    void destroy_all() {
        for (GLuint name : live_) glDeleteTextures(1, &name);
        live_.clear();
    }

private:
    // Names created and not yet deleted.
    std::set<GLuint> live_;
};

class OpenGlRenderer final : public Renderer {
public:
    ~OpenGlRenderer() override { detach(); }

    RendererKind kind() const override { return RendererKind::OpenGl; }

    Result<void> prepare() override {
        // Attributes persist in SDL between attempts, so earlier settings are cleared before these
        // are made.
        SDL_GL_ResetAttributes();
        if (SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3) != 0 ||
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3) != 0 ||
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE) != 0 ||
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) != 0) {
            return fail(sdl_error("OpenGL attributes"));
        }
        return {};
    }

    uint32_t window_flags() const override { return SDL_WINDOW_OPENGL; }

    Result<void> attach(SDL_Window* window) override {
        // Stored before anything can fail, because detach needs the window to make the context
        // current.
        window_ = window;
        context_ = SDL_GL_CreateContext(window);
        if (context_ == nullptr) return fail(sdl_error("OpenGL 3.3 context"));
        if (SDL_GL_MakeCurrent(window, context_) != 0) return fail(sdl_error("OpenGL context"));
        SDL_GL_SetSwapInterval(1);  // vsync where the driver offers it; without it frames only come on events
        if (!ImGui_ImplSDL2_InitForOpenGL(window, context_)) return fail("ImGui SDL backend");
        // Set just after its backend starts, so a failure further down still has detach shut this
        // one down.
        platform_ready_ = true;
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return fail("ImGui OpenGL backend: no OpenGL loader");
        renderer_ready_ = true;
        // The backend would otherwise build these in its first new frame; doing it here lets a
        // reported failure come back from attach.
        if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) return fail("ImGui OpenGL backend: shaders");
        return {};
    }

    void new_frame() override {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
    }

    void render(ImDrawData* draw_data) override {
        int w = 0, h = 0;
        // The drawable size is in pixels and can exceed the window size on high-DPI displays.
        SDL_GL_GetDrawableSize(window_, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(draw_data);
        SDL_GL_SwapWindow(window_);
    }

    TextureBackend& textures() override { return textures_; }

    // Order matters: the context is made current first, since the backend shutdown and texture
    // deletion are GL calls, and it is deleted last. Cleared flags and pointers make a second
    // call, such as the destructor's after an explicit detach, do nothing.
    void detach() override {
        if (context_ != nullptr) SDL_GL_MakeCurrent(window_, context_);
        if (renderer_ready_) ImGui_ImplOpenGL3_Shutdown();
        renderer_ready_ = false;
        if (context_ != nullptr) textures_.destroy_all();
        if (platform_ready_) ImGui_ImplSDL2_Shutdown();
        platform_ready_ = false;
        if (context_ != nullptr) {
            SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
        }
        context_ = nullptr;
        window_ = nullptr;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool platform_ready_ = false;
    bool renderer_ready_ = false;
    GlTextures textures_;
};

}  // namespace

std::unique_ptr<Renderer> make_opengl_renderer() { return std::make_unique<OpenGlRenderer>(); }

}  // namespace quorvel
