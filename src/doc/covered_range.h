#pragma once
// The part of one paragraph that a range from start to end covers.
#include <algorithm>

#include "doc/document.h"

namespace quorvel {

struct CoveredRange {
    size_t from = 0;
    size_t to = 0;
    bool whole = false;  // from 0 through the end: the paragraph's mark goes with its characters

    bool touches() const { return from < to || whole; }
};

// Start and end clamped, start <= end, start.paragraph <= i <= end.paragraph.
inline CoveredRange covered_range(const DocContent& content, Position start, Position end, size_t i) {
    const size_t len = content.para(i).chars.size();
    CoveredRange c;
    c.from = i == start.paragraph ? std::min<size_t>(start.offset, len) : 0;
    c.to = i == end.paragraph ? std::min<size_t>(end.offset, len) : len;
    c.whole = c.from == 0 && c.to == len;
    return c;
}

// Changes the format of every covered character from start to end, and the mark of every wholly
// covered paragraph; a paragraph with nothing covered keeps its id.
template <class Change>
void change_covered_formats(DocContent& content, Position start, Position end, Change change) {
    for (size_t i = start.paragraph; i <= end.paragraph; ++i) {
        const CoveredRange c = covered_range(content, start, end, i);
        if (!c.touches()) continue;
        Paragraph& p = paragraph_mut(content, i);
        for (size_t k = c.from; k < c.to; ++k) change(p.formats[k]);
        if (c.whole) change(p.mark_format);
    }
}

}  // namespace quorvel
