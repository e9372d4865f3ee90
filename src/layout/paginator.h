#pragma once
// Pagination: places the rows of paragraphs and whole tables on pages, from the start or from
// where an earlier layout stood, until the caller says the rest may keep its placement.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/shaping.h"
#include "layout/layout.h"
#include "layout/paragraph_requests.h"

namespace quorvel::layout_detail {

// Lines, cells and pictures of the paragraphs one pagination pass placed, with where each began.
struct Placed {
    std::vector<LineBox> lines;
    std::vector<CellBox> cells;
    std::vector<PictureBox> pictures;
    std::vector<uint64_t> first_line;    // per paragraph from the pass's first
    std::vector<ParagraphMemo> memos;    // likewise
    bool reached_end = false;            // then both end with an entry for the document's end
};

struct Resume {
    size_t paragraph = 0;
    float y = 0;
    uint64_t page = 0;
    uint64_t lines = 0;  // lines, cells and pictures placed before it
    uint64_t cells = 0;
    uint64_t pictures = 0;
};

class Paginator {
public:
    Paginator(const DocContent& content, const PageFrame& frame, const std::vector<GalleyRef>& galleys,
              std::vector<ListMarker>& markers, const std::vector<ParaShape>& shapes,
              const std::vector<uint32_t>& default_grid, const Resume& from, Placed& out)
        : content_(content), frame_(frame), galleys_(galleys), markers_(markers), shapes_(shapes),
          default_grid_(default_grid), from_(from), out_(out), y_(from.y), page_(from.page) {}

    // Places units (body paragraphs and whole tables) from the resume point until stop(index, y)
    // says a unit may keep its earlier placement; returns that index (or the paragraph count).
    template <class Stop>
    size_t run(Stop&& stop) {
        const size_t n = content_.paragraphs.size();
        size_t p = from_.paragraph;
        while (p < n) {
            if (stop(p, y_)) return p;
            const Paragraph& para = content_.para(p);
            if (!para.table_cell) {
                remember(p, true);
                place_body_paragraph(p);
                ++p;
                continue;
            }
            size_t e = p + 1;
            while (e < n && content_.para(e).table_cell && content_.para(e).table_cell->table_id == para.table_cell->table_id)
                ++e;
            place_table(p, e);
            p = e;
        }
        if (stop(n, y_)) return n;
        remember(n, true);
        out_.first_line.push_back(line_index());
        out_.reached_end = true;
        return n;
    }

    uint64_t page() const { return page_; }

private:
    uint64_t line_index() const { return from_.lines + out_.lines.size(); }

    void remember(size_t p, bool unit_start);
    float anchor_x(const Paragraph& p, float text_x, float wrap) const;
    void new_page();
    void place_body_paragraph(size_t p);
    void place_table(size_t t, size_t e);
    // Whether the table row starting at paragraph r (before e) has a cell in this column that
    // continues a vertical merge, so the cell above has no bottom edge of its own.
    bool merge_continues_below(size_t r, size_t e, uint16_t column) const;
    void place_pictures(size_t p, uint64_t page, float top, float text_x, float wrap);

    const DocContent& content_;
    const PageFrame& frame_;
    const std::vector<GalleyRef>& galleys_;
    std::vector<ListMarker>& markers_;
    const std::vector<ParaShape>& shapes_;
    const std::vector<uint32_t>& default_grid_;
    const Resume from_;
    Placed& out_;
    float y_ = 0;
    uint64_t page_ = 0;
};

}  // namespace quorvel::layout_detail
