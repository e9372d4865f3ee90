#include "layout/full_layout.h"

#include <algorithm>

#include "gui/shaping.h"
#include "layout/paginator.h"

namespace quorvel::layout_detail {

namespace {

template <class Map>
void drop_unused(Map& map, uint64_t stamp) {
    std::erase_if(map, [stamp](const auto& e) { return e.second.stamp != stamp; });
}

void remember_sources(const DocContent& content, uint32_t zoom_bits, LayoutMemo& memo) {
    memo.page_setup = content.page_setup;
    memo.tables = content.tables;
    memo.objects = content.objects;
    memo.zoom_bits = zoom_bits;
    memo.keep_drawn = keeps_drawn(content.paragraphs.size());
}

}  // namespace

// Marker galleys of every paragraph; x is left to the pagination (0 without a marker).
// A marker that still has its galley and the text it had (an unchanged paragraph whose number
// did not move) keeps its galley without a look-up; the cache still keeps it, as used.
void update_markers(const DocContent& content, float scale, GalleyCache& cache, std::vector<ListMarker>& markers) {
    std::vector<std::string> texts = list_marker_texts(content);
    const std::vector<std::string>& before = cache.memo.marker_texts;
    std::vector<const Galley*> kept;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) {
            markers[i] = ListMarker{};
        } else if (markers[i].galley && i < before.size() && before[i] == texts[i]) {
            if (kept.empty() || kept.back() != markers[i].galley.get()) kept.push_back(markers[i].galley.get());
        } else {
            markers[i].galley = shape_marker(content, content.para(i), texts[i], scale, cache);
        }
    }
    if (!kept.empty()) {
        std::sort(kept.begin(), kept.end());
        for (auto& [key, entry] : cache.markers)
            if (std::binary_search(kept.begin(), kept.end(), entry.galley.get())) entry.stamp = cache.stamp;
    }
    drop_unused(cache.markers, cache.stamp);
    cache.memo.marker_texts = std::move(texts);
}

void finish(const DocContent& content, float zoom, const PageFrame& frame, GalleyCache& cache, DocLayout& out) {
    out.revision = content.revision;
    out.page_width = frame.page_width;
    out.page_height = frame.page_height;
    out.zoom = zoom;
    cache.memo.revision = content.revision;
    cache.memo.line_count = out.lines.size();
    cache.memo.valid = true;
}

void layout_full(const DocContent& content, float zoom, const PageFrame& frame, const std::vector<ParaShape>& shapes,
                 const std::vector<uint32_t>& default_grid, GalleyCache& cache, DocLayout& out) {
    const size_t n = content.paragraphs.size();
    cache.memo.valid = false;  // until the layout below is whole
    const uint64_t stamp = ++cache.stamp;
    const uint32_t zoom_bits = bits(zoom);
    const bool keep_drawn = keeps_drawn(n);
    size_t used = 0;
    size_t total_rows = 0;
    std::vector<GalleyCacheEntry*> entries(n);
    MissingGalleys missing;
    for (size_t i = 0; i < n; ++i) {
        const Paragraph& p = content.para(i);
        const GalleyKey key{p.para_id, zoom_bits, bits(shapes[i].wrap)};
        auto it = cache.entries.try_emplace(key).first;
        // A galley kept from a layout of the other rule (the document crossed the length that
        // decides whether glyphs are kept) is shaped again, as an empty cache would shape it.
        if (it->second.stamp != stamp && (!it->second.galley || stored_drawn(*it->second.galley) != keep_drawn))
            missing.add(&it->second, i, p.size());
        if (it->second.stamp != stamp) {
            ++used;
            it->second.stamp = stamp;
            it->second.uses = 0;
        }
        ++it->second.uses;
        entries[i] = &it->second;
    }
    shape_missing(content, frame, shapes, keep_drawn, missing);
    out.galleys.clear();
    out.galleys.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.galleys.push_back(entries[i]->galley);
        total_rows += entries[i]->galley->rows.size();
    }
    // Only the entries this layout used stay.
    if (cache.entries.size() != used) drop_unused(cache.entries, stamp);
    out.markers.assign(n, ListMarker{});
    update_markers(content, frame.scale, cache, out.markers);

    Placed placed;
    placed.lines.reserve(total_rows);
    placed.first_line.reserve(n + 1);
    placed.memos.reserve(n + 1);
    Paginator pg(content, frame, out.galleys, out.markers, shapes, default_grid, Resume{}, placed);
    pg.run([](size_t, float) { return false; });
    out.lines = std::move(placed.lines);
    out.cells = std::move(placed.cells);
    out.pictures = std::move(placed.pictures);
    out.para_first_line = std::move(placed.first_line);
    out.page_count = pg.page() + 1;
    cache.memo.paras = std::move(placed.memos);
    remember_sources(content, zoom_bits, cache.memo);
    finish(content, zoom, frame, cache, out);
}

}  // namespace quorvel::layout_detail

namespace quorvel {

DocLayout layout_document(const DocContent& content, float zoom, GalleyCache& cache) {
    DocLayout out;
    relayout_document(content, zoom, cache, out);
    return out;
}

}  // namespace quorvel
