#pragma once
// The window's title as every X client reads it.
#include <string_view>

struct SDL_Window;

namespace quorvel {

// Sets the title through SDL, then, on X11, writes WM_NAME again as UTF8_STRING: SDL gives it
// the locale's encoding as its type ("UTF-8" in a UTF-8 locale), which tools and window
// managers that read WM_NAME do not take. SDL's _NET_WM_NAME stays as it is.
void set_window_title(SDL_Window* window, std::string_view title);

}  // namespace quorvel
