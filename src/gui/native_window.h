#pragma once
// The window system's own handle of an SDL window.
#include <cstdint>

struct SDL_Window;

namespace quorvel {

// The X11 window id; 0 when the window is not an X11 one.
uint64_t x11_window_of(SDL_Window* window);

}  // namespace quorvel
