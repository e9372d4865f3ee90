#pragma once
// SDL_Renderer (SDL chooses OpenGL, OpenGL ES or software), drawn by ImGui's SDL_Renderer backend.
#include <memory>

#include "gui/renderer.h"

namespace quorvel {

std::unique_ptr<Renderer> make_sdl_renderer();

}  // namespace quorvel
