/*
 * Builds a .docx archive in memory from a document's content and the extras kept from an opened
 * package. The main document is written first, because the context it returns says which pictures,
 * comments and lists were used; a plan made from that context then fixes the generated part names
 * and relationship ids. The relationships, the content types and the copying of kept parts all
 * consult this one plan, so that a kept part gives way to a generated one of the same name in all
 * three places. The first error from adding an entry ends the save.
 */
#include "docx/save_docx.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "docx/package_extras.h"
#include "docx/parts.h"
#include "docx/write_context.h"
#include "docx/write_document.h"
#include "docx/write_pictures.h"
#include "docx/write_styles.h"
#include "platform/zip_archive.h"

namespace quorvel {

namespace {

constexpr std::string_view kRelationshipTypeStem = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// One picture to be written as its own part. The bytes are shared with the document's object, not
// copied.
struct NewPicture {
    uint32_t index = 0;
    PicturePartNames names;
    std::string ext;
    std::shared_ptr<const std::string> bytes;
};

// What one save writes besides document.xml, decided once so that every part agrees.
struct PackagePlan {
    bool comments = false;
    std::vector<NewPicture> pictures;
    std::unordered_set<std::string> generated_names;  // entry names
    std::unordered_set<std::string> generated_ids;    // relationship ids
    std::set<std::string> dropped_parts;               // kept parts under a generated name
};

// Needs the context as it stands after the main document has been written, since the comments and
// pictures to save are read from it.
PackagePlan make_plan(const DocContent& content, DocxWriteContext& context) {
    PackagePlan plan;
    plan.comments = !context.started_comments.empty();
    plan.generated_names = {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                            "word/document.xml", "word/styles.xml", "word/numbering.xml"};
    // These ids are reserved: a kept relationship that uses one of them is left out, as ids within
    // a relationships part must be unique.
    plan.generated_ids = {"rIdQuoStyles", "rIdQuoNumbering"};
    // The comments names are reserved only when comments are written; otherwise a kept
    // "word/comments.xml" is copied through like any other part.
    if (plan.comments) {
        plan.generated_names.insert("word/comments.xml");
        plan.generated_ids.insert("rIdQuoComments");
    }
    for (uint32_t index : context.used_pictures) {
        const EmbeddedObject* object = content.object(index);
        // An index with no object, or whose object is not a picture, gets no part, no relationship
        // and no content type.
        if (!object || !object->picture) continue;
        NewPicture picture;
        picture.index = index;
        picture.ext = media_extension(*object->picture);
        picture.names = picture_part_names(picture_number(context, index, picture.ext), picture.ext);
        picture.bytes = object->picture->bytes;
        plan.generated_names.insert(picture.names.part_name);
        plan.generated_ids.insert(picture.names.relationship_id);
        plan.pictures.push_back(std::move(picture));
    }
    // Has to follow the picture loop, because a kept part may also collide with a picture's part
    // name, and generated_names is complete only now.
    if (const PackageExtras* extras = content.package_extras.get()) {
        for (const auto& [name, bytes] : extras->kept_parts)
            if (plan.generated_names.contains(name)) plan.dropped_parts.insert(name);
    }
    return plan;
}

// Decides whether a kept relationship may stand beside the generated ones. When comments are
// written and the package kept its own "word/comments.xml", a relationship with target
// "comments.xml" resolves to that dropped name and goes too, or the document would have two
// comments relationships. External targets name nothing in the package, so only their id is
// checked.
bool keeps_relationship(const PackagePlan& plan, const Relationship& rel) {
    if (plan.generated_ids.contains(rel.id)) return false;
    if (!rel.external && !plan.dropped_parts.empty() &&
        plan.dropped_parts.contains(resolve_part_target("word", rel.target)))
        return false;
    return true;
}

// The values are escaped because kept relationships hold their text with entities decoded; written
// raw, an "&" in a link target would break the XML.
void append_relationship(std::string& out, std::string_view id, std::string_view type, std::string_view target,
                         bool external) {
    out += R"(<Relationship Id=")";
    append_escaped(out, id);
    out += R"(" Type=")";
    append_escaped(out, type);
    out += R"(" Target=")";
    append_escaped(out, target);
    out += external ? R"(" TargetMode="External"/>)" : R"("/>)";
}

std::string write_relationships_xml(const DocContent& content, const PackagePlan& plan) {
    std::string out;
    out += kXmlDeclaration;
    out += R"(<Relationships xmlns=")";
    out += kPackageRelationshipsNamespace;
    out += R"(">)";
    const std::string stem(kRelationshipTypeStem);
    append_relationship(out, "rIdQuoStyles", stem + "styles", "styles.xml", false);
    append_relationship(out, "rIdQuoNumbering", stem + "numbering", "numbering.xml", false);
    if (plan.comments) append_relationship(out, "rIdQuoComments", stem + "comments", "comments.xml", false);
    for (const NewPicture& picture : plan.pictures) {
        // Targets are relative to the main document's folder, so "word/a.png" becomes "a.png". The
        // part name must therefore begin with "word/".
        const std::string_view target = std::string_view(picture.names.part_name).substr(5);  // less "word/"
        append_relationship(out, picture.names.relationship_id, stem + "image", target, false);
    }
    if (const PackageExtras* extras = content.package_extras.get()) {
        for (const Relationship& rel : extras->kept_relationships)
            if (keeps_relationship(plan, rel)) append_relationship(out, rel.id, rel.type, rel.target, rel.external);
    }
    out += "</Relationships>";
    return out;
}

