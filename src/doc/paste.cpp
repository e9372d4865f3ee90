/*
 * Replaces the selection with pasted text. When the incoming text equals that of the kept
 * clipboard, paste_fragment inserts the copied paragraphs with formats and pictures; otherwise
 * insert_text puts plain text in. A fragment may come from another document, so its font indexes,
 * comment references and object indexes are translated or dropped before they enter this one.
 */
#include "doc/paste.h"

#include <algorithm>

#include "doc/editing.h"
#include "doc/undo.h"

namespace quorvel {

namespace {

// The object of the fragment copied as a new inline picture of this document.
ObjectRef adopt_picture(const EmbeddedObject& source, uint64_t doc_id) {
    auto object = std::make_shared<EmbeddedObject>();
    object->text = source.text;
    object->picture = source.picture;
    object->v_align = kAlignInline;
    object->cx = source.cx;
    object->cy = source.cy;
    object->owner_doc_id = doc_id;
    object->run_level = true;
    object->kind = ObjectKind::Picture;
    return object;
}

void settle_inline_object(DocContent& content, const ClipboardFragment& fragment, Paragraph& copy) {
    if (!copy.inline_object) return;
    const uint32_t index = *copy.inline_object;
    const ObjectRef source = index < fragment.fragment_objects.size() ? fragment.fragment_objects[index] : nullptr;
    // Within one document the index is kept only while it still names the very object that was
    // copied; an undo since the copy may have shortened or replaced the list.
    if (fragment.source_doc_id == content.doc_id && source && index < content.objects.size() &&
        content.objects[index] == source) {
        return;
    }
    // From another document, or with a stale index, a picture is added to this document's list as
    // a new object. Anything else loses its index, which here could name an unrelated object.
    if (source && source->picture) {
        content.objects.push_back(adopt_picture(*source, content.doc_id));
        copy.inline_object = static_cast<uint32_t>(content.objects.size() - 1);
        return;
    }
    copy.inline_object.reset();
}

ParagraphRef new_default_paragraph() {
    auto p = std::make_shared<Paragraph>(default_paragraph());
    p->para_id = next_generation();
    return p;
}

// Returns the position behind the pasted content. The first and last copies merge into the text
// around the paste point and lose their paragraph format; those between stay whole paragraphs.
// Pasting A, B, C between x and y gives "xA", "B" and "Cy".
Position paste_fragment(DocContent& content, Position at, const ClipboardFragment& fragment) {
    Position pos = clamp_position(content, at);
    if (content.para(pos.paragraph).is_object()) pos = Position{split_paragraph(content, pos.paragraph, pos.offset), 0};
    const size_t i = pos.paragraph;
    const size_t w = pos.offset;

    std::vector<uint8_t> font_map;
    font_map.reserve(fragment.fragment_fonts.size());
    // The place in font_map is the font index in the fragment, the value the index in this
    // document.
    for (const auto& name : fragment.fragment_fonts) font_map.push_back(intern_font(content, name));
    const bool same_document = fragment.source_doc_id == content.doc_id;

    std::vector<ParagraphRef> copies;
    copies.reserve(fragment.fragment_paragraphs.size() + 2);
    for (const auto& source : fragment.fragment_paragraphs) {
        ParagraphRef copy = clone_paragraph(source);
        copy->anchored.clear();
        settle_inline_object(content, fragment, *copy);
        copies.push_back(std::move(copy));
    }
    // The ends merge into existing paragraphs, so they must hold text.
    if (!copies.empty() && copies.front()->is_object()) copies.insert(copies.begin(), new_default_paragraph());
    if (!copies.empty() && copies.back()->is_object()) copies.push_back(new_default_paragraph());
    const size_t k = copies.size();
    if (k == 0) return Position{i, w};
    if (k == 1) return insert_runs(font_map, same_document, content, i, w, *copies.front());

    const Position after_first = insert_runs(font_map, same_document, content, i, w, *copies.front());
    const size_t r = split_paragraph(content, i, after_first.offset);
    // The middle paragraphs take the cell of the target, so a paste into a cell stays inside it
    // and one into body text brings no cell along.
    const std::optional<TableCell> cell = content.para(i).table_cell;
    auto remap = [&](CharFormat& f) {
        f.font = f.font < font_map.size() ? font_map[f.font] : 0;
        if (!same_document) f.comment.reset();
    };
    for (size_t m = 1; m + 1 < k; ++m) {
        Paragraph& middle = *copies[m];
        for (auto& f : middle.formats) remap(f);
        remap(middle.mark_format);
        middle.table_cell = cell;
        middle.para_id = next_generation();
        // Each insertion pushes the split-off half down by one, so it ends at r + k - 2. With i =
        // 4 and k = 3, r is 5, the middle copy goes in at 5 and the half moves to 6.
        content.paragraphs.insert(content.paragraphs.begin() + static_cast<std::ptrdiff_t>(r + m - 1), copies[m]);
    }
    content.revision = next_generation();
    return insert_runs(font_map, same_document, content, r + k - 2, 0, *copies.back());
}

}  // namespace

void paste_text(Doc& doc, std::string_view text, const InternalClipboard* clip) {
    const std::string normalized = normalize_line_ends(text);
    if (normalized.empty()) return;
    push_undo(doc, UndoKind::Structural);
    // Must precede the deletion, which removes the characters the format may be read from.
    const CharFormat format = typing_format(doc);
    Position pos = doc.has_selection() ? delete_range(doc.content, doc.anchor, doc.caret)
                                       : clamp_position(doc.content, doc.selection_start());
    doc.anchor = doc.caret = pos;
    // Both sides are normalized, so a change of line ends on the way through the system clipboard
    // does not hide the match.
    if (clip && normalize_line_ends(clip->text) == normalized) {
        pos = paste_fragment(doc.content, pos, clip->fragment);
    } else {
        pos = insert_text(doc.content, pos, normalized, format);
    }
    doc.anchor = doc.caret = pos;
    doc.typing_format.reset();
}

}  // namespace quorvel
