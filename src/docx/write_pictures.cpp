/*
 * Writes an embedded object either as its kept markup or as a new inline picture. For a new
 * picture the steps depend on each other: media_extension picks the extension, picture_number uses
 * it to find a number whose names are free, and that number goes into the drawing's ids, names and
 * image reference. The context remembers the numbers, so other code naming the media part and
 * relationship gets the same answer.
 */
#include "docx/write_pictures.h"

#include "platform/picture.h"

namespace quorvel {

namespace {

// Upper case is refused as well, so a stored "PNG" makes media_extension look at the bytes
// instead.
bool is_clean_extension(std::string_view ext) {
    if (ext.empty() || ext.size() > 10) return false;
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string number_text(uint64_t n) {
    std::string s;
    append_decimal(s, n);
    return s;
}

}  // namespace

// The relationship id carries no extension, so the number alone must tell two pictures apart.
// write_picture_run spells out the rIdQuoImg prefix itself; change both together.
PicturePartNames picture_part_names(uint64_t n, std::string_view ext) {
    const std::string number = number_text(n);
    PicturePartNames names;
    names.part_name.reserve(32 + ext.size());
    names.part_name.append("word/media/quorvel-").append(number).append(".").append(ext);
    names.relationship_id = "rIdQuoImg" + number;
    return names;
}

std::string media_extension(const PictureData& picture) {
    std::string_view ext = picture.extension;
    // A stored path (or file name) counts only by its last segment's text after the last '.'.
    if (ext.find_first_of("/\\.") != std::string_view::npos) {
        // The folder part goes first, so a dot in a folder name is not taken for the extension.
        // "pics/photo.final.jpg" gives "jpg", while "my.pics/photo" gives nothing and falls
        // through to the bytes.
        const size_t slash = ext.find_last_of("/\\");
        if (slash != std::string_view::npos) ext.remove_prefix(slash + 1);
        const size_t dot = ext.rfind('.');
        ext = dot == std::string_view::npos ? std::string_view() : ext.substr(dot + 1);
    }
    if (is_clean_extension(ext)) return std::string(ext);
    if (picture.bytes) {
        if (auto format = detect_picture_format(*picture.bytes)) return std::string(picture_extension(*format));
    }
    return "bin";
}

uint64_t picture_number(DocxWriteContext& context, uint32_t index, std::string_view ext) {
    if (auto found = context.picture_numbers.find(index); found != context.picture_numbers.end())
        return found->second;
    // The search starts at the object's own index. If a kept relationship is called rIdQuoImg3,
    // object 3 becomes 4, and object 4, asked later, becomes 5. Without kept names the first
    // number not yet assigned is taken.
    uint64_t n = index;
    for (;; ++n) {
        if (context.assigned_picture_numbers.contains(n)) continue;
        if (context.kept_names.empty()) break;
        const PicturePartNames names = picture_part_names(n, ext);
        if (!context.kept_names.contains(names.part_name) && !context.kept_names.contains(names.relationship_id))
            break;
    }
    context.picture_numbers.emplace(index, n);
    context.assigned_picture_numbers.insert(n);
    return n;
}

void write_picture_run(std::string& out, const DocContent& content, uint32_t index, DocxWriteContext& context) {
    const EmbeddedObject* object = content.object(index);
    if (!object) return;
    // Kept markup is reused only in the document it came from, as its relationship ids have
    // meaning only within that package. An object from elsewhere needs a decoded picture, or
    // nothing is written.
    if (object->raw_xml && object->owner_doc_id == content.doc_id) {
        if (object->run_level) {
            out += "<w:r>";
            out += *object->raw_xml;
            out += "</w:r>";
        } else {
            out += *object->raw_xml;
        }
        return;
    }
    if (!object->picture) return;
    const std::string ext = media_extension(*object->picture);
    const uint64_t n = picture_number(context, index, ext);
    context.used_pictures.insert(index);

    // Ends an element begun by the caller: the same size attributes serve both wp:extent and
    // a:ext, which must agree. Sizes are in EMU, 914400 to the inch.
    std::string extent;
    extent += R"( cx=")";
    append_decimal(extent, object->cx);
    extent += R"(" cy=")";
    append_decimal(extent, object->cy);
    extent += R"("/>)";
    std::string id;
    // Picture 3 gets the drawing id 100003. The numbers are unique among new pictures, and the
    // offset keeps them clear of low ids that kept drawings may use.
    append_decimal(id, n + 100000);
    const std::string number = number_text(n);

    out += R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0" )"
           R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent)";
    out += extent;
    out += R"(<wp:docPr id=")";
    out += id;
    out += R"(" name="Gambar )";
    out += number;
    out += R"("/><wp:cNvGraphicFramePr><a:graphicFrameLocks )"
           R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" noChangeAspect="1"/>)"
           R"(</wp:cNvGraphicFramePr><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
           R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
           R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr>)"
           R"(<pic:cNvPr id=")";
    out += id;
    out += R"(" name="quorvel-)";
    out += number;
    out += '.';
    append_escaped(out, ext);
    out += R"("/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdQuoImg)";
    out += number;
    out += R"("/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>)"
           R"(<a:ext)";
    out += extent;
    out += R"(</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>)"
           R"(</a:graphic></wp:inline></w:drawing></w:r>)";
}

}  // namespace quorvel