// Content type overrides name parts with a leading '/', while part names in the plan have none;
// stripping it makes the two comparable.
std::string_view strip_leading_slashes(std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return name;
}

// <{element} {key_attribute}="{key}" ContentType="{type}"/>, both values escaped.
void append_content_type(std::string& out, std::string_view element, std::string_view key_attribute,
                         std::string_view key, std::string_view type) {
    out += '<';
    out += element;
    out += ' ';
    out += key_attribute;
    out += R"(=")";
    append_escaped(out, key);
    out += R"(" ContentType=")";
    append_escaped(out, type);
    out += R"("/>)";
}

// The order of insertion sets the priority. emplace leaves an existing key alone, so the types for
// "rels", "xml" and the saved pictures' extensions stand, and a kept default is added only for an
// extension not yet listed.
std::string write_content_types_xml(const DocContent& content, const PackagePlan& plan) {
    const PackageExtras* extras = content.package_extras.get();
    std::map<std::string, std::string> defaults;
    defaults.emplace("rels", "application/vnd.openxmlformats-package.relationships+xml");
    defaults.emplace("xml", "application/xml");
    std::set<std::string> picture_extensions;
    for (const NewPicture& picture : plan.pictures) picture_extensions.insert(picture.ext);
    for (const std::string& ext : picture_extensions) defaults.emplace(ext, std::string(picture_content_type(ext)));
    if (extras)
        for (const auto& [ext, type] : extras->content_type_defaults) defaults.emplace(ext, type);

    // These entries come first so that the search below finds them and ignores a kept override
    // with the same name.
    std::vector<std::pair<std::string, std::string>> overrides{
        {"/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
        {"/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
        {"/word/numbering.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"},
    };
    if (plan.comments)
        overrides.emplace_back("/word/comments.xml",
                               "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml");
    if (extras) {
        for (const auto& [name, type] : extras->content_type_overrides) {
            // The generated part that replaces a dropped one has its own type, from this list or
            // from its extension's default; the old override must not apply to it.
            if (plan.dropped_parts.contains(std::string(strip_leading_slashes(name)))) continue;
            bool repeated = false;
            // The search also covers overrides added in earlier rounds, so a name repeated among
            // the kept ones is written once, with its first type.
            for (size_t i = 0; i < overrides.size() && !repeated; ++i) repeated = overrides[i].first == name;
            if (!repeated) overrides.emplace_back(name, type);
        }
    }

    std::string out;
    out += kXmlDeclaration;
    out += R"(<Types xmlns=")";
    out += kContentTypesNamespace;
    out += R"(">)";
    // The map yields the extensions in sorted order, so the output does not depend on the order in
    // which they were collected.
    for (const auto& [ext, type] : defaults) append_content_type(out, "Default", "Extension", ext, type);
    for (const auto& [name, type] : overrides) append_content_type(out, "Override", "PartName", name, type);
    out += "</Types>";
    return out;
}

}  // namespace

