/*
 * Rewrites Strict namespace names and relationship types to their Transitional counterparts in
 * what an opened package keeps for saving. The work is plain text replacement: the common stem is
 * searched for, the text after it is looked up in a table, and a match is swapped while the rest
 * is copied. make_transitional applies this to the root attributes, the package relationships, the
 * kept relationship types and the kept XML parts, and also takes the conformance attribute off the
 * root.
 */
#include "docx/strict_package.h"

#include <array>
#include <memory>
#include <utility>

#include "xml/xml_text.h"

namespace quorvel {

namespace {

constexpr std::string_view kStrictStem = "http://purl.oclc.org/ooxml/";

// One replacement. The strict text is matched as a prefix of what follows the stem, so it needs
// the boundary check in transitional_names.
struct NameMapping {
    std::string_view strict;  // after kStrictStem
    std::string_view transitional;
};

// Longest first where one Strict name begins another.
constexpr std::array<NameMapping, 17> kNames{{
    {"officeDocument/relationships/extendedProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties"},
    {"officeDocument/relationships/customProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties"},
    {"officeDocument/relationships", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"officeDocument/extendedProperties", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
    {"officeDocument/customProperties", "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"},
    {"officeDocument/docPropsVTypes", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"},
    {"officeDocument/sharedTypes", "http://schemas.openxmlformats.org/officeDocument/2006/sharedTypes"},
    {"officeDocument/customXml", "http://schemas.openxmlformats.org/officeDocument/2006/customXml"},
    {"officeDocument/bibliography", "http://schemas.openxmlformats.org/officeDocument/2006/bibliography"},
    {"officeDocument/math", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"wordprocessingml/main", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"drawingml/wordprocessingDrawing", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"drawingml/main", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"drawingml/picture", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"drawingml/chartDrawing", "http://schemas.openxmlformats.org/drawingml/2006/chartDrawing"},
    {"drawingml/chart", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
    {"drawingml/diagram", "http://schemas.openxmlformats.org/drawingml/2006/diagram"},
}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Removes the root's w:conformance attribute, whatever its prefix and quotes. One pass over the
// attributes in order: a hostile root's values full of the word cost no more than any others.
std::string without_conformance(std::string text) {
    size_t pos = 0;
    while (pos < text.size()) {
        // Remembers where the whitespace before the name began, so that the erase below can tell
        // whether there was any.
        const size_t space = pos;
        while (pos < text.size() && is_space(text[pos])) ++pos;
        const size_t name_start = pos;
        while (pos < text.size() && !is_space(text[pos]) && text[pos] != '=') ++pos;
        const size_t name_end = pos;
        while (pos < text.size() && is_space(text[pos])) ++pos;
        // Text that does not read as name="value" ends the scan and is returned unchanged;
        // trailing whitespace ends it here too.
        if (pos >= text.size() || text[pos] != '=') return text;
        ++pos;
        while (pos < text.size() && is_space(text[pos])) ++pos;
        if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) return text;
        // The value runs to the next quote of the kind that opened it, so the other kind may occur
        // inside. Jumping past it keeps a value that contains the word from being taken for a
        // name.
        const size_t close = text.find(text[pos], pos + 1);
        if (close == std::string::npos) return text;
        if (local_name(std::string_view(text).substr(name_start, name_end - name_start)) == "conformance") {
            // Taking one space along leaves the neighbours separated by a single one: a="1"
            // w:conformance="strict" b="2" becomes a="1" b="2". At the very start of the text
            // there is no space to take.
            const size_t from = name_start > space ? name_start - 1 : name_start;  // with the space before it
            text.erase(from, close + 1 - from);
            return text;
        }
        pos = close + 1;
    }
    return text;
}

// Goes by the name's ending alone, compared exactly; parts with other endings, such as images, are
// never rewritten.
bool is_xml_part(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

}  // namespace

bool is_strict_root(std::string_view root_attributes) {
    return root_attributes.find("http://purl.oclc.org/ooxml/wordprocessingml/main") != std::string_view::npos;
}

// "done" marks the end of the input already dealt with: what lies before it is in out, either
// copied or replaced, and the next search starts there.
std::string transitional_names(std::string_view text) {
    std::string out;
    size_t done = 0;
    for (size_t at = text.find(kStrictStem); at != std::string_view::npos; at = text.find(kStrictStem, done)) {
        const std::string_view rest = text.substr(at + kStrictStem.size());
        const NameMapping* found = nullptr;
        for (const NameMapping& m : kNames) {
            if (!rest.starts_with(m.strict)) continue;
            // A whole name, or one followed by a further segment of a relationship type.
            const char next = rest.size() > m.strict.size() ? rest[m.strict.size()] : '"';
            // A letter or digit means the match stopped inside a longer name: "drawingml/chart"
            // must not match "drawingml/charts". A '/' is accepted, so
            // "officeDocument/relationships/image" has its front part replaced and keeps "/image".
            // The end of the text counts as a boundary as well.
            const bool alnum = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9');
            if (alnum) continue;
            found = &m;
            break;
        }
        // For an unlisted name the stem is copied as it stands and stepped over; otherwise the
        // next search would find the same place again.
        if (!found) {
            out.append(text.substr(done, at + kStrictStem.size() - done));
            done = at + kStrictStem.size();
            continue;
        }
        out.append(text.substr(done, at - done));
        out.append(found->transitional);
        done = at + kStrictStem.size() + found->strict.size();
    }
    // Each hit moves "done" past at least the stem, so zero means the stem never occurred and the
    // text can be returned whole.
    if (done == 0) return std::string(text);
    out.append(text.substr(done));
    return out;
}

// Changes the extras in place. Relationship ids and targets stay as they are, since parts keep
// their names and only the type is a namespace name.
void make_transitional(PackageExtras& extras) {
    extras.root_attributes = without_conformance(transitional_names(extras.root_attributes));
    if (extras.package_relationships) extras.package_relationships = transitional_names(*extras.package_relationships);
    for (Relationship& rel : extras.kept_relationships) rel.type = transitional_names(rel.type);
    for (auto& [name, bytes] : extras.kept_parts) {
        // Searching first spares parts without the stem a copy, and they go on sharing their
        // bytes.
        if (!bytes || !is_xml_part(name) || bytes->find(kStrictStem) == std::string::npos) continue;
        // The bytes are const and may have other holders, so the entry is pointed at a new string
        // and the old one is left untouched.
        bytes = std::make_shared<const std::string>(transitional_names(*bytes));
    }
}

}  // namespace quorvel
