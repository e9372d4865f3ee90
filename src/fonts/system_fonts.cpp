#include "fonts/system_fonts.h"

#include "core/files.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "gui/font_files.h"

namespace quorvel {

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

std::string_view SystemFontTable::file(int variant) const {
    switch (variant) {
        case 0: return regular;
        case 1: return bold;
        case 2: return italic;
        default: return bold_italic;
    }
}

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

FontLoader fontconfig_font_loader() {
    return [](std::string_view family, int variant, std::string_view file_name) -> std::optional<FontFile> {
        if (file_name.empty()) return std::nullopt;  // the face does not exist in this family
        const bool bold = variant & 1, italic = variant & 2;
        auto try_family = [&](std::string_view name) -> std::optional<FontFile> {
            auto m = match_font_file(name, bold, italic);
            if (!m || !match_has_family(*m, name)) return std::nullopt;
            if (bold ? !m->bold : !m->regular_weight) return std::nullopt;
            if (m->italic != italic) return std::nullopt;
            auto bytes = read_file_as_bytes(m->path);
            const auto index = static_cast<unsigned>(m->index);
            if (!bytes || !is_drawable_font(*bytes, index)) return std::nullopt;
            return FontFile{std::move(*bytes), index};
        };
        if (auto f = try_family(family)) return f;
        if (auto stand_in = metric_stand_in(family)) return try_family(*stand_in);
        return std::nullopt;
    };
}

FontLoader system_font_loader() {
    if (auto folder = windows_fonts_folder()) return folder_font_loader(*folder);
    return fontconfig_font_loader();
}

std::vector<LoadedFontFamily> register_system_fonts(FontRegistry& registry, const FontLoader& loader) {
    auto add = [&](const std::string& name, std::optional<FontFile> file) -> bool {
        if (!file) return false;
        auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(file->bytes));
        return registry.add_font_data(name, std::move(bytes), file->index).has_value();
    };

    std::vector<std::string> fallback;
    const std::string symbol(kSymbolFontName);
    if (add(symbol, loader(kSymbolFontName, 0, kSymbolFontFile))) fallback.push_back(symbol);
    // The defaults as they were before a Segoe UI face was put in front of them by an earlier run.
    const std::string ui_face = variant_name("Segoe UI", 0);
    for (auto& n : registry.family_font_names(FontFamily::proportional()))
        if (n != ui_face) fallback.push_back(std::move(n));

    std::vector<LoadedFontFamily> loaded;
    for (const SystemFontTable& row : system_font_table) {
        std::array<bool, 4> has{};
        for (int v = 0; v < 4; ++v) has[v] = add(variant_name(row.family, v), loader(row.family, v, row.file(v)));
        if (!has[0]) continue;
        LoadedFontFamily fam;
        fam.name = row.family;
        fam.has_face = has;
        for (int v = 0; v < 4; ++v) {
            const int chosen = has[v] ? v : (v == 3 && has[1]) ? 1 : 0;
            std::vector<std::string> names{variant_name(row.family, chosen)};
            names.insert(names.end(), fallback.begin(), fallback.end());
            fam.faces[v] = registry.set_family(variant_name(row.family, v), std::move(names));
        }
        loaded.push_back(fam);
    }

    for (const LoadedFontFamily& fam : loaded) {
        if (fam.name == "Segoe UI") {
            // The window's own texts use Segoe UI, falling back to the defaults.
            auto names = registry.family_font_names(FontFamily::proportional());
            const std::string first = variant_name(fam.name, 0);
            if (names.empty() || names.front() != first) names.insert(names.begin(), first);
            registry.set_family_fonts(FontFamily::proportional(), std::move(names));
        }
    }
    return loaded;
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
    std::call_once(t.once, [&] {
        t.families = std::move(families);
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
    set_loaded_font_families(register_system_fonts(registry, system_font_loader()));
}

}  // namespace quorvel
