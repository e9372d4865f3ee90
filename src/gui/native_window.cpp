#include "gui/native_window.h"

// SDL's public configuration leaves the X11 part of its window-manager record out; the build
// links the X11 video driver, so ask for it. Kept apart: Xlib's macros clash with other headers.
#define SDL_VIDEO_DRIVER_X11 1
#include <SDL.h>
#include <SDL_syswm.h>

namespace quorvel {

uint64_t x11_window_of(SDL_Window* window) {
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint64_t>(info.info.x11.window);
}

}  // namespace quorvel
