#include "gui/shaping.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <mutex>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "core/utf8.h"
#include "gui/unicode_tables.h"
#include "gui/word_cache.h"

namespace quorvel {

namespace {

using namespace shaping_detail;

// A tab has a fixed advance of this many spaces; it does not move to a tab stop.
constexpr float kTabSpaces = 4.0f;
// Metrics used when no face at all is registered, so rows still have a height.
constexpr float kBareAscent = 0.8f;
constexpr float kBareHeight = 1.2f;
constexpr float kBareAdvance = 0.5f;

// One code point of the text on its way through the Shaper. ch and sec come from
// collect_code_points, the face and its metrics from choose_faces, the advance and drawn glyphs
// from shaping; place_rows may still widen the advance to justify a row.
struct Cp {
    char32_t ch = 0;
    uint32_t sec = 0;
    // Stays -1 when the section's family has no faces.
    int face = -1;  // index into Galley::faces
    float adv = 0;
    float ascent = 0;
    float height = 0;
    // Index into Shaper::pending_. Only the first code point of a cluster has drawn glyphs; the
    // others keep a count of 0.
    uint32_t drawn_start = 0;
    uint32_t drawn_count = 0;
    // False for the later code points of a cluster, such as the second letter of a ligature,
    // before which no row may break.
    bool cluster_start = true;
};

// A shaped glyph relative to the x of the code point that starts its cluster.
struct Pending {
    uint32_t glyph = 0;
    uint16_t face = 0;
    float dx = 0;
    float dy = 0;
};

// Half-open range of code points. A line feed that ends the row is inside the range, so
// consecutive rows cover the text without gaps.
struct RowSpan {
    size_t start = 0;
    size_t end = 0;
    bool newline = false;
};

class Shaper {
public:
    Shaper(const FontRegistry& reg, const ShapeRequest& req) : reg_(reg), req_(req), g_(std::make_shared<Galley>()) {}

    // `spent`: the request itself, when the galley may keep it as its source instead of a copy.
    GalleyRef run(ShapeRequest* spent = nullptr) {
        g_->wrap_width = req_.wrap_width;
        collect_code_points();
        {
            // Held through placement, because faces_locked is read for face lists and again for
            // the height of an empty row.
            std::shared_lock lock(reg_.mutex());
            choose_faces();
            shape_all();
            std::vector<RowSpan> rows = break_rows();
            place_rows(rows);
        }
        // Everything that reads the request's text is done by now; when `spent` is given it is the
        // same object as req_, and the move below empties it.
        if (!req_.keep_drawn) {
            // Off screen a galley is only its rows; drawable() brings back the glyphs.
            std::vector<Glyph>().swap(g_->glyphs);
            auto source = spent ? std::make_shared<ShapeRequest>(std::move(*spent)) : std::make_shared<ShapeRequest>(req_);
            // The kept request asks for drawn glyphs, so the galley shaped from it is complete and
            // has no source of its own.
            source->keep_drawn = true;
            g_->source = std::move(source);
        }
        return g_;
    }

private:
    const TextStyle& style(uint32_t sec) const { return g_->styles[sec]; }

    void append_text(size_t begin, size_t end, uint32_t sec) {
        if (end <= begin) return;
        for (char32_t c : utf8_to_code_points(std::string_view(req_.text).substr(begin, end - begin))) {
            Cp cp;
            cp.ch = c;
            cp.sec = sec;
            cps_.push_back(cp);
        }
    }

