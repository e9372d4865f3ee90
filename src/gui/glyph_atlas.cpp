/*
 * Rasterises glyphs with FreeType when they are first asked for and packs them into square RGBA
 * pages held in memory. glyph() writes pixels and widens the page's dirty rows; upload() then
 * brings the textures up to date, so it has to follow the frame's glyph() calls. begin_frame()
 * destroys retired textures and restarts an overflowed atlas, which keeps glyph coordinates valid
 * for the frame in between.
 */
#include "gui/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace quorvel {

// The destructor body closes the face before the bytes member is released. A size_64 of -1 means
// no size is set yet; requested ones are at least 1.
struct GlyphAtlas::FtFace {
    FT_Face face = nullptr;
    FontBytes bytes;  // FreeType reads from these for the life of the face
    int32_t size_64 = -1;
    ~FtFace() {
        if (face) FT_Done_Face(face);
    }
};

size_t GlyphAtlas::KeyHash::operator()(const Key& k) const noexcept {
    uint64_t h = k.face * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<uint64_t>(k.glyph) << 32 | static_cast<uint32_t>(k.size_64)) + 0x7F4A7C159E3779B9ull + (h << 6) +
         (h >> 2);
    h ^= static_cast<uint64_t>(k.subpixel) + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
}

GlyphAtlas::GlyphAtlas(int page_size, int max_pages)
    : page_size_(std::max(page_size, 16)), max_pages_(std::max(max_pages, 1)) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

