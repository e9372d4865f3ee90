/*
 * Turns a renderer kind into its selector word, display name or a new instance; in each case every
 * kind but OpenGl takes the SDL branch.
 */
#include "gui/renderer.h"

#include "gui/renderer_opengl.h"
#include "gui/renderer_sdl.h"

namespace quorvel {

std::string_view renderer_selector(RendererKind kind) {
    return kind == RendererKind::OpenGl ? "opengl" : "sdl";
}

std::string_view renderer_display_name(RendererKind kind) {
    return kind == RendererKind::OpenGl ? "Opengl" : "Sdl";
}

std::unique_ptr<Renderer> make_renderer(RendererKind kind) {
    return kind == RendererKind::OpenGl ? make_opengl_renderer() : make_sdl_renderer();
}

}  // namespace quorvel
