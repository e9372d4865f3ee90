/*
 * Unpacks the archive into a map of parts, finds the main part through the package relationships,
 * and reads the supporting parts before the body, because the body reader takes their results as
 * its context. Headers and footers are read after the body, whose references, page setup and
 * distances they use. Everything the model does not hold is then gathered in a PackageExtras, and
 * a part is kept there only if its name is not in the handled set. Supporting parts that are
 * missing or unreadable count as empty text, so only the archive, the main part's text or its body
 * can make opening fail.
 */
#include "docx/open_docx.h"

#include <algorithm>
#include <unordered_map>

#include "core/language.h"
#include "docx/body_reader.h"
#include "docx/header_footer_reader.h"
#include "docx/kept_styles.h"
#include "docx/strict_package.h"
#include "docx/styles.h"
#include "docx/write_styles.h"
#include "platform/zip_archive.h"
#include "xml/attributes.h"
#include "xml/xml_reader.h"

namespace quorvel {

namespace {

// Both the fallback name of the main part and the only name under which open_docx fills in kept
// parts, kept relationships and kept styles.
constexpr std::string_view kDefaultMainPart = "word/document.xml";

// Only the text after the last slash is compared, so a type ending in "/styles" gives "styles"
// whatever namespace stands before it. A type without a slash is returned whole.
std::string_view type_segment(std::string_view type) {
    const size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// Relationship types whose parts the writer generates or drops.
bool is_handled_type(std::string_view segment) {
    // Header, footer, theme and settings types are not listed, so their relationships and parts
    // are kept although open_docx also reads them.
    return segment == "styles" || segment == "comments" || segment == "numbering" || segment == "vbaProject" ||
           segment == "commentsIds" || segment == "commentsExtended" || segment == "commentsExtensible";
}

// Entries the archive reader refused for their size or their place, by part name: a main
// part among them is named in the error.
using RefusedParts = std::unordered_map<std::string, ZipReader::Refusal>;

// When names repeat, the last entry that could be read wins. Leading slashes are removed first, so
// "/word/document.xml" and "word/document.xml" are the same part.
PartMap read_part_map(ZipReader& zip, RefusedParts& refused) {
    PartMap parts;
    for (size_t i = 0; i < zip.size(); ++i) {
        std::string_view name = zip.name(i);
        // Entries ending in a slash or backslash are folders and hold no part.
        if (name.ends_with('/') || name.ends_with('\\')) continue;
        while (name.starts_with('/')) name.remove_prefix(1);
        Result<std::string> bytes = zip.read(i);
        if (!bytes) {
            // Other read failures are passed over without a record, so a main part lost that way
            // is reported as missing. last_refusal tells of the latest read and must be asked
            // before the next one.
            if (zip.last_refusal() == ZipReader::Refusal::TooLarge || zip.last_refusal() == ZipReader::Refusal::TooManyEntries)
                refused.insert_or_assign(std::string(name), zip.last_refusal());
            continue;
        }
        // A readable entry cancels an earlier refusal of the same name.
        refused.erase(std::string(name));
        parts.insert_or_assign(std::string(name), std::make_shared<const std::string>(std::move(*bytes)));
    }
    return parts;
}

Error missing_main_part_error(const RefusedParts& refused, const std::string& main_name) {
    const auto found = refused.find(main_name);
    if (found == refused.end()) return Error(tr("the document has no text part", "dokumen tidak berisi bagian teks"));
    if (found->second == ZipReader::Refusal::TooLarge)
        return Error(tr("the text part is too large", "bagian teks terlalu besar"));
    return Error(tr("the document has too many parts", "dokumen berisi terlalu banyak bagian"));
}

// The text of the first internal relationship of that kind, or empty when there is none.
std::string supporting_part_text(const PartMap& parts, const std::vector<Relationship>& rels,
                                 const std::string& folder, std::string_view segment) {
    for (const Relationship& rel : rels) {
        // The first match decides: if its part cannot be read, the result is empty and later
        // relationships of the same kind are not tried.
        if (rel.external || type_segment(rel.type) != segment) continue;
        auto text = read_part_text(parts, resolve_part_target(folder, rel.target));
        return text ? std::move(*text) : std::string();
    }
    return std::string();
}

// Overrides are filtered against extras.kept_parts, which must therefore be filled before this
// call. An XML error ends the reading but keeps the entries found so far.
void read_content_types(std::string_view text, PackageExtras& extras) {
    if (text.size() >= 3 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::pair<std::string, std::string>> candidates;
    XmlReader reader(text);
    for (;;) {
        XmlEvent ev = xml_next(reader);
        if (ev.kind == XmlEvent::Eof || ev.kind == XmlEvent::Error) break;
        if (ev.kind != XmlEvent::Start) continue;
        const std::string_view n = local_name(ev.name);
        if (n == "Default") {
            auto ext = xml_attr(ev.attributes, "Extension");
            auto type = xml_attr(ev.attributes, "ContentType");
            if (!ext || !type) continue;
            std::string lower = ext->str();
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            extras.content_type_defaults.emplace_back(std::move(lower), type->str());
        } else if (n == "Override") {
            auto name = xml_attr(ev.attributes, "PartName");
            auto type = xml_attr(ev.attributes, "ContentType");
            if (name && type) candidates.emplace_back(name->str(), type->str());
        }
    }
    for (auto& [name, type] : candidates) {
        // Part names in the map have no leading slash, so "/word/header1.xml" is looked up as
        // "word/header1.xml". The stored override keeps its name as written.
        std::string_view key = name;
        while (key.starts_with('/')) key.remove_prefix(1);
        if (extras.kept_parts.contains(std::string(key))) extras.content_type_overrides.emplace_back(std::move(name), std::move(type));
    }
}

// What the header and footer parts the saved file refers to need of the original styles.
std::string header_footer_styles(const PartMap& parts, const std::vector<Relationship>& rels, const std::string& folder,
                                 const std::vector<HeaderFooterRef>& refs, std::string_view styles_text) {
    if (refs.empty() || styles_text.empty()) return {};
    // A set, so that a part named by several references is scanned once.
    std::set<std::string> names;
    for (const HeaderFooterRef& ref : refs) {
        // The first relationship with the id is taken, as in read_header_footers, so both settle
        // on the same part.
        const auto rel = std::find_if(rels.begin(), rels.end(),
                                      [&](const Relationship& r) { return r.id == ref.relationship_id; });
        if (rel != rels.end()) names.insert(resolve_part_target(folder, rel->target));
    }
    // These views point into the bytes held by `parts`, which must outlive the call below.
    std::vector<std::string_view> texts;
    for (const std::string& name : names)
        if (auto found = parts.find(name); found != parts.end() && found->second) texts.push_back(*found->second);
    if (texts.empty()) return {};
    return styles_for_kept_parts(styles_text, write_styles_xml(), texts);
}

}  // namespace

Error not_docx_error(const Error&) {
    return Error(tr("this is not a Word document (.docx)", "ini bukan dokumen Word (.docx)"));
}

std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> kept_parts(
    const PartMap& parts, const std::set<std::string>& handled) {
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> out;
    // The bytes are shared with the map, not copied.
    for (const auto& [name, bytes] : parts)
        if (!handled.contains(name)) out.emplace_back(name, bytes);
    return out;
}

std::vector<Relationship> kept_relationships(const std::vector<Relationship>& relationships) {
    std::vector<Relationship> out;
    for (const Relationship& rel : relationships)
        if (!is_handled_type(type_segment(rel.type))) out.push_back(rel);
    return out;
}

Result<OpenedDocx> open_docx(std::string_view bytes) {
    Result<ZipReader> zip = ZipReader::open(bytes);
    if (!zip) return std::unexpected(not_docx_error(zip.error()));
    RefusedParts refused;
    const PartMap parts = read_part_map(*zip, refused);

    // The main part, named by the package relationships.
    std::string main_name(kDefaultMainPart);
    const auto package_rels = parts.find("_rels/.rels");
    if (package_rels != parts.end()) {
        auto text = read_part_text(parts, "_rels/.rels");
        // The first officeDocument relationship wins. Without one, or without a readable
        // relationships part, the default name stands.
        for (const Relationship& rel : read_relationships(text ? *text : std::string())) {
            if (type_segment(rel.type) == "officeDocument") {
                main_name = resolve_part_target("", rel.target);
                break;
            }
        }
    }
    const std::string main_rels_name = rels_part_name(main_name);
    const std::string main_folder = part_folder(main_name);
    std::vector<Relationship> main_rels;
    if (auto text = read_part_text(parts, main_rels_name)) main_rels = read_relationships(*text);

    // The largest part by far: read in place.
    std::string mended_main;
    // The result is a view, so `parts` and `mended_main` must stay alive and unchanged until the
    // body has been read.
    const std::optional<std::string_view> main_text = read_part_text_view(parts, main_name, mended_main);
    if (!main_text) return std::unexpected(missing_main_part_error(refused, main_name));

    // Held in a variable because header_footer_styles needs the original text again further down.
    const std::string styles_text = supporting_part_text(parts, main_rels, main_folder, "styles");
    const StyleSheet styles = read_styles(styles_text);
    const NumberingDefs numbering = read_numbering(supporting_part_text(parts, main_rels, main_folder, "numbering"));
    const ThemeFonts theme = read_theme(supporting_part_text(parts, main_rels, main_folder, "theme"));
    const std::vector<RawComment> raw_comments =
        read_comments(supporting_part_text(parts, main_rels, main_folder, "comments"));
    const bool even_odd = settings_even_odd(supporting_part_text(parts, main_rels, main_folder, "settings"));
    const CommentIdMap comment_ids = comment_id_map(raw_comments);

    const PartContext main_part{main_rels, main_folder, &parts};
    const BodyReadContext ctx{styles, numbering, theme, main_part, comment_ids, false};
    Result<BodyReadResult> body = read_document_body(*main_text, ctx);
    if (!body) return std::unexpected(std::move(body.error()));

    OpenedDocx opened;
    opened.content = std::move(body->content);
    opened.warnings = std::move(body->warnings);
    // Set after the body's content has been moved in, since that assignment would overwrite it.
    opened.content.comments = comments_map(raw_comments);

    // In twips: 708 / 20 = 35.4 points when the section gives no distance. The same values go to
    // the displayed headers and to the extras.
    const uint32_t header_distance = body->header_distance.value_or(708);
    const uint32_t footer_distance = body->footer_distance.value_or(708);
    // Needs the page setup already moved into opened.content, and must run before
    // body->header_footer_refs is moved into the extras.
    opened.content.header_footers = read_header_footers(HeaderFooterInputs{
        body->header_footer_refs, main_part, styles, numbering, theme, opened.content.page_setup, header_distance,
        footer_distance, body->title_page, even_odd});

    std::set<std::string> handled{"[Content_Types].xml", "_rels/.rels", main_name, main_rels_name};
    for (const Relationship& rel : main_rels) {
        if (rel.external || !is_handled_type(type_segment(rel.type))) continue;
        std::string target = resolve_part_target(main_folder, rel.target);
        // The part's own relationships go with it: for "word/styles.xml" that is
        // "word/_rels/styles.xml.rels". The name is derived before `target` is moved from.
        handled.insert(rels_part_name(target));
        handled.insert(std::move(target));
    }

    auto extras = std::make_shared<PackageExtras>();
    // With any other main part name the kept parts stay empty, and so no content type override is
    // kept either; language, distances and root attributes are still recorded.
    const bool standard_main = main_name == kDefaultMainPart;
    if (standard_main) {
        for (auto& [name, part_bytes] : kept_parts(parts, handled)) extras->kept_parts.emplace(std::move(name), std::move(part_bytes));
        extras->kept_relationships = kept_relationships(main_rels);
        extras->header_footer_refs = std::move(body->header_footer_refs);
        // Reads the references from the extras, because the line above moved them out of the body.
        extras->kept_styles = header_footer_styles(parts, main_rels, main_folder, extras->header_footer_refs, styles_text);
        // The raw bytes: a relationships part in another encoding must come back unchanged.
        if (package_rels != parts.end()) extras->package_relationships = *package_rels->second;
    }
    extras->language = styles.default_language;
    extras->root_attributes = std::move(body->root_attributes);
    extras->header_distance = header_distance;
    extras->footer_distance = footer_distance;
    extras->title_page = body->title_page;
    // Comes after the kept parts are filled, because they decide which overrides stay.
    if (auto types = read_part_text(parts, "[Content_Types].xml")) read_content_types(*types, *extras);
    // The saved package's generated parts are Transitional: what it keeps must be too.
    if (is_strict_root(extras->root_attributes)) make_transitional(*extras);

    // The move empties the local pointer, so every change to the extras has to come before it.
    opened.content.package_extras = std::move(extras);
    return opened;
}

}  // namespace quorvel
