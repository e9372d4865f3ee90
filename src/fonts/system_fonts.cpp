/*
 * Loads the font files for a fixed table of families, registers them under variant names and
 * publishes the list of families that loaded. A loader, chosen by whether WINDIR is set, turns a
 * family and variant into checked font bytes; register_system_fonts feeds those to the registry
 * and builds a fallback list for each variant. The default fonts have to be in the registry first,
 * because their names are copied into those lists. Loading can run on a background thread behind a
 * shared future, and readers see an empty table until the finished one is published.
 */
#include "fonts/system_fonts.h"

#include "core/files.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>

#include "core/ascii.h"
#include "gui/font_files.h"

namespace quorvel {

// Row order is kept in the loaded list, so the first row that loads is also the family a document
// name gets when nothing else matches. Tahoma's two empty names give no face, and set_variants
// lets its upright faces serve instead.
const std::array<SystemFontTable, 12> system_font_table{{
    {"Calibri", "calibri.ttf", "calibrib.ttf", "calibrii.ttf", "calibriz.ttf"},
    {"Cambria", "cambria.ttc", "cambriab.ttf", "cambriai.ttf", "cambriaz.ttf"},
    {"Arial", "arial.ttf", "arialbd.ttf", "ariali.ttf", "arialbi.ttf"},
    {"Times New Roman", "times.ttf", "timesbd.ttf", "timesi.ttf", "timesbi.ttf"},
    {"Georgia", "georgia.ttf", "georgiab.ttf", "georgiai.ttf", "georgiaz.ttf"},
    {"Verdana", "verdana.ttf", "verdanab.ttf", "verdanai.ttf", "verdanaz.ttf"},
    {"Tahoma", "tahoma.ttf", "tahomabd.ttf", "", ""},
    {"Trebuchet MS", "trebuc.ttf", "trebucbd.ttf", "trebucit.ttf", "trebucbi.ttf"},
    {"Segoe UI", "segoeui.ttf", "segoeuib.ttf", "segoeuii.ttf", "segoeuiz.ttf"},
    {"Comic Sans MS", "comic.ttf", "comicbd.ttf", "comici.ttf", "comicz.ttf"},
    {"Courier New", "cour.ttf", "courbd.ttf", "couri.ttf", "courbi.ttf"},
    {"Consolas", "consola.ttf", "consolab.ttf", "consolai.ttf", "consolaz.ttf"},
}};

// Any number outside 0 to 2 gives the bold italic file, so callers keep to 0 to 3.
std::string_view SystemFontTable::file(int variant) const {
    switch (variant) {
        case 0: return regular;
        case 1: return bold;
        case 2: return italic;
        default: return bold_italic;
    }
}

// The variant becomes a single character, so it must stay within 0 to 9: 3 gives '3', while 10
// would give ':'.
std::string variant_name(std::string_view family, int variant) {
    std::string out(family);
    out += '#';
    out += static_cast<char>('0' + variant);
    return out;
}


std::optional<std::vector<uint8_t>> load_system_font(const std::filesystem::path& folder, std::string_view file_name) {
    if (file_name.empty()) return std::nullopt;
    auto bytes = read_file_as_bytes(folder / std::filesystem::path(std::string(file_name)));
    if (!bytes || !is_drawable_font(*bytes, 0)) return std::nullopt;
    return bytes;
}

std::optional<std::filesystem::path> windows_fonts_folder() {
    const char* windir = std::getenv("WINDIR");
    if (!windir) return std::nullopt;
    return std::filesystem::path(std::string(windir) + "/Fonts");
}

FontLoader folder_font_loader(std::filesystem::path folder) {
    // The closure owns its copy of the folder, as the loader outlives this call. Family and
    // variant are ignored: the file name alone picks the face, and a collection such as
    // cambria.ttc gives its face 0.
    return [folder = std::move(folder)](std::string_view, int, std::string_view file_name) -> std::optional<FontFile> {
        auto bytes = load_system_font(folder, file_name);
        if (!bytes) return std::nullopt;
        return FontFile{std::move(*bytes), 0};
    };
}

std::optional<std::string_view> metric_stand_in(std::string_view family) {
    static constexpr std::pair<std::string_view, std::string_view> kStandIns[] = {
        {"Calibri", "Carlito"},
        {"Cambria", "Caladea"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& [from, to] : kStandIns)
        if (from == family) return to;
    return std::nullopt;
}

namespace {

// fontconfig's answer for the family, taken only when it is that family in the weight and slant asked for.
std::optional<FontFile> fontconfig_face(std::string_view family, bool bold, bool italic) {
    auto m = match_font_file(family, bold, italic);
    if (!m || !match_has_family(*m, family)) return std::nullopt;
    // A weight that is neither regular nor bold has both flags false and is refused for either
    // request, so it cannot pass for one of them.
    if (bold ? !m->bold : !m->regular_weight) return std::nullopt;
    if (m->italic != italic) return std::nullopt;
    auto bytes = read_file_as_bytes(m->path);
    const auto index = static_cast<unsigned>(m->index);
    if (!bytes || !is_drawable_font(*bytes, index)) return std::nullopt;
    return FontFile{std::move(*bytes), index};
}

}  // namespace

FontLoader fontconfig_font_loader() {
    return [](std::string_view family, int variant, std::string_view file_name) -> std::optional<FontFile> {
        if (file_name.empty()) return std::nullopt;  // the face does not exist in this family
        const bool bold = variant & 1, italic = variant & 2;
        if (auto f = fontconfig_face(family, bold, italic)) return f;
        if (auto stand_in = metric_stand_in(family)) return fontconfig_face(*stand_in, bold, italic);
        return std::nullopt;
    };
}

UiFaceLoader fontconfig_ui_face_loader() {
    return [](std::string_view family, int variant) { return fontconfig_face(family, variant & 1, variant & 2); };
}

FontLoader system_font_loader() {
    if (auto folder = windows_fonts_folder()) return folder_font_loader(*folder);
    return fontconfig_font_loader();
}

std::vector<LoadedFontFamily> register_system_fonts(FontRegistry& registry, const FontLoader& loader,
                                                    const UiFaceLoader& ui_stand_in) {
    auto add = [&](const std::string& name, std::optional<FontFile> file) -> bool {
        if (!file) return false;
        auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(file->bytes));
        return registry.add_font_data(name, std::move(bytes), file->index).has_value();
    };
    // Registers the four variant families of a loaded face set, each with the fallback list.
    auto set_variants = [&](std::string_view family, const std::array<bool, 4>& has,
                            const std::vector<std::string>& fallback) {
        std::array<FontFamily, 4> faces;
        for (int v = 0; v < 4; ++v) {
            // A missing face borrows a loaded one: bold italic takes bold if it can, the rest take
            // regular. With has = {1,1,0,0}, variants 0 to 3 use faces 0, 1, 0, 1. This relies on
            // the regular face being there, which both callers check first.
            const int chosen = has[v] ? v : (v == 3 && has[1]) ? 1 : 0;
            std::vector<std::string> names{variant_name(family, chosen)};
            names.insert(names.end(), fallback.begin(), fallback.end());
            faces[v] = registry.set_family(variant_name(family, v), std::move(names));
        }
        return faces;
    };

    // The defaults as they were before an earlier run put an interface face in front of them.
    const std::string segoe_face = variant_name("Segoe UI", 0);
    const std::string stand_in_face = variant_name(kUiStandInFamily, 0);
    std::vector<std::string> defaults;
    for (auto& n : registry.family_font_names(FontFamily::proportional()))
        if (n != segoe_face && n != stand_in_face) defaults.push_back(std::move(n));

    // Built from the defaults before the interface face is put in front of them further down, so
    // document families do not fall back to that face.
    std::vector<std::string> fallback;
    const std::string symbol(kSymbolFontName);
    if (add(symbol, loader(kSymbolFontName, 0, kSymbolFontFile))) fallback.push_back(symbol);
    fallback.insert(fallback.end(), defaults.begin(), defaults.end());

    std::vector<LoadedFontFamily> loaded;
    for (const SystemFontTable& row : system_font_table) {
        std::array<bool, 4> has{};
        for (int v = 0; v < 4; ++v) has[v] = add(variant_name(row.family, v), loader(row.family, v, row.file(v)));
        // No family is made without its regular face, since set_variants uses that one as the last
        // resort.
        if (!has[0]) continue;
        LoadedFontFamily fam;
        fam.name = row.family;
        fam.has_face = has;
        fam.faces = set_variants(row.family, has, fallback);
        loaded.push_back(fam);
    }

    // The window's own texts use Segoe UI, else the stand-in, falling back to the defaults.
    const bool has_segoe =
        std::any_of(loaded.begin(), loaded.end(), [](const LoadedFontFamily& f) { return f.name == "Segoe UI"; });
    std::optional<std::string> ui_face;
    if (has_segoe) {
        ui_face = segoe_face;
    } else if (ui_stand_in) {
        std::array<bool, 4> has{};
        for (int v = 0; v < 4; ++v) has[v] = add(variant_name(kUiStandInFamily, v), ui_stand_in(kUiStandInFamily, v));
        if (has[0]) {
            set_variants(kUiStandInFamily, has, fallback);
            ui_face = stand_in_face;
        }
    }
    if (ui_face) {
        // Starting from the filtered defaults keeps this repeatable: a second run gives one
        // interface face followed by the defaults, not two.
        std::vector<std::string> names{*ui_face};
        names.insert(names.end(), defaults.begin(), defaults.end());
        registry.set_family_fonts(FontFamily::proportional(), std::move(names));
    }
    return loaded;
}

std::optional<FontFamily> ui_face_family(std::span<const LoadedFontFamily> loaded, int variant,
                                         const FontRegistry& registry) {
    const bool has_segoe = std::any_of(loaded.begin(), loaded.end(),
                                       [](const LoadedFontFamily& f) { return ascii_iequal(f.name, "Segoe UI"); });
    return registry.find_family(variant_name(has_segoe ? "Segoe UI" : kUiStandInFamily, variant));
}

namespace {

struct Table {
    std::once_flag once;
    std::vector<LoadedFontFamily> families;
    std::atomic<bool> set{false};
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

bool set_loaded_font_families(std::vector<LoadedFontFamily> families) {
    bool did = false;
    Table& t = table();
    // Callers that come at the same time wait here until the first is done; a later caller's
    // families are dropped and did stays false.
    std::call_once(t.once, [&] {
        t.families = std::move(families);
        // The release store comes after the move and pairs with the acquire load in
        // loaded_font_families, so a reader that sees true also sees the whole vector.
        t.set.store(true, std::memory_order_release);
        did = true;
    });
    return did;
}

std::span<const LoadedFontFamily> loaded_font_families() {
    const Table& t = table();
    if (!t.set.load(std::memory_order_acquire)) return {};
    return t.families;
}

void load_system_fonts() {
    FontRegistry& registry = FontRegistry::global();
    registry.add_default_fonts();
    set_loaded_font_families(register_system_fonts(registry, system_font_loader(), fontconfig_ui_face_loader()));
}

namespace {

std::shared_future<void>& system_fonts() {
    static std::once_flag once;
    static std::shared_future<void> loading;
    // The static copy keeps the future alive: the last owner of a std::async state waits for its
    // thread, so dropping it would block the caller at once. Being shared, it lets several callers
    // wait and hands each of them the same exception.
    std::call_once(once, [] { loading = std::async(std::launch::async, [] { load_system_fonts(); }).share(); });
    return loading;
}

}  // namespace

void start_loading_system_fonts() { (void)system_fonts(); }

void wait_for_system_fonts() { system_fonts().get(); }

}  // namespace quorvel
