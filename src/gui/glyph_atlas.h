#pragma once
// Glyph images rasterised by FreeType into texture pages, looked up by face, glyph id and size.
// Galleys hold no atlas coordinates, so the atlas may grow or start over without reshaping.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gui/font_registry.h"
#include "gui/texture.h"

namespace quorvel {

struct AtlasGlyph {
    bool visible = false;  // false for blank glyphs (spaces) and glyphs that could not be drawn
    uint32_t page = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // The image's corners relative to the pen position on the baseline, in pixels (y down).
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class GlyphAtlas {
public:
    // Pages are page_size square. When more than max_pages would be needed, the frame that needs
    // them still gets one more page, and the next begin_frame starts the atlas over.
    explicit GlyphAtlas(int page_size = 1024, int max_pages = 4);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Horizontal pen positions are drawn at quarter pixels.
    static constexpr int kSubpixelSteps = 4;

    // Destroys textures left over from the last frame and starts over after an overflow.
    void begin_frame(TextureBackend& textures);
    // The glyph's image, rasterised on first use. `subpixel` is the pen's fractional x in
    // quarters (0 to 3). The reference stays valid until the next begin_frame or reset.
    const AtlasGlyph& glyph(const FontFace& face, uint32_t glyph_id, float size_px, int subpixel = 0);
    // Sends changed pages to their textures; call before using texture().
    void upload(TextureBackend& textures);
    TextureId texture(uint32_t page) const { return page < pages_.size() ? pages_[page].texture : TextureId{}; }

    // Drops every glyph; their textures are destroyed at the next begin_frame.
    void reset();
    // Destroys every texture now (the backend is going away).
    void release(TextureBackend& textures);

    int page_size() const { return page_size_; }
    size_t page_count() const { return pages_.size(); }
    size_t glyph_count() const { return glyphs_.size(); }
    uint64_t resets() const { return resets_; }
    const std::vector<uint8_t>& page_pixels(uint32_t page) const { return pages_[page].pixels; }

private:
    struct Page {
        std::vector<uint8_t> pixels;  // RGBA, white with coverage in alpha
        TextureId texture;
        int shelf_y = 0, shelf_h = 0, cursor_x = 0;
        int dirty_y0 = 0, dirty_y1 = 0;  // rows changed since the last upload
    };
    struct Key {
        uint64_t face;
        uint32_t glyph;
        int32_t size_64;
        int32_t subpixel;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    struct FtFace;

    FtFace* ft_face(const FontFace& face);
    bool place(int w, int h, uint32_t& page, int& x, int& y);
    Page& new_page();

    int page_size_;
    int max_pages_;
    void* library_ = nullptr;  // FT_Library
    std::unordered_map<uint64_t, std::unique_ptr<FtFace>> faces_;
    std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
    std::vector<Page> pages_;
    std::vector<TextureId> retired_;
    bool overflowed_ = false;
    uint64_t resets_ = 0;
};

}  // namespace quorvel