    // Sections are taken in byte order; bytes outside every section take the neighbouring style.
    void collect_code_points() {
        const size_t size = req_.text.size();
        // UTF-8 never has more code points than bytes, so the byte count is an upper bound.
        cps_.reserve(size);
        if (req_.sections.empty()) {
            g_->styles.push_back(TextStyle{});
            append_text(0, size, 0);
            return;
        }
        std::vector<size_t> order(req_.sections.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // Only indexes are sorted, since the request is const. Styles are stored in this sorted
        // order, so a glyph's section number refers to it and not to the request's order; sections
        // with equal starts keep their relative order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return req_.sections[a].byte_start < req_.sections[b].byte_start;
        });
        size_t cursor = 0;
        for (size_t k : order) {
            const TextSection& s = req_.sections[k];
            const auto idx = static_cast<uint32_t>(g_->styles.size());
            g_->styles.push_back(s.style);
            // Clamping to the cursor gives overlapping bytes to the earlier section. With sections
            // [0, 5) and [3, 8), the second is cut to [5, 8), and no byte is taken twice.
            const size_t b = std::clamp(s.byte_start, cursor, size);
            const size_t e = std::clamp(s.byte_end, b, size);
            // A gap takes the style of the section before it; text ahead of the first section
            // takes the first one's style.
            append_text(cursor, b, idx == 0 ? 0 : idx - 1);
            append_text(b, e, idx);
            cursor = e;
        }
        append_text(cursor, size, static_cast<uint32_t>(g_->styles.size() - 1));
    }

    // Returns the face's place in the galley's own list, adding it when new. Glyphs store this
    // index, so entries are not reordered or removed.
    int face_index(const FontFaceRef& f) {
        for (size_t i = 0; i < g_->faces.size(); ++i)
            if (g_->faces[i] == f) return static_cast<int>(i);
        g_->faces.push_back(f);
        return static_cast<int>(g_->faces.size() - 1);
    }

    // Per code point, the first face of the family's list whose cmap has it; a combining mark
    // stays with the face of its base when that face has the mark.
    void choose_faces() {
        // A section's face list, and the face chosen last with its metrics, stay from one code
        // point to the next: most runs are long and have one face.
        uint32_t list_sec = UINT32_MAX;
        const TextStyle* st = nullptr;
        const std::vector<FontFaceRef>* list = nullptr;
        const FontFace* last_face = nullptr;
        uint32_t last_sec = UINT32_MAX;
        int last_index = -1;
        float last_ascent = 0, last_height = 0;
        for (size_t i = 0; i < cps_.size(); ++i) {
            Cp& cp = cps_[i];
            if (cp.sec != list_sec) {
                list_sec = cp.sec;
                st = &style(cp.sec);
                list = &reg_.faces_locked(st->family);
            }
            // face stays -1, and the bare metrics stand in for the missing font.
            if (list->empty()) {
                cp.ascent = kBareAscent * st->size_px;
                cp.height = kBareHeight * st->size_px;
                continue;
            }
            // The first face of the list also serves controls and characters that no face covers.
            const FontFaceRef* chosen = &list->front();
            if (!is_control(cp.ch)) {
                // The previous code point may itself be a mark, so a chain of marks follows its
                // base from one to the next.
                if (i > 0 && cps_[i - 1].face >= 0 && is_mark(cp.ch) &&
                    g_->faces[cps_[i - 1].face]->covers(cp.ch)) {
                    // This points into g_->faces itself. face_index finds that face and returns
                    // before it would push, so the pointer is not invalidated.
                    chosen = &g_->faces[cps_[i - 1].face];
                } else {
                    for (const auto& f : *list) {
                        if (f->covers(cp.ch)) {
                            chosen = &f;
                            break;
                        }
                    }
                }
            }
            // The metrics depend on the section's size as well as the face, so a change of either
            // refreshes them.
            if (chosen->get() != last_face || cp.sec != last_sec) {
                last_face = chosen->get();
                last_sec = cp.sec;
                last_index = face_index(*chosen);
                last_ascent = (*chosen)->ascent(st->size_px);
                last_height = (*chosen)->height(st->size_px);
            }
            cp.face = last_index;
            cp.ascent = last_ascent;
            cp.height = last_height;
        }
    }

    // Code points that bypass HarfBuzz: those without a face, and controls.
    bool special(size_t i) const { return cps_[i].face < 0 || is_control(cps_[i].ch); }

