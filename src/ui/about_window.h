#pragma once
// The about window: name, version, installation kind, maker, web site, file types and licence.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "core/error.h"
#include "gui/texture.h"
#include "platform/picture.h"

namespace quorvel {

class ShellContext;

// The maker's web site as the Website row shows and opens it, and the licence's short name.
inline constexpr std::string_view kWebsiteHost = "zelmor.id";
inline constexpr std::string_view kWebsiteUrl = "https://zelmor.id/";
inline constexpr std::string_view kLicenseName = "MIT";

// "installed" / "terpasang" or "portable" / "portabel".
std::string installation_kind_text(bool installed);
// "1.2.0 (installed)".
std::string about_version_text(const std::string& kind_text);
// The window's title, which is also its id.
std::string about_window_title();

void show_about_header(std::optional<TextureId> icon);
// Returns true when the web site's link was clicked.
bool show_about_facts(const std::string& kind_text);
// The window's contents; returns true when the web site's link was clicked.
bool show_about_window(std::optional<TextureId> icon, const std::string& kind_text);

using IconLoader = std::function<Result<RgbaImage>()>;

// Every frame while App.about_open: makes the icon texture once, shows the window, opens the
// web site on a click of its link and clears App.about_open when the window is closed.
// `installed` is the installed-or-portable answer of this frame.
void about_window_step(App& app, TextureBackend& textures, bool installed, const IconLoader& load_icon);
void about_window_step(App& app, ShellContext& context, bool installed);

}  // namespace quorvel
