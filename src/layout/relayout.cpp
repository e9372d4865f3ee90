/*
 * Brings an existing layout up to date after an edit by redoing as little of it as it can. The
 * memo in the cache describes the previous layout; if it no longer matches, or too much changed,
 * the work goes to layout_full. Otherwise the unchanged paragraphs at both ends are found, galleys
 * are taken and shaped for the middle, and the paginator runs from the first change until a unit
 * lands at its earlier height. The newly placed records then replace the old ones in place, and
 * those behind them are shifted to the new paragraph, page and index numbers.
 */
#include <algorithm>

#include "gui/shaping.h"
#include "layout/full_layout.h"
#include "layout/layout.h"
#include "layout/paginator.h"
#include "layout/paragraph_requests.h"

namespace quorvel {

using namespace layout_detail;

namespace {

// Replaces v[a, b) with src.
template <class T>
void splice(std::vector<T>& v, size_t a, size_t b, std::vector<T>& src) {
    // Overwrites the part both ranges share, then inserts what src has left or erases the surplus.
    // Replacing [1, 3) with three elements overwrites 1 and 2 and inserts the third at 3. The
    // elements of src are moved from, so they must not be read afterwards.
    const size_t old_len = b - a;
    const size_t k = std::min(old_len, src.size());
    std::move(src.begin(), src.begin() + static_cast<ptrdiff_t>(k), v.begin() + static_cast<ptrdiff_t>(a));
    if (src.size() > old_len)
        v.insert(v.begin() + static_cast<ptrdiff_t>(b), std::make_move_iterator(src.begin() + static_cast<ptrdiff_t>(k)),
                 std::make_move_iterator(src.end()));
    else
        v.erase(v.begin() + static_cast<ptrdiff_t>(a + k), v.begin() + static_cast<ptrdiff_t>(b));
}

uint64_t shifted(uint64_t v, int64_t by) { return static_cast<uint64_t>(static_cast<int64_t>(v) + by); }

bool same_objects(const std::vector<ObjectRef>& a, const std::vector<ObjectRef>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The layout is the one the memo describes, made from the same page, tables and objects.
bool can_resume(const DocContent& content, uint32_t zoom_bits, const LayoutMemo& memo, const DocLayout& out) {
    // Zooms are compared by their bits. keep_drawn is part of the test because a paragraph count
    // crossing kKeepDrawnParagraphs changes how all galleys are requested.
    if (!memo.valid || memo.revision != out.revision || memo.zoom_bits != bits(out.zoom) || memo.zoom_bits != zoom_bits ||
        memo.keep_drawn != keeps_drawn(content.paragraphs.size()))
        return false;
    // The memo and para_first_line hold one entry more than there are paragraphs, for the
    // document's end, hence the + 1. That last entry carries the totals of cells and pictures;
    // testing n == 0 first keeps back() off an empty vector.
    const size_t n = memo.paras.size();
    if (n == 0 || out.galleys.size() + 1 != n || out.markers.size() + 1 != n || out.para_first_line.size() != n ||
        out.lines.size() != memo.line_count || out.cells.size() != memo.paras.back().cells ||
        out.pictures.size() != memo.paras.back().pictures)
        return false;
    // Compares addresses: the layout must still hold the very galleys the memo recorded.
    for (size_t i = 0; i + 1 < n; ++i)
        if (out.galleys[i].get() != memo.paras[i].galley) return false;
    return memo.page_setup == content.page_setup && memo.tables == content.tables && same_objects(memo.objects, content.objects);
}

}  // namespace

void relayout_document(const DocContent& content, float zoom, GalleyCache& cache, DocLayout& out) {
    const PageFrame frame = page_frame(content.page_setup, zoom);
    const std::vector<uint32_t> default_grid{frame.text_width_twips};
    const size_t n = content.paragraphs.size();
    std::vector<ParaShape> shapes(n);
    for (size_t i = 0; i < n; ++i) shapes[i] = para_shape(content, content.para(i), frame, default_grid);
    const uint32_t zoom_bits = bits(zoom);
    LayoutMemo& memo = cache.memo;
    if (!can_resume(content, zoom_bits, memo, out)) {
        layout_full(content, zoom, frame, shapes, default_grid, cache, out);
        return;
    }

    // The paragraphs that changed: [first, new_end) now, [first, old_end) before.
    const size_t old_n = memo.paras.size() - 1;
    // A paragraph counts as unchanged when it is the same object with the same id and wrap width.
    // One altered in place with all three kept would pass as unchanged.
    auto same = [&](size_t now, size_t before) {
        const ParagraphMemo& m = memo.paras[before];
        const Paragraph& p = content.para(now);
        return m.para == &p && m.para_id == p.para_id && bits(m.wrap) == bits(shapes[now].wrap);
    };
    const size_t common = std::min(n, old_n);
    size_t first = 0;
    while (first < common && same(first, first)) ++first;
    // The suffix is limited to common - first so that it cannot overlap the prefix in either
    // version. From A B to A X B, first is 1 and suffix is 1, so the new range is [1, 2), the old
    // one [1, 1) is empty and delta is 1.
    size_t suffix = 0;
    while (suffix < common - first && same(n - 1 - suffix, old_n - 1 - suffix)) ++suffix;
    // A table is placed whole: start at the table that holds or precedes the change.
    if (first > 0 && content.para(first - 1).table_cell) {
        // Memo indexes are valid for the new document here, because everything before first is
        // unchanged.
        --first;
        while (first > 0 && !memo.paras[first].unit_start) --first;
    }
    const size_t new_end = n - suffix;
    const size_t old_end = old_n - suffix;
    const int64_t delta = static_cast<int64_t>(n) - static_cast<int64_t>(old_n);

    // When the changed paragraphs outnumber the document, visiting the old ones to let them go
    // costs more than sweeping the cache once.
    if ((new_end - first) + (old_end - first) > n) {
        // Neither the cache nor the layout has been altered up to this point, so the full layout
        // can still take over.
        layout_full(content, zoom, frame, shapes, default_grid, cache, out);
        return;
    }
    // can_resume refuses an invalid memo, so if an exception cuts the work short, the half-changed
    // layout is not resumed from.
    memo.valid = false;  // until the layout below is whole

    // Galleys: take those of the new paragraphs, then let go of the old ones'.
    ++cache.stamp;
    // Holds addresses of cache entries while more are being added, which relies on the container
    // not moving its elements as it grows.
    std::vector<GalleyCacheEntry*> taken;
    taken.reserve(new_end - first);
    MissingGalleys missing;
    for (size_t i = first; i < new_end; ++i) {
        const Paragraph& p = content.para(i);
        const GalleyKey key{p.para_id, zoom_bits, bits(shapes[i].wrap)};
        GalleyCacheEntry& entry = cache.entries.try_emplace(key).first->second;
        // Tested before uses is raised, so two new paragraphs with the same key ask for one
        // shaping: the second finds uses at 1.
        if (!entry.galley && entry.uses == 0) missing.add(&entry, i, p.size());
        ++entry.uses;
        taken.push_back(&entry);
    }
    shape_missing(content, frame, shapes, memo.keep_drawn, missing);
    std::vector<GalleyRef> fresh;
    fresh.reserve(taken.size());
    for (GalleyCacheEntry* entry : taken) fresh.push_back(entry->galley);
    // Old uses are released after the new ones are taken. An untouched paragraph of a table that
    // is placed again goes from 1 to 2 and back to 1; in the other order it would reach 0 and lose
    // its galley.
    for (size_t j = first; j < old_end; ++j) {
        const GalleyKey key{memo.paras[j].para_id, zoom_bits, bits(memo.paras[j].wrap)};
        auto it = cache.entries.find(key);
        if (it != cache.entries.end() && --it->second.uses == 0) cache.entries.erase(it);
    }
    splice(out.galleys, first, old_end, fresh);
    std::vector<ListMarker> blank(new_end - first);
    splice(out.markers, first, old_end, blank);
    // The texts are kept only while there is one per old paragraph, so that their indexes still
    // match after the splice.
    if (memo.marker_texts.size() == old_n) {
        std::vector<std::string> unknown(new_end - first);
        splice(memo.marker_texts, first, old_end, unknown);
    } else {
        memo.marker_texts.clear();
    }
    // Needs the markers already in the new numbering, and must run before the paginator, which is
    // given the same list.
    update_markers(content, frame.scale, cache, out.markers);

    // Paginate from the first change until a unit starts at the same height as it did before.
    const ParagraphMemo start = memo.paras[first];
    const Resume from{first, start.y, start.page, out.para_first_line[first], start.cells, start.pictures};
    Placed placed;
    Paginator pg(content, frame, out.galleys, out.markers, shapes, default_grid, from, placed);
    size_t stop_old = old_n + 1;  // past the end entry: nothing kept
    pg.run([&](size_t i, float y) {
        if (i < new_end) return false;
        // Translates the new index to the old one: with one paragraph added, 7 now was 6 before.
        // The page is not compared, since a change of page can be made good by shifting; the
        // height must match exactly.
        const size_t j = static_cast<size_t>(static_cast<int64_t>(i) - delta);
        const ParagraphMemo& m = memo.paras[j];
        if (!m.unit_start || bits(m.y) != bits(y)) return false;
        stop_old = j;
        return true;
    });
    const bool kept = stop_old <= old_n;
    // Copied, together with the old line index, before the splices below overwrite the lists they
    // come from.
    const ParagraphMemo kept_from = kept ? memo.paras[stop_old] : memo.paras.back();
    const uint64_t old_lines = kept ? out.para_first_line[stop_old] : out.lines.size();
    const int64_t dpage = kept ? static_cast<int64_t>(pg.page()) - static_cast<int64_t>(kept_from.page) : 0;
    const uint64_t old_pages = out.page_count;

    // Taken before the splice. Lines from here on are kept ones: if they began at 40 and now begin
    // at 30 + 13 = 43, dlines is 3.
    const size_t line_end = from.lines + placed.lines.size();
    const int64_t dlines = static_cast<int64_t>(line_end) - static_cast<int64_t>(old_lines);
    splice(out.lines, from.lines, old_lines, placed.lines);
    if (delta != 0 || dpage != 0)
        for (size_t k = line_end; k < out.lines.size(); ++k) {
            out.lines[k].paragraph = shifted(out.lines[k].paragraph, delta);
            out.lines[k].page = shifted(out.lines[k].page, dpage);
        }
    const size_t cell_end = from.cells + placed.cells.size();
    const int64_t dcells = static_cast<int64_t>(cell_end) - static_cast<int64_t>(kept_from.cells);
    splice(out.cells, from.cells, kept ? kept_from.cells : out.cells.size(), placed.cells);
    if (dpage != 0)
        for (size_t k = cell_end; k < out.cells.size(); ++k) out.cells[k].page = shifted(out.cells[k].page, dpage);
    const size_t picture_end = from.pictures + placed.pictures.size();
    const int64_t dpictures = static_cast<int64_t>(picture_end) - static_cast<int64_t>(kept_from.pictures);
    splice(out.pictures, from.pictures, kept ? kept_from.pictures : out.pictures.size(), placed.pictures);
    if (delta != 0 || dpage != 0)
        for (size_t k = picture_end; k < out.pictures.size(); ++k) {
            out.pictures[k].page = shifted(out.pictures[k].page, dpage);
            out.pictures[k].paragraph = shifted(out.pictures[k].paragraph, delta);
        }

    // Per-paragraph records: the placed ones, then the kept ones shifted.
    const size_t kept_at = first + placed.first_line.size();
    splice(out.para_first_line, first, stop_old, placed.first_line);
    if (dlines != 0)
        for (size_t k = kept_at; k < out.para_first_line.size(); ++k)
            out.para_first_line[k] = shifted(out.para_first_line[k], dlines);
    splice(memo.paras, first, stop_old, placed.memos);
    if (dpage != 0 || dcells != 0 || dpictures != 0)
        for (size_t k = kept_at; k < memo.paras.size(); ++k) {
            // y is left alone: the kept part begins at the same height as before, so the heights
            // in it still hold.
            ParagraphMemo& m = memo.paras[k];
            m.page = shifted(m.page, dpage);
            m.cells = shifted(m.cells, dcells);
            m.pictures = shifted(m.pictures, dpictures);
        }
    // Pages count from 0, hence the + 1. With a kept tail the old count moves with it: 12 pages
    // and dpage = -1 give 11.
    out.page_count = kept ? shifted(old_pages, dpage) : pg.page() + 1;
    // Comes last, when the layout and the memo's paragraph records are all in the new numbering.
    finish(content, zoom, frame, cache, out);
}

}  // namespace quorvel