    void shape_all() {
        const size_t n = cps_.size();
        if (n == 0) return;
        // Freed on every way out: a run that runs out of memory throws through here.
        const std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> owned(hb_buffer_create(), &hb_buffer_destroy);
        hb_buffer_t* buf = owned.get();
        size_t i = 0;
        while (i < n) {
            if (special(i)) {
                shape_special(i);
                ++i;
                continue;
            }
            hb_script_t script = strong_script(cps_[i].ch);
            size_t j = i + 1;
            while (j < n && !special(j) && cps_[j].sec == cps_[i].sec && cps_[j].face == cps_[i].face) {
                const hb_script_t s = strong_script(cps_[j].ch);
                if (s != HB_SCRIPT_INVALID) {
                    if (script == HB_SCRIPT_INVALID) script = s;
                    else if (s != script) break;
                }
                ++j;
            }
            shape_run(buf, i, j, script);
            i = j;
        }
    }

    // Sets an advance and no drawn glyphs. Controls other than tab keep the advance of 0,
    // including the line feed, which still has its place in the row.
    void shape_special(size_t i) {
        Cp& cp = cps_[i];
        const float px = style(cp.sec).size_px;
        if (cp.face < 0) {
            cp.adv = is_control(cp.ch) ? 0.0f : kBareAdvance * px;
            return;
        }
        if (cp.ch == '\t') {
            const FontFace& f = *g_->faces[cp.face];
            // With a space 4.5 pixels wide, a tab is 18.
            cp.adv = kTabSpaces * f.advance(f.glyph_for(U' '), px);
        }
    }

    // Words and the spaces between them are shaped one by one and kept in the word cache, in
    // font units, so a zoom change or an edit elsewhere in the paragraph reuses them.
    void shape_run(hb_buffer_t* buf, size_t i, size_t j, hb_script_t script) {
        size_t s = i;
        while (s < j) {
            size_t e = s + 1;
            // "ab  c" gives four segments: "ab", each of the two spaces, and "c". Spaces stay
            // single so that one cached entry serves runs of any length.
            if (!splits_words(cps_[s].ch))
                while (e < j && !splits_words(cps_[e].ch)) ++e;
            while (e < j && is_mark(cps_[e].ch)) ++e;  // a mark stays with its base
            shape_segment(buf, s, e, script);
            s = e;
        }
    }

    void shape_segment(hb_buffer_t* buf, size_t i, size_t j, hb_script_t script) {
        const FontFace& face = *g_->faces[cps_[i].face];
        // Converts font units to pixels: at 16 px and 1000 units per em, an advance of 500 becomes
        // 8 pixels.
        const float scale = style(cps_[i].sec).size_px / face.units_per_em();
        word_.resize(j - i);
        for (size_t k = i; k < j; ++k) word_[k - i] = cps_[k].ch;
        const std::span<const WordGlyph> glyphs = shaped_word(buf, face, script, word_);
        const size_t count = glyphs.size();
        size_t k = 0;
        while (k < count) {
            // Cluster values count from the word's start, so adding i gives an index into cps_.
            const size_t c = i + glyphs[k].cluster;
            size_t m = k;
            while (m < count && i + glyphs[m].cluster == c) ++m;
            // The cluster covers the code points up to the next cluster's start, or up to the
            // segment's end for the last one.
            size_t next = m < count ? i + glyphs[m].cluster : j;
            if (c >= j) break;  // cannot happen for a left-to-right run
            if (next <= c || next > j) next = c + 1;
            Cp& first = cps_[c];
            first.drawn_start = static_cast<uint32_t>(pending_.size());
            first.drawn_count = static_cast<uint32_t>(m - k);
            float pen = 0;
            for (size_t q = k; q < m; ++q) {
                const WordGlyph& wg = glyphs[q];
                // Offsets are measured from the cluster's start and not from the row's, since rows
                // are not known yet. HarfBuzz's y grows upwards and the galley's downwards, hence
                // the minus sign.
                pending_.push_back(Pending{wg.glyph, static_cast<uint16_t>(first.face),
                                           pen + static_cast<float>(wg.x_offset) * scale,
                                           -static_cast<float>(wg.y_offset) * scale});
                pen += static_cast<float>(wg.x_advance) * scale;
            }
            // A cluster's width is shared evenly among its code points: an "ffi" ligature 15
            // pixels wide gives each letter 5, so every code point has its own x position.
            const float share = pen / static_cast<float>(next - c);
            for (size_t t = c; t < next; ++t) {
                cps_[t].adv = share;
                cps_[t].cluster_start = t == c;
            }
            k = m;
        }
    }

