#pragma once
// A package's parts in memory and the relationships through which they find one another.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

struct PartNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Part name (no leading '/', compared exactly) -> the entry's whole bytes, shared with the
// kept parts so that keeping a part costs no copy.
using PartMap = std::unordered_map<std::string, std::shared_ptr<const std::string>, PartNameHash, std::equal_to<>>;

struct Relationship {
    std::string id;
    std::string type;    // full URI; readers look at its last '/' segment
    std::string target;  // as written, entities decoded
    bool external = false;
    friend bool operator==(const Relationship&, const Relationship&) = default;
};

// What a part's reader needs to find the parts it refers to.
struct PartContext {
    std::vector<Relationship> relationships;  // of the part being read, in document order
    std::string folder;                       // part_folder of that part
    const PartMap* parts = nullptr;
};

// The part's bytes as UTF-8, each invalid sequence replaced by U+FFFD; a byte-order mark stays.
std::optional<std::string> read_part_text(const PartMap& parts, std::string_view name);
// The same text without a copy when the part is valid UTF-8: a view of the part itself, else of
// storage, which then holds the mended text. Valid while parts and storage live.
std::optional<std::string_view> read_part_text_view(const PartMap& parts, std::string_view name, std::string& storage);

// The Relationship elements of a relationships part; stops quietly at an XML error.
std::vector<Relationship> read_relationships(std::string_view text);

// A relationship target against the folder of its source part.
std::string resolve_part_target(std::string_view folder, std::string_view target);

// "word/document.xml" -> "word/_rels/document.xml.rels".
std::string rels_part_name(std::string_view part_name);

// Everything before the last '/', or empty.
std::string part_folder(std::string_view part_name);

// The text without a leading UTF-8 byte-order mark.
inline std::string_view without_utf8_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

}  // namespace quorvel
