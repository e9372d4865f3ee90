#pragma once
// OpenGL 3.3 core context through SDL, drawn by ImGui's OpenGL 3 backend.
#include <memory>

#include "gui/renderer.h"

namespace quorvel {

std::unique_ptr<Renderer> make_opengl_renderer();

}  // namespace quorvel
