/*
 * Builds the main document XML of a .docx save in one string, together with the context that the
 * rest of the save relies on. write_document_xml first makes its passes over the content, for list
 * ids, comment ends and names already taken, and only then writes paragraphs, because their writer
 * is handed these results. Consecutive paragraphs with the same table id are gathered into one
 * table, and the others are written singly. The section properties come last and also close the
 * body and the document.
 */
#include "docx/write_document.h"

#include "doc/tables.h"
#include "docx/package_extras.h"
#include "docx/write_paragraph.h"
#include "xml/attributes.h"

namespace quorvel {

namespace {

// Begins with a space, so calls can follow an element name or one another directly. The value is
// digits only and needs no escaping.
void append_attribute_number(std::string& out, std::string_view name, uint64_t value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_decimal(out, value);
    out += '"';
}

// Computed in signed 64 bits so that margins wider than the page give a negative number instead of
// wrapping. A page of 12240 with margins of 1440 leaves 9360; one with margins of 7000 falls to
// -1760 and gives 1440.
uint32_t text_width(const PageSetup& page) {
    const int64_t width = static_cast<int64_t>(page.width) - page.right - page.left;
    return width < 1440 ? 1440 : static_cast<uint32_t>(width);
}

// The range [first, end) must be non-empty, and its paragraphs must all have a table_cell with the
// same table id, since the id is read from the first one alone. A table without a TableInfo is
// written with borders and a single column as wide as the text.
void write_table_xml(std::string& out, const DocContent& content, size_t first, size_t end, const ListIds& lists,
                     DocxWriteContext& context) {
    const uint32_t table_id = content.para(first).table_cell->table_id;
    const auto entry = content.tables.find(table_id);
    const TableInfo* info = entry == content.tables.end() ? nullptr : &entry->second;

    // The children of tblPr follow the order the schema fixes: width, borders, layout, cell
    // margins. A new property has to go in at its own place.
    out += R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/>)";
    if (!info || info->borders) {
        out += "<w:tblBorders>";
        for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            out += "<w:";
            out += side;
            out += R"( w:val="single" w:sz="4" w:space="0" w:color="auto"/>)";
        }
        out += "</w:tblBorders>";
    }
    out += R"(<w:tblLayout w:type="fixed"/><w:tblCellMar><w:left w:w="108" w:type="dxa"/>)"
           R"(<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr><w:tblGrid>)";
    // Kept as a named local because `grid` may refer to it until the end of the function.
    const std::vector<uint32_t> one_column{text_width(content.page_setup)};
    const std::vector<uint32_t>& grid = info ? info->grid : one_column;
    for (uint32_t width : grid) {
        out += "<w:gridCol";
        append_attribute_number(out, "w:w", width);
        out += "/>";
    }
    out += "</w:tblGrid>";