    // Keeps a row from starting inside a cluster, with a combining mark, or with a format
    // character such as the zero width joiner.
    bool can_break_before(size_t i) const {
        const Cp& cp = cps_[i];
        return cp.cluster_start && !is_mark(cp.ch) && category(cp.ch) != HB_UNICODE_GENERAL_CATEGORY_FORMAT;
    }

    // Greedy: a row ends after white space; a word alone wider than the row breaks before the
    // character that overflows; the breaking white space stays at the row's end.
    std::vector<RowSpan> break_rows() const {
        std::vector<RowSpan> rows;
        const size_t n = cps_.size();
        const float wrap = req_.wrap_width;
        // An infinite wrap width leaves line feeds as the only row ends.
        const bool bounded = std::isfinite(wrap);
        size_t start = 0, last_break = 0, i = 0;
        float x = 0;
        while (i < n) {
            const Cp& cp = cps_[i];
            if (cp.ch == '\n') {
                rows.push_back({start, i + 1, true});
                start = last_break = ++i;
                x = 0;
                continue;
            }
            // White space is added without a check against the width, so it may hang past the edge
            // but never starts a new row by itself.
            if (breaks_after(cp.ch)) {
                x += cp.adv;
                last_break = ++i;
                continue;
            }
            // Requiring i > start gives each row at least one character, so the loop advances even
            // when a single glyph is wider than the row.
            if (bounded && i > start && x + cp.adv > wrap && can_break_before(i)) {
                // With wrap 50 and characters 10 wide, "abc defg" overflows at "e" (50 + 10). The
                // last break is 4, so the row is [0, 4) and i goes back to "d", whose word is
                // measured again from 0.
                const size_t brk = last_break > start ? last_break : i;
                rows.push_back({start, brk, false});
                start = last_break = i = brk;
                x = 0;
                continue;
            }
            x += cp.adv;
            ++i;
        }
        // Added unconditionally: empty text gives one empty row, and text ending in a line feed
        // gets an empty row after it.
        rows.push_back({start, n, false});
        return rows;
    }

