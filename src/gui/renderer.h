#pragma once
// One way of drawing ImGui into the shell's window. The shell makes the window with the
// renderer's flags, attaches the renderer, and detaches it before the window goes; detach (and
// the destructor) must undo everything attach did, also after a failed attach, so that another
// attempt in the same process starts clean.
#include <cstdint>
#include <memory>
#include <string_view>

#include <SDL.h>

#include "core/error.h"
#include "gui/texture.h"

struct ImDrawData;

namespace quorvel {

enum class RendererKind : uint8_t { OpenGl, SecondGpu };

// The QUORVEL_RENDERER word that asks for this renderer alone.
std::string_view renderer_selector(RendererKind kind);
// The selector with an initial capital.
std::string_view renderer_display_name(RendererKind kind);

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual RendererKind kind() const = 0;
    // Called after SDL_Init and before the window exists.
    virtual Result<void> prepare() = 0;
    virtual uint32_t window_flags() const = 0;
    // Sets up the drawing context and ImGui's platform and renderer backends for the current ImGui context.
    virtual Result<void> attach(SDL_Window* window) = 0;
    virtual void new_frame() = 0;
    virtual void render(ImDrawData* draw_data) = 0;
    virtual TextureBackend& textures() = 0;
    virtual void detach() = 0;
};

std::unique_ptr<Renderer> make_renderer(RendererKind kind);

}  // namespace quorvel
