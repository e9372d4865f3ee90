/*
 * Splits paths into name, stem and extension as plain bytes; only same_file may ask the disk.
 * Extension and stem build on path_file_name, so they agree on what the name is. The returned
 * views point into the caller's path and must not outlive it, while the display functions return
 * repaired copies meant for showing.
 */
#include "app/file_paths.h"

#include <filesystem>
#include <system_error>

#include "app/settings.h"
#include "core/utf8.h"

namespace quorvel {

namespace {

bool is_separator(char c) {
    if (c == '/') return true;
    // In the other path style a backslash is an ordinary character of a name.
    return kNativePathStyle == PathStyle::Windows && c == '\\';
}

// Index of the name's last full stop that is not its first character, or npos.
size_t extension_dot(std::string_view name) {
    const size_t dot = name.rfind('.');
    // ".profile" therefore has no extension and is its own stem, while "name." has an empty
    // extension rather than none.
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    return dot;
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    return code_points_to_utf8(utf8_to_code_points(bytes));
}

}  // namespace

std::optional<std::string_view> path_file_name(std::string_view path) {
    std::optional<std::string_view> last;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = i;
        while (j < path.size() && !is_separator(path[j])) ++j;
        const std::string_view part = path.substr(i, j - i);
        // "a/b/./" leaves "b", as empty and "." parts are passed over. ".." is kept as a part, so
        // "a/.." ends in none but "../a" gives "a".
        if (!part.empty() && part != ".") last = part;
        i = j + 1;
    }
    if (last && *last == "..") return std::nullopt;
    return last;
}

std::optional<std::string_view> path_extension(std::string_view path) {
    const auto name = path_file_name(path);
    if (!name) return std::nullopt;
    const size_t dot = extension_dot(*name);
    if (dot == std::string_view::npos) return std::nullopt;
    return name->substr(dot + 1);
}

std::optional<std::string> lower_extension(std::string_view path) {
    const auto ext = path_extension(path);
    if (!ext) return std::nullopt;
    return ascii_lower(*ext);
}

std::optional<std::string_view> path_stem(std::string_view path) {
    const auto name = path_file_name(path);
    if (!name) return std::nullopt;
    const size_t dot = extension_dot(*name);
    return dot == std::string_view::npos ? *name : name->substr(0, dot);
}

std::string display_file_name(std::string_view path) {
    const auto name = path_file_name(path);
    return lossy_utf8(name ? *name : path);
}

std::string display_path(std::string_view path) { return lossy_utf8(path); }

bool same_file(std::string_view a, std::string_view b) {
    if (paths_equal(a, b)) return true;
    std::error_code ec;
    // The error_code overload makes a missing or unreadable file count as different instead of
    // throwing.
    const bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec);
    return !ec && same;
}

}  // namespace quorvel