std::string_view picture_content_type(std::string_view ext) {
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "bmp") return "image/bmp";
    if (ext == "tif" || ext == "tiff") return "image/tiff";
    // An unknown extension still gets a type, because its Default element needs a ContentType
    // value.
    return "application/octet-stream";
}

Result<std::string> save_docx(const DocContent& content) {
    DocumentXml document = write_document_xml(content);
    DocxWriteContext& context = document.context;
    const PackagePlan plan = make_plan(content, context);
    const PackageExtras* extras = content.package_extras.get();

    ZipWriter zip;
    // The bytes parameter is generic because entries come both as strings, which are moved in, and
    // as shared pointers to kept or picture bytes.
    auto add = [&zip](std::string_view name, auto bytes) -> Result<void> { return zip.add(name, std::move(bytes)); };
    if (auto r = add("[Content_Types].xml", write_content_types_xml(content, plan)); !r) return std::unexpected(r.error());
    std::string package_rels = extras && extras->package_relationships ? *extras->package_relationships
                                                                        : std::string(kPackageRelationshipsText);
    if (auto r = add("_rels/.rels", std::move(package_rels)); !r) return std::unexpected(r.error());
    if (auto r = add("word/_rels/document.xml.rels", write_relationships_xml(content, plan)); !r)
        return std::unexpected(r.error());
    // Only the xml member is moved away; context refers to another member of the same object and
    // is still read below for the lists and comments.
    if (auto r = add("word/document.xml", std::move(document.xml)); !r) return std::unexpected(r.error());
    std::string styles = write_styles_xml(extras && extras->language ? *extras->language : DocumentLanguage{});
    // The kept styles go just before the last closing tag, and so after the generated ones. The
    // generated text must contain that tag: without it rfind gives npos and insert throws.
    if (extras && !extras->kept_styles.empty()) styles.insert(styles.rfind("</w:styles>"), extras->kept_styles);
    if (auto r = add("word/styles.xml", std::move(styles)); !r) return std::unexpected(r.error());
    if (auto r = add("word/numbering.xml", write_numbering_xml(context.numbered_lists)); !r)
        return std::unexpected(r.error());
    if (plan.comments) {
        if (auto r = add("word/comments.xml", write_comments_xml(content.comments, context.started_comments)); !r)
            return std::unexpected(r.error());
    }
    for (const NewPicture& picture : plan.pictures) {
        // A picture without bytes is written as an empty entry, since its relationship has already
        // been written and must find a part.
        auto bytes = picture.bytes ? picture.bytes : std::make_shared<const std::string>();
        if (auto r = add(picture.names.part_name, std::move(bytes)); !r) return std::unexpected(r.error());
    }
    if (extras) {
        for (const auto& [name, bytes] : extras->kept_parts) {
            // Its name has already been used by a generated entry; adding it again would put two
            // entries of one name in the archive.
            if (plan.dropped_parts.contains(name)) continue;
            auto shared = bytes ? bytes : std::make_shared<const std::string>();
            if (auto r = add(name, std::move(shared)); !r) return std::unexpected(r.error());
        }
    }
    return zip.finish();
}

}  // namespace quorvel
