/*
 * Turns JSON text into releases and notes in two passes: a scan that checks syntax, depth and
 * repeated record keys, then a parse that builds the tree. The scan has to come first, because the
 * finished tree keeps one value per key and no longer shows a repetition. What the scan found
 * travels beside the tree and is matched to the records by their order in the document. The field
 * readers then check each value's type and copy it out, and the first failure ends the whole read.
 * A separate step selects and sorts the notes for display.
 */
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

// No record nests this deep; deeper input is refused before a tree of it is built.
constexpr size_t kMaxDepth = 128;

// A first pass without a tree: the syntax, the depth and the repeated record keys. (The
// reader's own callbacks cost a walk over the parent per object, so they are not used.)
class RecordScan final : public nlohmann::json_sax<json> {
public:
    // record_level is the number of containers open around a record: 0 when the record is the root
    // value, 1 when records sit directly in a root array.
    RecordScan(size_t record_level, const std::vector<const char*>& record_keys)
        : record_level_(record_level), record_keys_(record_keys) {}

    // Grows by one entry per record-level object, even when that object repeats nothing, so that
    // positions here match the objects' order in the document.
    std::vector<std::optional<std::string>> duplicates;
    bool too_deep = false;
    size_t error_byte = 0;

    // Scalars need no bookkeeping; returning true lets the scan go on, and false from any handler
    // stops it.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& key) override {
        // Keys of objects nested inside a record, or outside the record level, are not checked.
        if (stack_.empty() || !stack_.back().object || stack_.back().record == SIZE_MAX) return true;
        const bool named = std::find_if(record_keys_.begin(), record_keys_.end(),
                                        [&](const char* k) { return key == k; }) != record_keys_.end();
        // A repeated unknown key is no error: {"x": 1, "x": 2, "versi": "1.4.0"} passes the scan.
        if (!named) return true;
        Frame& frame = stack_.back();
        // insert reports false for a key already seen. The second condition keeps the first
        // repetition when several keys are repeated.
        if (!frame.keys.insert(key).second && !duplicates[frame.record]) duplicates[frame.record] = key;
        return true;
    }
    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception&) override {
        error_byte = byte;
        return false;
    }

private:
    struct Frame {
        bool object = false;
        size_t record = SIZE_MAX;  // index into duplicates, for record-level objects
        std::set<std::string, std::less<>> keys;  // the record's own keys seen so far
    };

    bool open(bool object) {
        // The stack holds the containers already open, so 128 levels pass and opening the 129th
        // stops the scan.
        if (stack_.size() >= kMaxDepth) {
            too_deep = true;
            return false;
        }
        Frame frame;
        frame.object = object;
        // The size is read before the push, so it counts only the enclosing containers. Arrays get
        // no entry, even when they stand for a record.
        if (object && stack_.size() == record_level_) {
            frame.record = duplicates.size();
            duplicates.emplace_back();
        }
        stack_.push_back(std::move(frame));
        return true;
    }
    bool close() {
        if (!stack_.empty()) stack_.pop_back();
        return true;
    }

    size_t record_level_;
    // A reference, not a copy: the caller's list must outlive the scan. The temporary lists passed
    // to parse_json do, as the scan ends within that call.
    const std::vector<const char*>& record_keys_;
    std::vector<Frame> stack_;
};

Result<ParsedJson> parse_json(std::string_view text, size_t record_level, const std::vector<const char*>& record_keys) {
    // The reader would skip a byte-order mark silently; the format allows only white space.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        return fail(tr("invalid JSON: a byte-order mark before the value", "JSON tidak valid: tanda urutan bita sebelum nilai"));

    RecordScan scan(record_level, record_keys);
    // The two flags refuse text after the value and refuse comments. The parse below uses the same
    // rules, so both passes accept the same input.
    if (!json::sax_parse(text.begin(), text.end(), &scan, json::input_format_t::json, true, false)) {
        // Tested first because a stop for depth does not go through parse_error and leaves
        // error_byte at 0.
        if (scan.too_deep)
            return fail(fmt::format(fmt::runtime(tr("invalid JSON: nested deeper than {}", "JSON tidak valid: bersarang lebih dari {}")),
                                    kMaxDepth));
        return fail(fmt::format(fmt::runtime(tr("invalid JSON at byte {}", "JSON tidak valid pada bita {}")), scan.error_byte));
    }
    ParsedJson parsed;
    parsed.duplicates = std::move(scan.duplicates);
    try {
        // A number too large for a double, such as 1e999, already failed the scan through
        // parse_error. Here it would throw out_of_range, which the catch below does not handle.
        parsed.value = json::parse(text.begin(), text.end(), nullptr, true, false);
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

// An empty array is accepted and gives no lines; a single element that is not a string refuses the
// whole field.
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
    // The pointers lead into the caller's tree and are valid only while it lives. A null one marks
    // an optional key that the object lacks.
    std::vector<const json*> values(keys.size(), nullptr);
    if (value.is_object()) {
        if (duplicate) return std::unexpected(duplicate_key(*duplicate));
        for (size_t i = 0; i < keys.size(); ++i) {
            if (auto it = value.find(keys[i]); it != value.end()) values[i] = &*it;
        }
        // The required keys must come first in keys, since only the first `required` slots are
        // checked. With 1 of {"versi", "url_pemasang"}, a missing address stays null.
        for (size_t i = 0; i < required; ++i) {
            if (values[i] == nullptr) return std::unexpected(missing_key(keys[i]));
        }
        return values;
    }
    if (value.is_array()) {
        // The array form cannot leave out an optional value: ["1.4.0"] is refused as a Release,
        // while ["1.4.0", null] has the right length.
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
    // No entry exists when the root is an array or a scalar, so front() is reached only for an
    // object.
    const std::optional<std::string> duplicate =
        parsed->duplicates.empty() ? std::nullopt : parsed->duplicates.front();
    auto values = record_values(parsed->value, {"versi", "url_pemasang"}, duplicate, "Release", 1);
    if (!values) return std::unexpected(values.error());
    Release release;
    auto version = string_field(*(*values)[0], "versi");
    if (!version) return std::unexpected(version.error());
    release.version = std::move(*version);
    // A missing address and an explicit null both leave installer_url unset; any other value that
    // is not a string is an error.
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
        // Advances for objects only, as the scan adds nothing for array entries. In [{...}, [...],
        // {...}] the third entry therefore uses duplicates[1].
        if (entry.is_object()) duplicate = parsed->duplicates[object_index++];
        auto notes = notes_from(entry, duplicate);
        // One bad entry fails the whole list; the entries already read are dropped.
        if (!notes) return std::unexpected(notes.error());
        list.push_back(std::move(*notes));
    }
    return list;
}

std::vector<Notes> filter_release_notes(std::vector<Notes> notes, std::string_view running, std::string_view latest) {
    std::vector<Notes> kept;
    for (Notes& n : notes) {
        // With 1.2.0 running and 1.4.0 latest, notes for 1.3.0 and 1.4.0 stay, while those for
        // 1.2.0 and 1.5.0 go. Both comparisons run before the entry is moved.
        if (compare_versions(n.version, running) && !compare_versions(n.version, latest)) kept.push_back(std::move(n));
    }
    // The sort needs compare_versions to be false for equal versions; a comparison that held both
    // ways would break the ordering it relies on.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Notes& a, const Notes& b) { return compare_versions(a.version, b.version); });
    return kept;
}

}  // namespace quorvel
