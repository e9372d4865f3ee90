#pragma once
// Small drawing helpers shared by the bars and windows. Texts are drawn as given, never as an
// ImGui format or label.
#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

namespace quorvel {

inline constexpr uint32_t kDarkText = 0x1F2328;
inline constexpr uint32_t kMutedText = 0x6A737D;
inline constexpr uint32_t kAccent = 0x1B6EC2;
inline constexpr uint32_t kStrongText = 0x000000;

// Text at exactly this size for as long as it lives: the nearest baked interface font, scaled.
class FontScope {
public:
    explicit FontScope(float size);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    ImFont* font_ = nullptr;
    float saved_scale_ = 1.0f;
};

void text_colored(uint32_t rgb, std::string_view text);
// Text at a font size, in a colour.
void text_sized(float size, uint32_t rgb, std::string_view text);
// The text as it is when it fits `max_width` in the current font, else its longest beginning
// that fits with "…" after it; empty when not even "…" fits.
std::string fit_text(std::string_view text, float max_width);
// A tooltip for the last item while it is hovered, also when it is disabled.
void hover_tooltip(std::string_view text);
// The keys a dialog answers, taken for it by the frame driver while it has the keyboard.
struct DialogKeys {
    bool escape = false;  // Cancel
    bool enter = false;   // the main button, in a dialog whose Enter is not a field's
    int tab = 0;          // Tab presses less Shift+Tab presses, in a dialog whose fields ImGui does not tab through
};

// Whether the widget that holds ImGui's keyboard (an active field) lies in the window whose name
// (or "###id") is given.
bool keyboard_in_window(const char* window_name);

// The frame around the last item that shows it has the keyboard's focus.
void draw_keyboard_focus();
// Link-coloured text that reacts to clicks; underlined while hovered.
bool link_text(const char* id, std::string_view text);

}  // namespace quorvel
