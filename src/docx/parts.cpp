/*
 * Looks parts up in a PartMap, decodes them as text and works out part names from relationships. A
 * caller starts from a part's name, finds its relationships part with rels_part_name, reads that
 * through read_part_text and read_relationships, and turns each internal target into a map key
 * with resolve_part_target and the part_folder of the source. The functions share no state.
 */
#include "docx/parts.h"

#include "core/utf8.h"
#include "xml/attributes.h"
#include "xml/xml_reader.h"

namespace quorvel {

std::optional<std::string> read_part_text(const PartMap& parts, std::string_view name) {
    std::string mended;
    const std::optional<std::string_view> text = read_part_text_view(parts, name, mended);
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string_view> read_part_text_view(const PartMap& parts, std::string_view name, std::string& storage) {
    const auto it = parts.find(name);
    if (it == parts.end()) return std::nullopt;
    // An entry without bytes counts as present but empty, unlike an absent part, which gives no
    // value.
    if (!it->second) return std::string_view();
    const std::string& bytes = *it->second;
    if (is_valid_utf8(bytes)) return std::string_view(bytes);
    storage = code_points_to_utf8(utf8_to_code_points(bytes));
    return std::string_view(storage);
}

std::vector<Relationship> read_relationships(std::string_view text) {
    std::vector<Relationship> out;
    if (text.size() > 2) text = without_utf8_bom(text);
    XmlReader reader(text);
    for (;;) {
        const XmlEvent ev = xml_next(reader);
        if (ev.kind == XmlEvent::Eof || ev.kind == XmlEvent::Error) break;
        if (ev.kind != XmlEvent::Start || local_name(ev.name) != "Relationship") continue;
        auto id = xml_attr(ev.attributes, "Id");
        auto type = xml_attr(ev.attributes, "Type");
        auto target = xml_attr(ev.attributes, "Target");
        // An element lacking one of these three is skipped, whereas an absent TargetMode simply
        // means internal.
        if (!id || !type || !target) continue;
        const auto mode = xml_attr(ev.attributes, "TargetMode");
        out.push_back(Relationship{id->str(), type->str(), target->str(), mode && *mode == "External"});
    }
    return out;
}

std::string resolve_part_target(std::string_view folder, std::string_view target) {
    if (target.starts_with('/')) return std::string(target.substr(1));
    std::vector<std::string_view> segments;
    auto each_segment = [](std::string_view path, auto&& visit) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t slash = path.find('/', start);
            if (slash == std::string_view::npos) slash = path.size();
            // Empty segments are dropped, so a//b yields a and b. When no slash is left, start
            // moves past the end and the loop stops.
            if (slash > start) visit(path.substr(start, slash - start));
            start = slash + 1;
        }
    };
    each_segment(folder, [&](std::string_view s) { segments.push_back(s); });
    each_segment(target, [&](std::string_view s) {
        if (s == ".") return;
        if (s == "..") {
            // Climbing above the root is ignored: folder word with target ../../a.xml gives a.xml.
            if (!segments.empty()) segments.pop_back();
            return;
        }
        segments.push_back(s);
    });
    std::string out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i) out.push_back('/');
        out.append(segments[i]);
    }
    return out;
}

std::string rels_part_name(std::string_view part_name) {
    const size_t slash = part_name.rfind('/');
    // A part in the root has its relationships in the root's _rels folder: document.xml gives
    // _rels/document.xml.rels.
    if (slash == std::string_view::npos) return "_rels/" + std::string(part_name) + ".rels";
    return std::string(part_name.substr(0, slash)) + "/_rels/" + std::string(part_name.substr(slash + 1)) + ".rels";
}

std::string part_folder(std::string_view part_name) {
    const size_t slash = part_name.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part_name.substr(0, slash));
}

}  // namespace quorvel
