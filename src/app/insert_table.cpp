/*
 * Inserts an empty table at the caret as consecutive paragraphs, one per cell and row by row,
 * linked by a table id to an entry in the content's tables. The undo step is pushed before the
 * first change, then the selection is deleted, the caret paragraph split and the cells put in.
 */
#include <algorithm>

#include "app/commands.h"
#include "doc/editing.h"
#include "doc/undo.h"

namespace quorvel {
namespace {

void refuse(App& app) {
    set_status(app, tr("A table cannot be inserted inside a table.", "Tabel tidak bisa disisipkan di dalam tabel."));
}

size_t clamped_paragraph(const Doc& doc) {
    // Needs at least one paragraph, since size() - 1 would wrap on an empty document.
    return std::min<uint64_t>(doc.caret.paragraph, doc.content.size() - 1);
}

CharFormat cell_format(const Paragraph& p, size_t offset) {
    CharFormat f;
    if (p.chars.empty()) {
        f = p.mark_format;
    } else if (offset == 0) {
        f = p.formats.front();
    } else {
        // Takes the format of the character before the caret: offset 3 reads formats[2].
        f = p.formats[std::min(p.chars.size() - 1, offset - 1)];
    }
    f.color.reset();
    f.size = 22;
    f.bold = false;
    return f;
}

}  // namespace

void insert_table(Doc& doc, App& app, size_t rows, size_t columns) {
    // Checked before push_undo, so this refusal leaves the undo stack as it was.
    if (doc.content.para(clamped_paragraph(doc)).table_cell) {
        refuse(app);
        return;
    }
    push_undo(doc, UndoKind::Structural);

    const bool deleted = doc.has_selection();
    if (deleted) {
        doc.caret = delete_range(doc.content, doc.anchor, doc.caret);
    } else {
        doc.caret = clamp_position(doc.content, doc.caret);
    }
    doc.anchor = doc.caret;

    const size_t index = clamped_paragraph(doc);
    // The cell test is repeated because the caret may have moved with the deletion.
    if (rows == 0 || columns == 0 || doc.content.para(index).table_cell) {
        // Keep the step only when it undoes the deletion.
        if (!deleted && !doc.undo_stack.empty()) doc.undo_stack.pop_back();
        refuse(app);
        return;
    }
    rows = std::min(rows, kMaxTableRows);
    columns = std::min(columns, kMaxTableColumns);

    const Paragraph& caret_para = doc.content.para(index);
    const size_t offset = std::min<uint64_t>(doc.caret.offset, caret_para.chars.size());
    // Copied before the split, which changes the content that caret_para refers to.
    const CharFormat format = cell_format(caret_para, offset);

    // At offset 0 nothing has to stay in front, so the table goes before the whole paragraph.
    const size_t at = offset > 0 ? split_paragraph(doc.content, index, offset) : index;

    // The last key is the largest, so ids 1, 2 and 5 give 6.
    const uint32_t table_id = doc.content.tables.empty() ? 1 : doc.content.tables.rbegin()->first + 1;

    const PageSetup& page = doc.content.page_setup;
    // Signed arithmetic lets margins wider than the page end at 0 instead of wrapping.
    const int64_t text_width = std::max<int64_t>(
        0, static_cast<int64_t>(page.width) - static_cast<int64_t>(page.left) - static_cast<int64_t>(page.right));
    // A text width of 9360 over 3 columns gives 3120 each. A width of 0 counts as 1440, which over
    // 5 columns is 288 and is raised to 360.
    const uint32_t width =
        std::max<uint32_t>(static_cast<uint32_t>(std::max<int64_t>(text_width, 1440) / static_cast<int64_t>(columns)), 360);
    doc.content.tables[table_id] = TableInfo{std::vector<uint32_t>(columns, width), true};

    ParagraphFormat cell_paragraph_format;
    cell_paragraph_format.line_spacing = 240;
    cell_paragraph_format.space_before = 0;
    cell_paragraph_format.space_after = 0;

    std::vector<ParagraphRef> cells;
    cells.reserve(rows * columns);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns; ++c) {
            auto p = std::make_shared<Paragraph>();
            p->para_id = next_generation();
            p->mark_format = format;
            p->format = cell_paragraph_format;
            // The casts rely on the row and column limits fitting in 16 bits.
            p->table_cell = TableCell{table_id, static_cast<uint16_t>(r), static_cast<uint16_t>(c), 1, VerticalMerge::None};
            cells.push_back(std::move(p));
        }
    }
    doc.content.paragraphs.insert(doc.content.paragraphs.begin() + static_cast<std::ptrdiff_t>(at), cells.begin(),
                                  cells.end());
    doc.content.revision = next_generation();

    doc.anchor = doc.caret = Position{at, 0};
    // A format pending for typing belonged to the old caret place.
    doc.typing_format.reset();
}

}  // namespace quorvel