    void place_rows(const std::vector<RowSpan>& rows) {
        const bool bounded = std::isfinite(req_.wrap_width);
        g_->glyphs.reserve(cps_.size());
        const bool keep_drawn = req_.keep_drawn;
        if (keep_drawn) g_->drawn.reserve(pending_.size());
        uint32_t drawn_total = 0;
        float top = 0;
        bool first_row = true;
        for (size_t r = 0; r < rows.size(); ++r) {
            const RowSpan& span = rows[r];
            // The row's width leaves out the line feed and trailing white space, so neither shifts
            // centred or right-aligned text.
            size_t content_end = span.end - (span.newline ? 1 : 0);
            while (content_end > span.start && breaks_after(cps_[content_end - 1].ch)) --content_end;
            float width = 0;
            for (size_t k = span.start; k < content_end; ++k) width += cps_[k].adv;
            // The last row keeps its natural width.
            if (req_.justify && bounded && r + 1 < rows.size() && width < req_.wrap_width) {
                size_t spaces = 0;
                for (size_t k = span.start; k < content_end; ++k) spaces += breaks_after(cps_[k].ch) ? 1 : 0;
                if (spaces > 0) {
                    // With a wrap width of 100, a width of 88 and 3 spaces, each space grows by 4.
                    // The change goes into cps_, where the glyph loop below picks it up; trailing
                    // white space is not stretched.
                    const float extra = (req_.wrap_width - width) / static_cast<float>(spaces);
                    for (size_t k = span.start; k < content_end; ++k)
                        if (breaks_after(cps_[k].ch)) cps_[k].adv += extra;
                    width = req_.wrap_width;
                }
            }
            GalleyRow row;
            // One Glyph is pushed per code point in text order, so code point indexes serve as
            // glyph indexes.
            row.glyph_start = span.start;
            row.glyph_count = span.end - span.start;
            row.ends_with_newline = span.newline;
            row.width = width;
            // Rows are placed around x = 0 as the anchor, so centred and right-aligned rows have
            // negative positions.
            row.left = req_.align == TextAlign::Center ? -width / 2
                       : req_.align == TextAlign::Right ? -width
                                                        : 0.0f;

            // Each glyph sits at the bottom of its line height; the row holds the tallest.
            float above = 0, below = 0;
            // Extra line height goes above the text. With ascent 12, height 15 and a line height
            // of 20, 3 lies under the baseline and 17 above, which adds up to 20.
            auto take = [&](float ascent, float height, const TextStyle& st) {
                const float under = height - ascent;
                above = std::max(above, st.line_height.value_or(height) - under);
                below = std::max(below, under);
            };
            if (span.start == span.end) {
                // An empty row at the end takes the style of the last code point. With no text at
                // all style 0 is used, which exists because collect_code_points pushes at least
                // one.
                const uint32_t sec = span.start < cps_.size() ? cps_[span.start].sec
                                     : cps_.empty()           ? 0
                                                              : cps_.back().sec;
                const TextStyle& st = style(sec);
                const auto& list = reg_.faces_locked(st.family);
                if (list.empty()) take(kBareAscent * st.size_px, kBareHeight * st.size_px, st);
                else take(list.front()->ascent(st.size_px), list.front()->height(st.size_px), st);
            } else {
                for (size_t k = span.start; k < span.end; ++k) take(cps_[k].ascent, cps_[k].height, style(cps_[k].sec));
            }
            row.top = top;
            row.baseline = top + above;
            row.bottom = row.baseline + below;
            top = row.bottom;

            float x = row.left;
            for (size_t k = span.start; k < span.end; ++k) {
                const Cp& cp = cps_[k];
                Glyph gl;
                gl.chr = cp.ch;
                gl.x = x;
                gl.advance = cp.adv;
                gl.baseline = row.baseline;
                gl.ascent = cp.ascent;
                gl.height = cp.height;
                gl.section = cp.sec;
                gl.face = cp.face >= 0 ? static_cast<uint16_t>(cp.face) : kNoFace;
                // Drawn glyphs are numbered afresh in row order, so those of a row lie together in
                // `drawn`.
                gl.first_drawn = drawn_total;
                gl.drawn_count = cp.drawn_count;
                drawn_total += cp.drawn_count;
                if (keep_drawn) {
                    for (uint32_t d = 0; d < cp.drawn_count; ++d) {
                        const Pending& p = pending_[cp.drawn_start + d];
                        // Only now are x and the baseline final, after alignment and
                        // justification, so the cluster-relative offsets are resolved here.
                        g_->drawn.push_back(
                            DrawnGlyph{p.glyph, p.face, cp.sec, x + p.dx, row.baseline + p.dy, style(cp.sec).size_px});
                    }
                }
                g_->glyphs.push_back(gl);
                x += cp.adv;
            }
            // The first row sets the bounds outright, so that 0 is not drawn into them when no row
            // reaches it.
            if (first_row) {
                g_->min_x = row.left;
                g_->max_x = row.left + width;
                first_row = false;
            } else {
                g_->min_x = std::min(g_->min_x, row.left);
                g_->max_x = std::max(g_->max_x, row.left + width);
            }
            g_->rows.push_back(row);
        }
    }

    const FontRegistry& reg_;
    // A reference, so the request must outlive run.
    const ShapeRequest& req_;
    std::shared_ptr<Galley> g_;
    std::vector<Cp> cps_;
    std::vector<Pending> pending_;
    // Kept between segments so that its storage is reused.
    std::u32string word_;
};


}  // namespace

GalleyRef shape(const FontRegistry& registry, const ShapeRequest& request) { return Shaper(registry, request).run(); }

GalleyRef shape(const ShapeRequest& request) { return shape(FontRegistry::global(), request); }

// The request's contents are taken over only when keep_drawn is off; otherwise it is left as it
// was.
GalleyRef shape(ShapeRequest&& request) { return Shaper(FontRegistry::global(), request).run(&request); }

