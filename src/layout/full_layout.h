#pragma once
// The layout of a whole document, and the steps a relayout shares with it.
#include <bit>
#include <cstdint>
#include <vector>

#include "layout/layout.h"
#include "layout/paragraph_requests.h"

namespace quorvel::layout_detail {

inline uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// Marker galleys of every paragraph; x is left to the pagination (0 without a marker).
// A marker that still has its galley and the text it had (an unchanged paragraph whose number
// did not move) keeps its galley without a look-up; the cache still keeps it, as used.
void update_markers(const DocContent& content, float scale, GalleyCache& cache, std::vector<ListMarker>& markers);

void finish(const DocContent& content, float zoom, const PageFrame& frame, GalleyCache& cache, DocLayout& out);

void layout_full(const DocContent& content, float zoom, const PageFrame& frame, const std::vector<ParaShape>& shapes,
                 const std::vector<uint32_t>& default_grid, GalleyCache& cache, DocLayout& out);

}  // namespace quorvel::layout_detail
