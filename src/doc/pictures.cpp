/*
 * Puts an image into the document as an inline picture in a paragraph of its own. insert_picture
 * checks and decodes the bytes, gets a size from picture_extent, adds the object to the content's
 * list and links a paragraph to it by index. Failures return before push_undo, so they leave the
 * document as it was.
 */
#include "doc/pictures.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "core/language.h"
#include "doc/editing.h"
#include "doc/saturating.h"
#include "doc/undo.h"
#include "platform/picture.h"

namespace quorvel {

// Shrinks a picture wider than the text area in proportion; the height has no limit of its own. A
// page of 12240 twips with margins of 1440 leaves 9360, and a picture twice that wide gets half
// its height. The text area counts as at least 1440 twips, also when the margins exceed the page.
PictureExtent picture_extent(const PageSetup& page, uint32_t width_px, uint32_t height_px) {
    const uint64_t margins = uint64_t{page.left} + page.right;
    const uint64_t text_width = std::max<uint64_t>(page.width > margins ? page.width - margins : 0, 1440);
    const uint64_t limit = text_width * kEmuPerTwip;
    uint64_t cx = uint64_t{width_px} * kEmuPerPixel;
    uint64_t cy = uint64_t{height_px} * kEmuPerPixel;
    if (cx > limit) {
        // Needs the unreduced cx, so it comes before cx is set to the limit.
        cy = mul_div_floor(cy, limit, cx);
        cx = limit;
    }
    return {std::max<uint64_t>(cx, 1), std::max<uint64_t>(cy, 1)};
}

Error picture_insert_error(std::string_view file_name, const Error& reason) {
    // The pattern is checked only at run time, so each translation must keep two placeholders in
    // this order.
    return Error(fmt::format(fmt::runtime(tr("Could not insert {}: {}", "Tidak bisa menyisipkan {}: {}")), file_name,
                             reason.message()));
}

Result<void> insert_picture(Doc& doc, std::string_view file_name, std::string bytes) {
    // The header first: its size is checked against the pixel cap before anything is allocated.
    auto header = picture_info(bytes);
    if (!header) return std::unexpected(picture_insert_error(file_name, header.error()));
    // Then the whole picture, so that one which could never be shown is refused here; the
    // pixels themselves are not kept.
    if (auto decoded = decode_picture(bytes); !decoded)
        return std::unexpected(picture_insert_error(file_name, decoded.error()));

    EmbeddedObject object;
    object.picture = PictureData{std::string(picture_extension(header->format)),
                                 std::make_shared<const std::string>(std::move(bytes))};
    object.h_align = 0;
    object.v_align = kAlignInline;
    object.h_relative = 0;
    object.v_relative = 0;
    const PictureExtent extent = picture_extent(doc.content.page_setup, header->width, header->height);
    object.cx = extent.cx;
    object.cy = extent.cy;
    object.owner_doc_id = doc.content.doc_id;
    object.run_level = true;
    object.kind = ObjectKind::Picture;

    push_undo(doc, UndoKind::Structural);
    DocContent& content = doc.content;
    const Position pos = doc.has_selection() ? delete_range(content, doc.anchor, doc.caret)
                                             : clamp_position(content, doc.caret);
    doc.anchor = doc.caret = pos;

    content.objects.push_back(std::make_shared<const EmbeddedObject>(std::move(object)));
    const auto k = static_cast<uint32_t>(content.objects.size() - 1);

    const size_t p = pos.paragraph;
    const size_t o = pos.offset;
    size_t u = p;
    const Paragraph& here = content.para(p);
    // An empty text paragraph becomes the picture paragraph itself.
    if (here.empty() && !here.is_object()) {
        paragraph_mut(content, p).inline_object = k;
    } else {
        Paragraph picture;
        if (here.empty()) picture.mark_format = here.mark_format;
        else picture.mark_format = here.formats[o > 0 ? o - 1 : 0];
        picture.format = here.format;
        picture.format.list_kind = ListKind::None;
        picture.format.page_break_before = false;
        picture.table_cell = here.table_cell;
        picture.inline_object = k;
        picture.para_id = next_generation();
        // The fields taken from here are copied before this split, which changes that paragraph.
        // At offset 0 of text the picture goes in front, at p; otherwise the split returns p + 1
        // and the picture goes between the halves.
        if (o > 0 || here.is_object()) u = split_paragraph(content, p, o);
        content.paragraphs.insert(content.paragraphs.begin() + static_cast<std::ptrdiff_t>(u),
                                  std::make_shared<Paragraph>(std::move(picture)));
        content.revision = next_generation();
    }
    doc.anchor = doc.caret = Position{u, 0};
    doc.typing_format.reset();
    return {};
}

}  // namespace quorvel
