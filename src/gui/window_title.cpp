/*
 * Passes one title to SDL and, on X11, also writes it straight into a property of the window.
 */
#include "gui/window_title.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "platform/c_string.h"

namespace quorvel {

void set_window_title(SDL_Window* window, std::string_view title) {
    if (window == nullptr) return;
    const std::string text = without_nul(title);
    SDL_SetWindowTitle(window, text.c_str());
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    // Format 8 makes the length a count of bytes, without a terminator.
    XChangeProperty(display, info.info.x11.window, XA_WM_NAME, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // Xlib buffers requests; this sends the change now.
    XFlush(display);
#endif
}

}  // namespace quorvel
