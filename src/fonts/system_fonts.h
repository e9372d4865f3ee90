#pragma once
// The twelve common document families, read from the system's fonts and registered as
// "Family#v" variants (v = bold + 2 × italic), and the process-wide table of those that loaded.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/font_registry.h"

namespace quorvel {

struct SystemFontTable {
    std::string_view family;
    std::string_view regular;
    std::string_view bold;
    std::string_view italic;
    std::string_view bold_italic;  // an empty file name: the face does not exist

    std::string_view file(int variant) const;
};

extern const std::array<SystemFontTable, 12> system_font_table;

inline constexpr std::string_view kSymbolFontName = "Segoe UI Symbol";
inline constexpr std::string_view kSymbolFontFile = "seguisym.ttf";

// "Segoe UI#0"
std::string variant_name(std::string_view family, int variant);

struct LoadedFontFamily {
    std::array<FontFamily, 4> faces;  // by variant
    std::string_view name;            // points into system_font_table
    std::array<bool, 4> has_face{};   // the variant's own file loaded
};

// A font file that passed the FreeType check, and the face of it to use.
struct FontFile {
    std::vector<uint8_t> bytes;
    unsigned index = 0;
};

// Gives the checked file for a family's variant; `file_name` is its name in a fonts folder.
using FontLoader = std::function<std::optional<FontFile>(std::string_view family, int variant, std::string_view file_name)>;

// Reads folder/file_name whole and checks face 0 with FreeType. An empty name reads nothing.
std::optional<std::vector<uint8_t>> load_system_font(const std::filesystem::path& folder, std::string_view file_name);

// WINDIR/Fonts when WINDIR is set (to any value, also an empty one).
std::optional<std::filesystem::path> windows_fonts_folder();

FontLoader folder_font_loader(std::filesystem::path folder);
// fontconfig, accepting a match only in the family asked for or its metric-compatible stand-in,
// in the weight and slant asked for; its generic fallback is no match.
FontLoader fontconfig_font_loader();
// The fonts folder when WINDIR is set, fontconfig otherwise.
FontLoader system_font_loader();

// Gives a face of an interface family by variant; fontconfig finds it by family, weight and slant.
using UiFaceLoader = std::function<std::optional<FontFile>(std::string_view family, int variant)>;
UiFaceLoader fontconfig_ui_face_loader();

// The window's own texts without Segoe UI: a humanist sans with all four faces, registered as
// "Noto Sans#v" beside the document families (never in the loaded table, so documents ignore it).
inline constexpr std::string_view kUiStandInFamily = "Noto Sans";

// The family that stands in for a Windows family on this system, if any ("Calibri" -> "Carlito").
std::optional<std::string_view> metric_stand_in(std::string_view family);

// Registers the symbol fallback and every table family whose regular face loads; gives the
// loaded families in table order. Segoe UI, or else the stand-in from `ui_stand_in`, leads the
// default proportional family that the window's texts use. The registry's default families must
// be filled first.
std::vector<LoadedFontFamily> register_system_fonts(FontRegistry& registry, const FontLoader& loader,
                                                    const UiFaceLoader& ui_stand_in = {});

// The window's own family in a variant: Segoe UI's when it is loaded, else the stand-in's when
// it was registered; none otherwise.
std::optional<FontFamily> ui_face_family(std::span<const LoadedFontFamily> loaded, int variant,
                                         const FontRegistry& registry = FontRegistry::global());

// Start-up step: default fonts, then the system families into the global registry, then the
// process-wide table (set once; a second call keeps the first table).
void load_system_fonts();
// load_system_fonts on a thread of its own, started once per process, while the window comes up.
void start_loading_system_fonts();
// Starts it when no one has, then waits until the fonts are in the registry; a fault there comes
// out here.
void wait_for_system_fonts();

// Sets the process-wide table unless it is already set; true when this call set it.
bool set_loaded_font_families(std::vector<LoadedFontFamily> families);
// Empty until set.
std::span<const LoadedFontFamily> loaded_font_families();

}  // namespace quorvel
