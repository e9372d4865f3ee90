#include "gui/painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel {

namespace {

bool empty_clip(const ImVec4& c) { return c.z <= c.x || c.w <= c.y; }

ImVec4 intersect(const ImVec4& a, const ImVec4& b) {
    return ImVec4(std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w));
}

Color32 text_color(const Galley& g, uint32_t section, Color32 fallback) {
    const Color32 c = g.styles[section].color;
    return c.a == 0 ? fallback : c;
}

}  // namespace

ImVec4 Painter::clip() const {
    const ImVec2 min = list_.GetClipRectMin(), max = list_.GetClipRectMax();
    return ImVec4(min.x, min.y, max.x, max.y);
}

std::pair<size_t, size_t> Painter::visible_rows(const Galley& g, float origin_y, const ImVec4& clip,
                                                RowRange rows) const {
    const size_t end = std::min(rows.last, g.rows.size());
    const size_t begin = std::min(rows.first, end);
    size_t first = begin, last = end;
    while (first < last && origin_y + g.rows[first].bottom < clip.y) ++first;
    while (last > first && origin_y + g.rows[last - 1].top > clip.w) --last;
    // A row just outside the clip may still reach into it with its ink (accents above its top).
    while (first > begin && row_ink(g, first - 1, origin_y).bottom >= clip.y) --first;
    while (last < end && row_ink(g, last, origin_y).top <= clip.w) ++last;
    return {first, last};
}

void Painter::text_backgrounds(const Galley& g, ImVec2 origin, const ImVec4& clip_rect, RowRange rows) {
    const ImVec4 c = intersect(clip_rect, clip());
    if (empty_clip(c)) return;
    const auto [first, last] = visible_rows(g, origin.y, c, rows);
    list_.PushClipRect(ImVec2(c.x, c.y), ImVec2(c.z, c.w), false);
    for (size_t r = first; r < last; ++r) {
        const GalleyRow& row = g.rows[r];
        auto glyphs = g.row_glyphs(r);
        // The supplying face's own row around the baseline, whatever the line height.
        auto extent = [&](const Glyph& gl) -> std::pair<float, float> {
            const float top = row.baseline - gl.ascent;
            return {top, top + gl.height};
        };
        size_t k = 0;
        while (k < glyphs.size()) {
            const Color32 bg = g.styles[glyphs[k].section].background;
            if (bg.a == 0) {
                ++k;
                continue;
            }
            // One rectangle per run of equal backgrounds and extents, so no seams show between glyphs.
            const auto ext = extent(glyphs[k]);
            const float x0 = glyphs[k].x;
            size_t e = k + 1;
            while (e < glyphs.size() && g.styles[glyphs[e].section].background == bg && extent(glyphs[e]) == ext) ++e;
            const float x1 = glyphs[e - 1].x + glyphs[e - 1].advance;
            if (x1 > x0)
                list_.AddRectFilled(ImVec2(origin.x + x0, origin.y + ext.first), ImVec2(origin.x + x1, origin.y + ext.second),
                                    to_imgui(bg));
            k = e;
        }
    }
    list_.PopClipRect();
}

void Painter::text_glyphs(const Galley& g, ImVec2 origin, Color32 fallback, const ImVec4& clip_rect,
                          RowRange rows) {
    const ImVec4 c = intersect(clip_rect, clip());
    if (empty_clip(c)) return;
    const auto [first, last] = visible_rows(g, origin.y, c, rows);
    if (first >= last) return;

    // Rasterise every glyph first, so the pages reach their textures before any quad is made.
    struct Quad {
        const AtlasGlyph* image;
        float x, y;  // whole-pixel pen position
        ImU32 color;
        bool slant;
    };
    std::vector<Quad> quads;
    size_t d0 = g.drawn.size(), d1 = 0;
    for (size_t r = first; r < last; ++r) {
        for (const Glyph& gl : g.row_glyphs(r)) {
            d0 = std::min<size_t>(d0, gl.first_drawn);
            d1 = std::max<size_t>(d1, gl.first_drawn + gl.drawn_count);
        }
    }
    if (d1 <= d0) {
        d0 = d1 = 0;
    }
    quads.reserve(d1 - d0);
    for (size_t i = d0; i < d1; ++i) {
        const DrawnGlyph& dg = g.drawn[i];
        const float pen_x = origin.x + dg.x;
        const float whole = std::floor(pen_x);
        const int sub = std::clamp(static_cast<int>((pen_x - whole) * GlyphAtlas::kSubpixelSteps), 0,
                                   GlyphAtlas::kSubpixelSteps - 1);
        const AtlasGlyph& img = atlas_.glyph(*g.faces[dg.face], dg.glyph_id, dg.size_px, sub);
        if (!img.visible) continue;
        const TextStyle& st = g.styles[dg.section];
        quads.push_back(Quad{&img, whole, pixel_baseline(origin.y + dg.y), to_imgui(text_color(g, dg.section, fallback)),
                             st.synthetic_italic});
    }
    atlas_.upload(textures_);

    list_.PushClipRect(ImVec2(c.x, c.y), ImVec2(c.z, c.w), false);
    uint32_t page = UINT32_MAX;
    bool pushed = false;
    for (const Quad& q : quads) {
        if (q.image->page != page) {
            if (pushed) list_.PopTextureID();
            page = q.image->page;
            list_.PushTextureID(atlas_.texture(page).imgui());
            pushed = true;
        }
        const AtlasGlyph& a = *q.image;
        // The shear turns about the baseline: a vertex h pixels above it moves h * shear right.
        const float top_shift = q.slant ? -a.y0 * kSyntheticItalicShear : 0.0f;
        const float bottom_shift = q.slant ? -a.y1 * kSyntheticItalicShear : 0.0f;
        const ImVec2 tl(q.x + a.x0 + top_shift, q.y + a.y0), tr(q.x + a.x1 + top_shift, q.y + a.y0);
        const ImVec2 br(q.x + a.x1 + bottom_shift, q.y + a.y1), bl(q.x + a.x0 + bottom_shift, q.y + a.y1);
        list_.PrimReserve(6, 4);
        list_.PrimQuadUV(tl, tr, br, bl, ImVec2(a.u0, a.v0), ImVec2(a.u1, a.v0), ImVec2(a.u1, a.v1),
                         ImVec2(a.u0, a.v1), q.color);
    }
    if (pushed) list_.PopTextureID();
    decorations(g, origin, fallback, first, last);
    list_.PopClipRect();
}

