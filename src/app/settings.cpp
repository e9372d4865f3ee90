#include "app/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app/os_services.h"
#include "core/files.h"
#include "core/utf8.h"
#include "platform/folders.h"

namespace quorvel {

namespace fs = std::filesystem;

// None when the system names no data folder; the savers then do nothing and the loaders return
// their empty result.
std::optional<fs::path> settings_path() {
    auto folder = system_folders().app_data;
    if (!folder) return std::nullopt;
    return *folder / "Quorvel" / "settings.json";
}

std::optional<fs::path> recent_files_path() {
    auto folder = system_folders().app_data;
    if (!folder) return std::nullopt;
    return *folder / "Quorvel" / "terakhir.json";
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Both files are shallow. Writing a value back recurses once per level of nesting, so a file
// nested deeper than this counts as one that does not parse.
constexpr int kMaxJsonDepth = 64;

// Counts brackets only outside strings, so "[[[" inside a value costs nothing. Depth 64 passes and
// 65 fails. Mismatched brackets are left to the parser.
bool nesting_within_limit(std::string_view text) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Valid UTF-8 without a byte-order mark, nested no deeper than the limit, and JSON.
std::optional<nlohmann::json> parse_settings_json(std::string_view bytes) {
    if (!is_valid_utf8(bytes) || bytes.starts_with(kUtf8Bom) || !nesting_within_limit(bytes)) return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value, tested on the next
    // line.
    nlohmann::json value = nlohmann::json::parse(bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Writes beside the target and renames over it, so that a failed or interrupted write never
// leaves a half-written file in its place.
bool replace_file(const fs::path& path, std::string_view bytes) {
    // The throwing form: the other one is noexcept, and running out of memory inside it would
    // end the program.
    if (path.has_parent_path()) {
        try {
            fs::create_directories(path.parent_path());
        } catch (const fs::filesystem_error&) {
            // the open below reports it
        }
    }
    // A name of its own, so that another run writing the same file never shares it; those of
    // killed runs go once they are a day old.
    const std::string prefix = path.string() + ".tmp-";
    remove_stale_files(prefix);
    const auto created = create_unique_file(prefix, 0666);
    if (!created) return false;
    const int fd = created->fd;
    const std::string& temp = created->path;
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

// Valid JSON of another type, such as an array, is turned down as well, so callers may use keys
// directly.
std::optional<nlohmann::json> parse_json_object(std::string_view bytes) {
    std::optional<nlohmann::json> value = parse_settings_json(bytes);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::string format_json(const nlohmann::json& value) {
    // The replace handler puts U+FFFD in place of invalid UTF-8, where dump would otherwise throw.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads, changes one key and writes the whole object back, so settings this program does not know
// survive.
void merge_setting(const fs::path& file, const std::string& key, const std::string& value) {
    nlohmann::json object = nlohmann::json::object();
    if (std::optional<std::string> bytes = read_file_bytes(file)) {
        if (auto parsed = parse_json_object(*bytes)) {
            object = std::move(*parsed);
        } else {
            // Whatever the user had there is kept once before it is replaced.
            fs::path backup = file;
            backup += ".bak";
            replace_file(backup, *bytes);
        }
    }
    // Adds the key or overwrites it, whatever type the old value had.
    object[key] = value;
    replace_file(file, format_json(object));
}

void save_author(std::string_view author) {
    if (auto file = settings_path()) merge_setting(*file, "author", std::string(author));
}

void save_language(Language language) {
    if (auto file = settings_path()) merge_setting(*file, "language", language == Language::English ? "en" : "id");
}

std::optional<std::string> stored_author() {
    auto file = settings_path();
    if (!file) return std::nullopt;
    auto bytes = read_file_bytes(*file);
    if (!bytes) return std::nullopt;
    auto object = parse_json_object(*bytes);
    if (!object) return std::nullopt;
    auto it = object->find("author");
    // A value of another type counts as not set, because get<std::string>() would throw on it.
    if (it == object->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::vector<std::string> load_recent_files_from(const fs::path& file) {
    auto bytes = read_file_bytes(file);
    if (!bytes) return {};
    std::optional<nlohmann::json> value = parse_settings_json(*bytes);
    if (!value || !value->is_array()) return {};
    std::vector<std::string> paths;
    paths.reserve(value->size());
    for (const auto& entry : *value) {
        // One entry that is not a string drops the whole list, not just that entry.
        if (!entry.is_string()) return {};
        paths.push_back(entry.get<std::string>());
    }
    return paths;
}

void save_recent_files_to(const fs::path& file, const std::vector<std::string>& paths) {
    // The text format_json gives for an array of strings, made without a JSON array: freeing one
    // allocates, and a failure there (the memory ran out as a file was opened) would end the
    // program from inside a destructor.
    std::string text = paths.empty() ? "[]" : "[";
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!is_valid_utf8(paths[i])) return;
        text += i == 0 ? "\n  " : ",\n  ";
        text += format_json(nlohmann::json(paths[i]));
    }
    if (!paths.empty()) text += "\n]";
    replace_file(file, text);
}

std::vector<std::string> load_recent_files() {
    auto file = recent_files_path();
    return file ? load_recent_files_from(*file) : std::vector<std::string>{};
}

void save_recent_files(const std::vector<std::string>& paths) {
    if (auto file = recent_files_path()) save_recent_files_to(*file, paths);
}

// Removing first makes this a move to the front, so a path is listed once. path must not refer to
// an element of list, because the removal would shift or destroy it before the insert.
void add_recent_file(std::vector<std::string>& list, const std::string& path) {
    forget_recent_file(list, path);
    list.insert(list.begin(), path);
    // The newest entries are in front, so the cut drops the oldest.
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
    save_recent_files(list);
}

void forget_recent_file(std::vector<std::string>& list, std::string_view path) {
    // Changes only the list in memory, and removes every spelling that paths_equal treats as the
    // same path.
    std::erase_if(list, [&](const std::string& entry) { return paths_equal(entry, path); });
}

namespace {

// names are views into the compared text, so the parts must not outlive it. The default comparison
// requires all four fields to match.
struct PathParts {
    std::string prefix;  // "C:" with the letter upper-cased, Windows only
    bool root = false;
    bool leading_dot = false;
    std::vector<std::string_view> names;
    friend bool operator==(const PathParts&, const PathParts&) = default;
};

// In Windows style "c:\a\.\b" and "C:/a//b" both give prefix "C:", root, and the names a and b.
// The names themselves keep their case, so "A" and "a" differ.
PathParts split_path(std::string_view p, PathStyle style) {
    auto is_sep = [&](char c) { return c == '/' || (style == PathStyle::Windows && c == '\\'); };
    PathParts parts;
    if (style == PathStyle::Windows && p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        char letter = p[0] >= 'a' ? static_cast<char>(p[0] - 'a' + 'A') : p[0];
        parts.prefix = std::string{letter, ':'};
        p.remove_prefix(2);
    }
    if (!p.empty() && is_sep(p[0])) parts.root = true;
    // Keeps "./a" apart from "a", although the loop below drops the dot. ".hidden" does not count,
    // since its second character is no separator.
    parts.leading_dot = !parts.root && p.starts_with('.') && (p.size() == 1 || is_sep(p[1]));
    size_t i = 0;
    while (i < p.size()) {
        size_t j = i;
        while (j < p.size() && !is_sep(p[j])) ++j;
        std::string_view name = p.substr(i, j - i);
        // Doubled and trailing separators give empty names, skipped here. ".." stays as a name, so
        // "a/../b" does not equal "b".
        if (!name.empty() && name != ".") parts.names.push_back(name);
        i = j + 1;
    }
    return parts;
}

}  // namespace

// The disk is not consulted, so a link and its target are different paths here.
bool paths_equal(std::string_view a, std::string_view b, PathStyle style) {
    return split_path(a, style) == split_path(b, style);
}

}  // namespace quorvel