    const std::vector<CellRun> cells = cell_runs(content.paragraphs, first, end);
    // Only the inner loop advances i. It takes at least one cell, as the row number comes from
    // cells[i] itself, so the outer loop ends.
    for (size_t i = 0; i < cells.size();) {
        const uint16_t row = cells[i].row;
        out += "<w:tr>";
        // A row that starts further right needs its skipped columns stated, or its cells would
        // move to the left edge. table_start reads the same value back.
        if (cells[i].column > 0) {
            out += "<w:trPr><w:gridBefore";
            append_attribute_number(out, "w:val", cells[i].column);
            out += "/></w:trPr>";
        }
        for (; i < cells.size() && cells[i].row == row; ++i) {
            const CellRun& cell = cells[i];
            const uint16_t span = cell.span < 1 ? 1 : cell.span;
            uint64_t width = 144;
            // The width is the sum of the grid columns the cell covers, cut off at the grid's end.
            // With a grid of 2000, 3000 and 4000, a cell in column 1 with span 5 adds two columns
            // and gets 7000. A cell wholly beyond the grid keeps 144.
            if (cell.column < grid.size()) {
                width = 0;
                const size_t count = std::min<size_t>(grid.size() - cell.column, span);
                for (size_t k = 0; k < count; ++k) width += grid[cell.column + k];
                if (width < 144) width = 144;
            }
            out += "<w:tc><w:tcPr><w:tcW";
            append_attribute_number(out, "w:w", width);
            out += R"( w:type="dxa"/>)";
            if (span > 1) {
                out += "<w:gridSpan";
                append_attribute_number(out, "w:val", span);
                out += "/>";
            }
            // The merge state is taken from the cell's first paragraph, which speaks for the whole
            // cell.
            switch (content.para(cell.first).table_cell->vertical_merge) {
                case VerticalMerge::Continue: out += "<w:vMerge/>"; break;
                case VerticalMerge::Restart: out += R"(<w:vMerge w:val="restart"/>)"; break;
                case VerticalMerge::None: break;
            }
            out += "</w:tcPr>";
            for (uint64_t k = cell.first; k < cell.end; ++k)
                write_paragraph_xml(out, content, k, lists.ids[k].list, lists.ids[k].num_id, context);
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

// Must be the last thing written, because it ends with the closing tags of the body and the
// document. Header and footer references come before the page size, as the schema orders them, and
// carry the relationship ids stored in the extras.
void write_section_properties(std::string& out, const DocContent& content) {
    const PackageExtras* extras = content.package_extras.get();
    out += "<w:sectPr>";
    if (extras) {
        for (const HeaderFooterRef& ref : extras->header_footer_refs) {
            out += ref.footer ? "<w:footerReference w:type=\"" : "<w:headerReference w:type=\"";
            append_escaped(out, ref.kind);
            out += R"(" r:id=")";
            append_escaped(out, ref.relationship_id);
            out += R"("/>)";
        }
    }
    const PageSetup& page = content.page_setup;
    out += "<w:pgSz";
    append_attribute_number(out, "w:w", page.width);
    append_attribute_number(out, "w:h", page.height);
    // Orientation is not stored but follows from the dimensions; a square page counts as portrait.
    if (page.height < page.width) out += R"( w:orient="landscape")";
    out += "/><w:pgMar";
    append_attribute_number(out, "w:top", page.top);
    append_attribute_number(out, "w:right", page.right);
    append_attribute_number(out, "w:bottom", page.bottom);
    append_attribute_number(out, "w:left", page.left);
    append_attribute_number(out, "w:header", extras ? extras->header_distance : 708);
    append_attribute_number(out, "w:footer", extras ? extras->footer_distance : 708);
    out += R"( w:gutter="0"/>)";
    if (extras && extras->title_page) out += "<w:titlePg/>";
    out += "</w:sectPr></w:body></w:document>";
}

}  // namespace

// The result has one entry for each paragraph, at the same index. All bullets share id 1, and
// numbered lists count up from 2. Only a paragraph outside any list ends a numbered list:
// numbered, bullet, numbered, none, numbered gives 2, 1, 2, no id, 3.
ListIds assign_list_ids(const std::vector<ParagraphRef>& paragraphs) {
    ListIds result;
    result.ids.reserve(paragraphs.size());
    bool in_numbered = false;
    for (const ParagraphRef& p : paragraphs) {
        switch (p->format.list_kind) {
            case ListKind::None:
                result.ids.push_back({});
                in_numbered = false;
                break;
            case ListKind::Bullet: result.ids.push_back({true, 1}); break;
            case ListKind::Numbered:
                if (!in_numbered) ++result.numbered_lists;
                result.ids.push_back({true, result.numbered_lists + 1});
                in_numbered = true;
                break;
        }
    }
    return result;
}

std::string document_root_attributes(const DocContent& content) {
    // Kept attributes stay whole even without a main namespace declaration: kept markup may
    // rely on the other prefixes they declare.
    std::string attributes = content.package_extras ? content.package_extras->root_attributes : std::string();
    // Text that would not read back as the same attributes (a stray quote, a name or '=' out
    // of place) would make the saved file unreadable: it goes, as a missing declaration does.
    if (!is_attribute_list(attributes)) attributes.clear();
    // The '=' belongs to the search, so that a longer prefix such as xmlns:w14 is not taken for
    // this one. Cleared attributes get both declarations here.
    if (attributes.find("xmlns:w=") == std::string::npos) {
        attributes += R"( xmlns:w=")";
        attributes += kMainNamespace;
        attributes += '"';
    }
    if (attributes.find("xmlns:r=") == std::string::npos) {
        attributes += R"( xmlns:r=")";
        attributes += kRelationshipsNamespace;
        attributes += '"';
    }
    return attributes;
}

DocumentXml write_document_xml(const DocContent& content) {
    DocumentXml result;
    DocxWriteContext& context = result.context;
    std::string& out = result.xml;
    const size_t count = content.paragraphs.size();
    out.reserve(200 * count + 4096);

    out += kXmlDeclaration;
    out += "<w:document";
    out += document_root_attributes(content);
    out += "><w:body>";

    const ListIds lists = assign_list_ids(content.paragraphs);
    context.numbered_lists = lists.numbered_lists;
    // Later characters overwrite earlier ones, so each comment keeps its last position. A comment
    // on characters 4 to 6 of paragraph 2 ends at {2, 7}.
    for (size_t i = 0; i < count; ++i) {
        const Paragraph& p = content.para(i);
        for (size_t k = 0; k < p.formats.size() && k < p.chars.size(); ++k)
            if (p.formats[k].comment) context.comment_ends[*p.formats[k].comment] = Position{i, k + 1};
    }
    if (const PackageExtras* extras = content.package_extras.get()) {
        for (const auto& [name, bytes] : extras->kept_parts) context.kept_names.insert(name);
        for (const Relationship& rel : extras->kept_relationships) context.kept_names.insert(rel.id);
    }

    for (size_t i = 0; i < count;) {
        const Paragraph& p = content.para(i);
        if (!p.table_cell) {
            write_paragraph_xml(out, content, i, lists.ids[i].list, lists.ids[i].num_id, context);
            ++i;
            continue;
        }
        size_t end = i + 1;
        // The id is compared too, so two tables that touch stay separate.
        while (end < count && content.para(end).table_cell &&
               content.para(end).table_cell->table_id == p.table_cell->table_id)
            ++end;
        write_table_xml(out, content, i, end, lists, context);
        i = end;
    }
    // A range still open after the last paragraph gets its end in an extra paragraph, so that no
    // started range is left unclosed.
    if (context.open_comment) {
        out += "<w:p>";
        write_comment_range_end(context, out);
        out += "</w:p>";
    }
    // Word expects a paragraph after a table that ends the body.
    if (count > 0 && content.para(count - 1).table_cell) out += "<w:p/>";
    write_section_properties(out, content);
    return result;
}

}  // namespace quorvel