void Painter::decorations(const Galley& g, ImVec2 origin, Color32 fallback, size_t first, size_t last) {
    for (size_t r = first; r < last; ++r) {
        const GalleyRow& row = g.rows[r];
        const float row_end = row.left + row.width;  // trailing white space is not underlined
        for (int kind = 0; kind < 2; ++kind) {
            auto on = [&](const Glyph& gl) {
                const TextStyle& st = g.styles[gl.section];
                return kind == 0 ? st.underline : st.strike;
            };
            auto glyphs = g.row_glyphs(r);
            size_t k = 0;
            while (k < glyphs.size()) {
                if (!on(glyphs[k]) || glyphs[k].x >= row_end) {
                    ++k;
                    continue;
                }
                // A run of one section draws one stroke at that section's face metrics.
                const uint32_t sec = glyphs[k].section;
                size_t e = k + 1;
                while (e < glyphs.size() && glyphs[e].section == sec && glyphs[e].x < row_end) ++e;
                const TextStyle& st = g.styles[sec];
                const float width = std::max(st.size_px / 16.0f, 1.0f);
                float offset = kind == 0 ? st.size_px * 0.1f : -st.size_px * 0.3f;
                if (glyphs[k].face != kNoFace) {
                    const FontFace& f = *g.faces[glyphs[k].face];
                    offset = kind == 0 ? f.underline_offset(st.size_px) : f.strikeout_offset(st.size_px);
                }
                const float x0 = origin.x + glyphs[k].x;
                const float x1 = origin.x + std::min(glyphs[e - 1].x + glyphs[e - 1].advance, row_end);
                const float y = origin.y + row.baseline + offset;
                if (x1 > x0)
                    list_.AddRectFilled(ImVec2(x0, y - width / 2), ImVec2(x1, y + width / 2),
                                        to_imgui(text_color(g, sec, fallback)));
                k = e;
            }
        }
    }
}

void Painter::text(const Galley& g, ImVec2 origin, Color32 fallback, const ImVec4& clip_rect, RowRange rows) {
    text_backgrounds(g, origin, clip_rect, rows);
    text_glyphs(g, origin, fallback, clip_rect, rows);
}

void Painter::line(ImVec2 a, ImVec2 b, float width, Color32 color) {
    if (a.x != b.x && a.y != b.y) {
        list_.AddLine(a, b, to_imgui(color), width);
        return;
    }
    // A stroke along the pixel grid starts on a pixel edge, so that a one-pixel rule fills one
    // row or column of pixels instead of half of two: the nearest to where the toolkit's own
    // line would lie (half a pixel on from the coordinate, so x fills x to x + 1). Its ends are
    // snapped the same way. A horizontal stroke reaches over the vertical ones it meets, so
    // corners close; a vertical one ends where the next one down begins, so the pieces of a
    // border along a merged cell do not overlap (a part-covered pixel drawn twice darkens).
    const bool vertical = a.x == b.x && a.y != b.y;
    auto edge = [&](float at) { return std::round(at + 0.5f - width / 2); };
    const float across = edge(vertical ? a.x : a.y) + width / 2;
    const float lo = vertical ? std::min(a.y, b.y) : std::min(a.x, b.x);
    const float hi = vertical ? std::max(a.y, b.y) : std::max(a.x, b.x);
    const float from = edge(lo), to = edge(hi) + (vertical ? 0.0f : width);
    list_.PathLineTo(vertical ? ImVec2(across, from) : ImVec2(from, across));
    list_.PathLineTo(vertical ? ImVec2(across, to) : ImVec2(to, across));
    list_.PathStroke(to_imgui(color), 0, width);
}

void Painter::rect(ImVec2 min, ImVec2 max, float radius, std::optional<Color32> fill, float stroke_width,
                   Color32 stroke) {
    if (fill) list_.AddRectFilled(min, max, to_imgui(*fill), radius);
    if (stroke_width > 0) list_.AddRect(min, max, to_imgui(stroke), radius, 0, stroke_width);
}

void Painter::image(TextureId texture, ImVec2 min, ImVec2 max, const ImVec4& clip_rect, ImVec2 uv0, ImVec2 uv1,
                    Color32 tint) {
    if (!texture) return;
    const ImVec4 c = intersect(clip_rect, clip());
    if (empty_clip(c)) return;
    list_.PushClipRect(ImVec2(c.x, c.y), ImVec2(c.z, c.w), false);
    list_.AddImage(texture.imgui(), min, max, uv0, uv1, to_imgui(tint));
    list_.PopClipRect();
}

}  // namespace quorvel
