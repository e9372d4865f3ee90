#include "updater/release_records.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "core/language.h"
#include "updater/version_compare.h"

namespace quorvel {
namespace {

using nlohmann::json;

// Parses one value, noting the first repeated key of every object at the record level.
struct ParsedJson {
    json value;
    // Record-level objects in document order, each with its first repeated key, if any.
    std::vector<std::optional<std::string>> duplicates;
};

Result<ParsedJson> parse_json(std::string_view text, size_t record_level, const std::vector<const char*>& record_keys) {
    // The reader would skip a byte-order mark silently; the format allows only white space.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        return fail(tr("invalid JSON: a byte-order mark before the value", "JSON tidak valid: tanda urutan bita sebelum nilai"));

    struct Frame {
        bool object = false;
        size_t record = SIZE_MAX;  // index into duplicates, for record-level objects
        std::set<std::string, std::less<>> keys;
    };
    std::vector<Frame> stack;
    ParsedJson parsed;
    auto callback = [&](int, json::parse_event_t event, json& value) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start: {
                Frame frame;
                frame.object = event == json::parse_event_t::object_start;
                if (frame.object && stack.size() == record_level) {
                    frame.record = parsed.duplicates.size();
                    parsed.duplicates.emplace_back();
                }
                stack.push_back(std::move(frame));
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!stack.empty()) stack.pop_back();
                break;
            case json::parse_event_t::key:
                if (!stack.empty() && stack.back().object && value.is_string()) {
                    Frame& frame = stack.back();
                    const std::string& key = value.get_ref<const std::string&>();
                    const bool named = std::find_if(record_keys.begin(), record_keys.end(),
                                                    [&](const char* k) { return key == k; }) != record_keys.end();
                    if (!frame.keys.insert(key).second && named && frame.record != SIZE_MAX &&
                        !parsed.duplicates[frame.record])
                        parsed.duplicates[frame.record] = key;
                }
                break;
            case json::parse_event_t::value:
                break;
        }
        return true;
    };
    try {
        parsed.value = json::parse(text.begin(), text.end(), callback, true, false);
    } catch (const json::parse_error& e) {
        return fail(fmt::format(fmt::runtime(tr("invalid JSON at byte {}", "JSON tidak valid pada bita {}")), e.byte));
    }
    return parsed;
}

Error duplicate_key(const std::string& key) {
    return Error(fmt::format(fmt::runtime(tr("duplicate key \"{}\"", "kunci \"{}\" ganda")), key));
}
Error missing_key(const char* key) {
    return Error(fmt::format(fmt::runtime(tr("missing key \"{}\"", "kunci \"{}\" tidak ada")), key));
}
Error wrong_record(const char* record) {
    return Error(fmt::format(fmt::runtime(tr("expected {}", "seharusnya {}")), record));
}
Error wrong_field(const char* key, const char* expected) {
    return Error(fmt::format(fmt::runtime(tr("\"{}\" must be {}", "\"{}\" harus {}")), key, expected));
}

Result<std::string> string_field(const json& value, const char* key) {
    if (!value.is_string()) return std::unexpected(wrong_field(key, tr("a string", "string")));
    return value.get<std::string>();
}

Result<std::vector<std::string>> lines_field(const json& value, const char* key) {
    const char* expected = tr("an array of strings", "array string");
    if (!value.is_array()) return std::unexpected(wrong_field(key, expected));
    std::vector<std::string> lines;
    for (const json& line : value) {
        if (!line.is_string()) return std::unexpected(wrong_field(key, expected));
        lines.push_back(line.get<std::string>());
    }
    return lines;
}

// The record's values by key (objects) or by position (arrays of exactly that many values).
Result<std::vector<const json*>> record_values(const json& value, const std::vector<const char*>& keys,
                                               const std::optional<std::string>& duplicate, const char* record,
                                               size_t required) {
    std::vector<const json*> values(keys.size(), nullptr);
    if (value.is_object()) {
        if (duplicate) return std::unexpected(duplicate_key(*duplicate));
        for (size_t i = 0; i < keys.size(); ++i) {
            if (auto it = value.find(keys[i]); it != value.end()) values[i] = &*it;
        }
        for (size_t i = 0; i < required; ++i) {
            if (values[i] == nullptr) return std::unexpected(missing_key(keys[i]));
        }
        return values;
    }
    if (value.is_array()) {
        if (value.size() != keys.size())
            return std::unexpected(Error(fmt::format(
                fmt::runtime(tr("expected {} with {} values", "seharusnya {} dengan {} nilai")), record, keys.size())));
        for (size_t i = 0; i < keys.size(); ++i) values[i] = &value[i];
        return values;
    }
    return std::unexpected(wrong_record(record));
}

Result<Notes> notes_from(const json& value, const std::optional<std::string>& duplicate) {
    auto values = record_values(value, {"versi", "en", "id"}, duplicate, "Notes", 3);
    if (!values) return std::unexpected(values.error());
    Notes notes;
    auto version = string_field(*(*values)[0], "versi");
    if (!version) return std::unexpected(version.error());
    auto en = lines_field(*(*values)[1], "en");
    if (!en) return std::unexpected(en.error());
    auto id = lines_field(*(*values)[2], "id");
    if (!id) return std::unexpected(id.error());
    return Notes{std::move(*version), std::move(*en), std::move(*id)};
}

}  // namespace

Result<Release> parse_release(std::string_view text) {
    auto parsed = parse_json(text, 0, {"versi", "url_pemasang"});
    if (!parsed) return std::unexpected(parsed.error());
    const std::optional<std::string> duplicate =
        parsed->duplicates.empty() ? std::nullopt : parsed->duplicates.front();
    auto values = record_values(parsed->value, {"versi", "url_pemasang"}, duplicate, "Release", 1);
    if (!values) return std::unexpected(values.error());
    Release release;
    auto version = string_field(*(*values)[0], "versi");
    if (!version) return std::unexpected(version.error());
    release.version = std::move(*version);
    if (const json* url = (*values)[1]; url != nullptr && !url->is_null()) {
        auto text_url = string_field(*url, "url_pemasang");
        if (!text_url) return std::unexpected(text_url.error());
        release.installer_url = std::move(*text_url);
    }
    return release;
}

Result<std::vector<Notes>> parse_notes_list(std::string_view text) {
    auto parsed = parse_json(text, 1, {"versi", "en", "id"});
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->value.is_array())
        return fail(fmt::format(fmt::runtime(tr("expected a list of {}", "seharusnya daftar {}")), "Notes"));
    std::vector<Notes> list;
    size_t object_index = 0;
    for (const json& entry : parsed->value) {
        std::optional<std::string> duplicate;
        if (entry.is_object()) duplicate = parsed->duplicates[object_index++];
        auto notes = notes_from(entry, duplicate);
        if (!notes) return std::unexpected(notes.error());
        list.push_back(std::move(*notes));
    }
    return list;
}

std::vector<Notes> filter_release_notes(std::vector<Notes> notes, std::string_view running, std::string_view latest) {
    std::vector<Notes> kept;
    for (Notes& n : notes) {
        if (compare_versions(n.version, running) && !compare_versions(n.version, latest)) kept.push_back(std::move(n));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Notes& a, const Notes& b) { return compare_versions(a.version, b.version); });
    return kept;
}

}  // namespace quorvel