namespace {

// Galleys shaped again with their drawn glyphs, for those laid out without them. The most
// recently painted stay, up to a number of glyphs, so a page on screen is shaped once; those of
// galleys no longer alive (a closed tab's, an edited paragraph's) are swept out now and then.
class DrawableCache {
public:
    static constexpr size_t kGlyphLimit = 250000;
    // A sweep looks at every entry, so the next comes once as many new entries as it left
    // were made, and not before this many: a few looks per new entry, whatever the size.
    static constexpr size_t kSweepAfter = 64;

    GalleyRef get(const GalleyRef& galley) {
        std::lock_guard lock(mutex_);
        auto it = map_.find(galley.get());
        if (it != map_.end()) {
            if (it->second.original.lock() == galley) {
                order_.splice(order_.begin(), order_, it->second.place);
                return it->second.full;
            }
            drop(it);  // another galley at a freed one's address
        }
        if (++added_ >= sweep_after_) sweep();
        GalleyRef full = shape(*galley->source);
        order_.push_front(galley.get());
        map_.emplace(galley.get(), Entry{galley, full, order_.begin()});
        glyphs_ += weight(*full);
        while (glyphs_ > kGlyphLimit && order_.size() > 1) drop(map_.find(order_.back()));
        return full;
    }

    void forget_unused() {
        std::lock_guard lock(mutex_);
        sweep();
    }

    size_t size() {
        std::lock_guard lock(mutex_);
        return map_.size();
    }

private:
    struct Entry {
        // Weak, so the cache does not keep the original alive.
        std::weak_ptr<const Galley> original;
        GalleyRef full;
        std::list<const Galley*>::iterator place;
    };
    // An empty galley still takes an entry, so it counts as one glyph and the bound holds.
    static size_t weight(const Galley& g) { return std::max<size_t>(g.glyphs.size(), 1); }
    void drop(std::unordered_map<const Galley*, Entry>::iterator it) {
        glyphs_ -= weight(*it->second.full);
        order_.erase(it->second.place);
        map_.erase(it);
    }
    void sweep() {
        for (auto it = map_.begin(); it != map_.end();) {
            const auto next = std::next(it);
            if (it->second.original.expired()) drop(it);
            it = next;
        }
        added_ = 0;
        sweep_after_ = std::max(kSweepAfter, map_.size());
    }
    std::mutex mutex_;
    std::unordered_map<const Galley*, Entry> map_;
    std::list<const Galley*> order_;  // most recent first
    size_t glyphs_ = 0;
    size_t added_ = 0;  // entries made since the last sweep
    size_t sweep_after_ = kSweepAfter;
};

DrawableCache& drawable_cache() {
    static DrawableCache cache;
    return cache;
}

}  // namespace

GalleyRef drawable(const GalleyRef& galley) {
    if (!galley || !galley->source) return galley;
    return drawable_cache().get(galley);
}

void forget_unused_drawables() { drawable_cache().forget_unused(); }

size_t drawable_cache_size() { return drawable_cache().size(); }

float row_height(const FontRegistry& registry, FontFamily family, float size_px) {
    std::shared_lock lock(registry.mutex());
    const auto& list = registry.faces_locked(family);
    if (list.empty()) return kBareHeight * size_px;
    const FontFace& f = *list.front();
    // The same sum a shaped row makes, so the two agree to the bit.
    const float height = f.height(size_px);
    const float under = height - f.ascent(size_px);
    // Not simplified to `height`: in floating point, subtracting and adding again can round
    // differently, and place_rows computes it this way.
    return (height - under) + under;
}

float row_height(FontFamily family, float size_px) { return row_height(FontRegistry::global(), family, size_px); }

// Follows the order of choose_faces without its rule for marks. Null means the family has no
// faces; a character none of them covers gets the first face.
FontFaceRef face_for(const FontRegistry& registry, FontFamily family, char32_t cp) {
    std::shared_lock lock(registry.mutex());
    const auto& list = registry.faces_locked(family);
    if (list.empty()) return nullptr;
    for (const auto& f : list)
        if (f->covers(cp)) return f;
    return list.front();
}

}  // namespace quorvel