GlyphAtlas::~GlyphAtlas() {
    // Faces belong to the library and have to be closed before it. Destroying textures takes a
    // backend, so that is left to release().
    faces_.clear();
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

GlyphAtlas::FtFace* GlyphAtlas::ft_face(const FontFace& face) {
    auto it = faces_.find(face.serial());
    if (it != faces_.end()) return it->second.get();
    auto f = std::make_unique<FtFace>();
    f->bytes = face.bytes();
    if (!library_ || !f->bytes ||
        FT_New_Memory_Face(static_cast<FT_Library>(library_), f->bytes->data(), static_cast<FT_Long>(f->bytes->size()),
                           static_cast<FT_Long>(face.index()), &f->face) != 0) {
        f->face = nullptr;
    }
    FtFace* raw = f->face ? f.get() : nullptr;
    faces_.emplace(face.serial(), std::move(f));
    return raw;
}

GlyphAtlas::Page& GlyphAtlas::new_page() {
    // The limit is soft: going past it still adds a page, so the current frame gets its glyphs,
    // and begin_frame() resets the atlas later.
    if (static_cast<int>(pages_.size()) >= max_pages_) overflowed_ = true;
    Page p;
    p.pixels.assign(static_cast<size_t>(page_size_) * page_size_ * 4, 0);
    // White with zero alpha: filtering at a glyph's edge then blends alpha alone and brings in no
    // dark fringe.
    for (size_t i = 0; i < p.pixels.size(); i += 4) p.pixels[i] = p.pixels[i + 1] = p.pixels[i + 2] = 255;
    p.dirty_y0 = 0;
    p.dirty_y1 = page_size_;
    pages_.push_back(std::move(p));
    return pages_.back();
}

bool GlyphAtlas::place(int w, int h, uint32_t& page, int& x, int& y) {
    if (w > page_size_ || h > page_size_) return false;
    if (pages_.empty()) new_page();
    Page* p = &pages_.back();
    // Pages fill in rows. On a 256 page with cursor_x at 240, a width of 20 would reach 260, so a
    // new row starts below the tallest glyph of this one. Only the newest page is tried.
    if (p->cursor_x + w > page_size_) {
        p->shelf_y += p->shelf_h;
        p->shelf_h = 0;
        p->cursor_x = 0;
    }
    if (p->shelf_y + h > page_size_) p = &new_page();
    x = p->cursor_x;
    y = p->shelf_y;
    p->cursor_x += w;
    p->shelf_h = std::max(p->shelf_h, h);
    page = static_cast<uint32_t>(pages_.size() - 1);
    return true;
}

const AtlasGlyph& GlyphAtlas::glyph(const FontFace& face, uint32_t glyph_id, float size_px, int subpixel) {
    const Key key{face.serial(), glyph_id, std::max<int32_t>(1, static_cast<int32_t>(std::lround(size_px * 64.0f))),
                  std::clamp(subpixel, 0, kSubpixelSteps - 1)};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    // The entry is stored before rasterising, so an early return below leaves an empty glyph
    // cached: a space or a failed load is not rasterised again until the cache is cleared.
    AtlasGlyph& out = glyphs_[key];

    FtFace* f = ft_face(face);
    if (!f) return out;
    if (f->size_64 != key.size_64) {
        // At 72 dpi a point is a pixel, so the size in 1/64 units passes straight through: 12 px
        // is 768.
        if (FT_Set_Char_Size(f->face, 0, key.size_64, 72, 72) != 0) return out;
        f->size_64 = key.size_64;
    }
    // The shift is in 1/64 pixel. The transform stays on the face, which all offsets share, so it
    // is set again for each new glyph.
    FT_Vector delta{key.subpixel * 64 / kSubpixelSteps, 0};
    FT_Set_Transform(f->face, nullptr, &delta);
    if (FT_Load_Glyph(f->face, glyph_id, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return out;
    FT_GlyphSlot slot = f->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return out;
    const FT_Bitmap& bm = slot->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w == 0 || h == 0) return out;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return out;

    // One pixel of clear border keeps neighbours out of the linear filter.
    uint32_t page = 0;
    int px = 0, py = 0;
    if (!place(w + 2, h + 2, page, px, py)) return out;
    Page& pg = pages_[page];
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t* dst = pg.pixels.data() + (static_cast<size_t>(py + 1 + row) * page_size_ + px + 1) * 4;
        for (int col = 0; col < w; ++col) {
            // Mono bitmaps hold eight pixels a byte, leftmost in the top bit: column 10 is bit 5
            // of byte 1.
            const uint8_t a =
                bm.pixel_mode == FT_PIXEL_MODE_GRAY ? src[col] : ((src[col >> 3] >> (7 - (col & 7))) & 1) ? 255 : 0;
            dst[col * 4 + 3] = a;
        }
    }
    if (pg.dirty_y1 <= pg.dirty_y0) {
        pg.dirty_y0 = py;
        pg.dirty_y1 = py + h + 2;
    } else {
        pg.dirty_y0 = std::min(pg.dirty_y0, py);
        pg.dirty_y1 = std::max(pg.dirty_y1, py + h + 2);
    }

    const float inv = 1.0f / static_cast<float>(page_size_);
    out.visible = true;
    out.page = page;
    out.u0 = static_cast<float>(px + 1) * inv;
    out.v0 = static_cast<float>(py + 1) * inv;
    out.u1 = static_cast<float>(px + 1 + w) * inv;
    out.v1 = static_cast<float>(py + 1 + h) * inv;
    // FreeType counts bitmap_top upwards from the baseline, the quad downwards: a top of 9 with 12
    // rows gives y0 = -9 and y1 = 3.
    out.x0 = static_cast<float>(slot->bitmap_left);
    out.y0 = -static_cast<float>(slot->bitmap_top);
    out.x1 = out.x0 + static_cast<float>(w);
    out.y1 = out.y0 + static_cast<float>(h);
    return out;
}

void GlyphAtlas::upload(TextureBackend& textures) {
    for (Page& p : pages_) {
        if (p.dirty_y1 <= p.dirty_y0 && p.texture) continue;
        const int y0 = std::clamp(p.dirty_y0, 0, page_size_), y1 = std::clamp(p.dirty_y1, y0, page_size_);
        bool done = false;
        if (p.texture && y1 > y0) {
            done = textures.update_rgba(p.texture, 0, y0, page_size_, y1 - y0,
                                        p.pixels.data() + static_cast<size_t>(y0) * page_size_ * 4);
        } else if (p.texture) {
            done = true;
        }
        // A page without a texture and a failed update both end here and send the whole page.
        if (!done) {
            // Quads painted earlier in this frame still use the old texture: keep it to the next frame.
            if (p.texture) retired_.push_back(p.texture);
            p.texture = textures.create_rgba(page_size_, page_size_, p.pixels.data());
        }
        p.dirty_y0 = p.dirty_y1 = 0;
    }
}

void GlyphAtlas::begin_frame(TextureBackend& textures) {
    // The reset comes first so that the textures it retires are destroyed in this same call.
    if (overflowed_) reset();
    for (TextureId id : retired_)
        if (id) textures.destroy(id);
    retired_.clear();
}

void GlyphAtlas::reset() {
    // Textures are only retired, as quads already painted may still use them.
    for (Page& p : pages_)
        if (p.texture) retired_.push_back(p.texture);
    pages_.clear();
    glyphs_.clear();
    faces_.clear();
    overflowed_ = false;
    ++resets_;
}

void GlyphAtlas::release(TextureBackend& textures) {
    // Textures are destroyed before this returns, so no painted quad may still need them. Opened
    // FreeType faces are kept.
    for (Page& p : pages_)
        if (p.texture) retired_.push_back(p.texture);
    pages_.clear();
    glyphs_.clear();
    for (TextureId id : retired_)
        if (id) textures.destroy(id);
    retired_.clear();
}

}  // namespace quorvel
