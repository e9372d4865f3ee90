#pragma once
// Font faces registered by name and families of them (a primary face, then its fallbacks).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

struct hb_font_t;

namespace quorvel {

using FontBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A registered family. 0 and 1 are the default proportional and monospace families.
struct FontFamily {
    uint32_t id = 0;
    static constexpr FontFamily proportional() { return FontFamily{0}; }
    static constexpr FontFamily monospace() { return FontFamily{1}; }
    friend bool operator==(FontFamily, FontFamily) = default;
};

// True when FreeType reads face `index` of the bytes, so the glyph atlas can draw it.
bool is_drawable_font(std::span<const uint8_t> bytes, unsigned index = 0);

// One face of a font file, immutable once made and safe to shape from several threads.
class FontFace {
public:
    static Result<std::shared_ptr<const FontFace>> create(std::string name, FontBytes bytes, unsigned index = 0);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& name() const { return name_; }
    // Unique in the process; the glyph atlas keys its entries by it.
    uint64_t serial() const { return serial_; }
    const FontBytes& bytes() const { return bytes_; }
    unsigned index() const { return index_; }
    hb_font_t* hb_font() const { return font_; }
    float units_per_em() const { return upem_; }

    // 0 when the face has no glyph for the code point.
    uint32_t glyph_for(char32_t cp) const { return cp < kQuickGlyphs ? quick_glyphs_[cp] : cmap_glyph(cp); }
    bool covers(char32_t cp) const { return glyph_for(cp) != 0; }
    // Horizontal advance of a glyph at a pixel size.
    float advance(uint32_t glyph, float px) const;
    // Distance from the baseline up to the face's ascender, at a pixel size.
    float ascent(float px) const { return ascender_ * px / upem_; }
    // Ascender to descender plus line gap: the height of one row of this face.
    float height(float px) const { return (ascender_ - descender_ + line_gap_) * px / upem_; }
    // How far the face's glyphs may reach above and below the baseline, at a pixel size: the
    // largest of its ascender (descender), its clipping ascent (descent) and its bounding box.
    float ink_ascent(float px) const { return ink_ascent_ * px / upem_; }
    float ink_descent(float px) const { return ink_descent_ * px / upem_; }
    // Offsets of the underline and strikethrough centre lines below the baseline (y down).
    float underline_offset(float px) const { return -underline_pos_ * px / upem_; }
    float strikeout_offset(float px) const { return -strikeout_pos_ * px / upem_; }

private:
    // The Latin blocks' glyphs are looked up once, when the face is made: every line asks them.
    static constexpr char32_t kQuickGlyphs = 0x250;
    FontFace() = default;
    uint32_t cmap_glyph(char32_t cp) const;
    std::array<uint32_t, kQuickGlyphs> quick_glyphs_{};
    std::string name_;
    FontBytes bytes_;
    unsigned index_ = 0;
    uint64_t serial_ = 0;
    hb_font_t* font_ = nullptr;
    float upem_ = 1000;
    float ascender_ = 0, descender_ = 0, line_gap_ = 0;  // font units; descender negative
    float underline_pos_ = 0, strikeout_pos_ = 0;        // font units, y up
    float ink_ascent_ = 0, ink_descent_ = 0;             // font units, distances from the baseline
};

using FontFaceRef = std::shared_ptr<const FontFace>;

// Font data by name and families as ordered lists of font data names. Names in a family that
// have no data are skipped; a family whose list resolves to nothing borrows the proportional one.
class FontRegistry {
public:
    FontRegistry();

    // The process-wide registry that shaping, the painter and the UI font read.
    static FontRegistry& global();

    // Adds font data under a name, replacing earlier data of that name. Fails when the bytes
    // do not hold a readable face.
    Result<void> add_font_data(const std::string& name, FontBytes bytes, unsigned face_index = 0);
    bool has_font_data(std::string_view name) const;
    FontFaceRef font_data(std::string_view name) const;

    // Registers (or redefines, keeping its handle) a family.
    FontFamily set_family(const std::string& name, std::vector<std::string> font_names);
    // Replaces the font list of a registered family; an unknown handle is ignored.
    void set_family_fonts(FontFamily family, std::vector<std::string> font_names);
    std::optional<FontFamily> find_family(std::string_view name) const;
    std::vector<std::string> family_font_names(FontFamily family) const;

    // Faces of a family in fallback order; never an unknown family's (they read as proportional).
    std::vector<FontFaceRef> faces(FontFamily family) const;

    // Fills the two default families from the system's DejaVu Sans and DejaVu Sans Mono, once.
    void add_default_fonts();

    // Callers that shape hold this shared for the duration.
    std::shared_mutex& mutex() const { return mutex_; }
    // Resolved faces of a family; the caller holds mutex() shared.
    const std::vector<FontFaceRef>& faces_locked(FontFamily family) const;

private:
    struct Family {
        std::string name;
        std::vector<std::string> font_names;
        std::vector<FontFaceRef> faces;
    };
    void resolve_locked();

    mutable std::shared_mutex mutex_;
    std::vector<std::pair<std::string, FontFaceRef>> data_;
    std::vector<Family> families_;
    bool defaults_added_ = false;
};

}  // namespace quorvel
