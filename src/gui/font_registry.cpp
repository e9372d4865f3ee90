/*
 * Holds the fonts the program can draw with and resolves each family to an ordered list of faces.
 * Font bytes are checked with FreeType, wrapped in an immutable HarfBuzz font with its metrics
 * precomputed, and stored by name. Families store font names, not faces; every change to names or
 * data rebuilds the face lists under the exclusive lock, while lookups share it. Functions ending
 * in _locked expect the caller to hold the mutex.
 */
#include "gui/font_registry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/files.h"
#include "gui/font_files.h"

namespace quorvel {

namespace {

// Atomic because faces are created before the registry lock is taken, so two threads may number
// faces at once.
std::atomic<uint64_t> next_serial{1};

// Ink reaching further than this many em from the baseline is taken for a damaged table.
constexpr float kMaxInkEm = 3.0f;

// yMin and yMax of the head table's bounding box of all glyphs, in font units.
std::optional<std::pair<float, float>> head_y_bounds(hb_font_t* font) {
    // The reference keeps the table's data valid until hb_blob_destroy, so the values are copied
    // out first.
    hb_blob_t* blob = hb_face_reference_table(hb_font_get_face(font), HB_TAG('h', 'e', 'a', 'd'));
    unsigned size = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob, &size));
    std::optional<std::pair<float, float>> out;
    if (data && size >= 54) {
        // Font tables are big-endian and these fields are signed: bytes FF 38 give 0xFF38, which
        // is -200. The size check covers both offsets.
        auto i16 = [&](unsigned at) { return static_cast<float>(static_cast<int16_t>((data[at] << 8) | data[at + 1])); };
        out = std::pair{i16(38), i16(42)};
    }
    hb_blob_destroy(blob);
    return out;
}

}  // namespace

bool is_drawable_font(std::span<const uint8_t> bytes, unsigned index) {
    if (bytes.empty()) return false;
    FT_Library lib = nullptr;
    // A library of its own for each call means that no FreeType state is shared between threads.
    if (FT_Init_FreeType(&lib) != 0) return false;
    FT_Face face = nullptr;
    // FreeType reads the caller's bytes in place, so they must outlive the face, which is closed
    // before returning.
    const FT_Error err = FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                            static_cast<FT_Long>(index), &face);
    // The atlas draws scalable outlines only, and shaping needs a Unicode cmap.
    const bool ok = err == 0 && FT_IS_SCALABLE(face) && face->units_per_EM > 0 &&
                    FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return ok;
}

Result<FontFaceRef> FontFace::create(std::string name, FontBytes bytes, unsigned index) {
    if (!bytes || !is_drawable_font(*bytes, index)) return fail("the font data of " + name + " cannot be read");
    // The blob points into the buffer without copying it; `bytes_` keeps that buffer alive for as
    // long as the font. Blob, face and font each hold a reference to the one before, so the local
    // references can be dropped early.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()),
                                     static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hface = hb_face_create(blob, index);
    hb_blob_destroy(blob);
    std::shared_ptr<FontFace> f(new FontFace());
    f->name_ = std::move(name);
    f->bytes_ = std::move(bytes);
    f->index_ = index;
    f->serial_ = next_serial.fetch_add(1);
    f->upem_ = static_cast<float>(hb_face_get_upem(hface));
    f->font_ = hb_font_create(hface);
    hb_face_destroy(hface);
    // The functions must be set before the font is made immutable, as later changes would be
    // ignored.
    hb_ot_font_set_funcs(f->font_);
    hb_font_make_immutable(f->font_);
    // Fills the table through cmap_glyph, which needs `font_` and its functions in place.
    for (char32_t cp = 0; cp < kQuickGlyphs; ++cp) f->quick_glyphs_[cp] = f->cmap_glyph(cp);
    // Zeroed, so a face without extents gives a height of 0 and takes the branch below; with 1000
    // units per em that yields 800 and -200.
    hb_font_extents_t ext{};
    hb_font_get_h_extents(f->font_, &ext);
    f->ascender_ = static_cast<float>(ext.ascender);
    f->descender_ = static_cast<float>(ext.descender);
    f->line_gap_ = static_cast<float>(ext.line_gap);
    if (f->ascender_ - f->descender_ <= 0) {
        // A face without vertical metrics still gets a usable row.
        f->ascender_ = 0.8f * f->upem_;
        f->descender_ = -0.2f * f->upem_;
        f->line_gap_ = 0;
    }
    f->ink_ascent_ = f->ascender_;
    // Ink descent counts downwards as a positive number, unlike the descender: -200 becomes 200.
    // The sources below can only widen the two ink values.
    f->ink_descent_ = -f->descender_;
    hb_position_t pos = 0;
    if (hb_ot_metrics_get_position(f->font_, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &pos))
        f->ink_ascent_ = std::max(f->ink_ascent_, static_cast<float>(pos));
    if (hb_ot_metrics_get_position(f->font_, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &pos))
        f->ink_descent_ = std::max(f->ink_descent_, static_cast<float>(pos));
    if (auto box = head_y_bounds(f->font_)) {
        // yMax is second and yMin first; a yMin of -250 asks for 250 below the baseline.
        f->ink_ascent_ = std::max(f->ink_ascent_, box->second);
        f->ink_descent_ = std::max(f->ink_descent_, -box->first);
    }
    // A damaged bounding box must not turn every clip into the whole page.
    f->ink_ascent_ = std::min(f->ink_ascent_, std::max(f->ascender_, kMaxInkEm * f->upem_));
    // The limit is never less than the face's own descent. With 1000 units per em and a descender
    // of -200, a yMin of -9000 is cut to 3000.
    f->ink_descent_ = std::min(f->ink_descent_, std::max(-f->descender_, kMaxInkEm * f->upem_));
    f->underline_pos_ = hb_ot_metrics_get_position(f->font_, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &pos)
                            ? static_cast<float>(pos)
                            : -0.1f * f->upem_;
    // Only a position above the baseline is accepted; zero or less gets 0.3 em, which is 300 at
    // 1000 units per em.
    f->strikeout_pos_ = hb_ot_metrics_get_position(f->font_, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, &pos) && pos > 0
                            ? static_cast<float>(pos)
                            : 0.3f * f->upem_;
    return f;
}

FontFace::~FontFace() {
    // Runs before the members are destroyed, so the bytes the font refers to still exist here.
    if (font_) hb_font_destroy(font_);
}

// Gives 0, the missing-glyph index, for a character the font does not map.
uint32_t FontFace::cmap_glyph(char32_t cp) const {
    hb_codepoint_t g = 0;
    if (!hb_font_get_nominal_glyph(font_, cp, &g)) return 0;
    return g;
}

float FontFace::advance(uint32_t glyph, float px) const {
    // The font keeps HarfBuzz's default scale of one unit per font unit, so 1024 units at 16 px
    // with 2048 per em make 8 px.
    return static_cast<float>(hb_font_get_glyph_h_advance(font_, glyph)) * px / upem_;
}

FontRegistry::FontRegistry() {
    // Must stay the first entry, because faces_locked falls back to index 0.
    families_.push_back(Family{"proportional", {}, {}});
    families_.push_back(Family{"monospace", {}, {}});
}

FontRegistry& FontRegistry::global() {
    static FontRegistry registry;
    return registry;
}

Result<void> FontRegistry::add_font_data(const std::string& name, FontBytes bytes, unsigned face_index) {
    // Parsing happens before the lock is taken, so readers are not held up by it, and a failure
    // leaves the registry untouched.
    auto face = FontFace::create(name, std::move(bytes), face_index);
    if (!face) return std::unexpected(face.error());
    std::unique_lock lock(mutex_);
    bool replaced = false;
    for (auto& [n, f] : data_) {
        if (n == name) {
            // Whoever still holds the old face keeps it alive through its shared reference;
            // families switch to the new one in resolve_locked.
            f = *face;
            replaced = true;
        }
    }
    if (!replaced) data_.emplace_back(name, *face);
    resolve_locked();
    return {};
}

bool FontRegistry::has_font_data(std::string_view name) const { return font_data(name) != nullptr; }

FontFaceRef FontRegistry::font_data(std::string_view name) const {
    std::shared_lock lock(mutex_);
    for (const auto& [n, f] : data_)
        if (n == name) return f;
    return nullptr;
}

FontFamily FontRegistry::set_family(const std::string& name, std::vector<std::string> font_names) {
    std::unique_lock lock(mutex_);
    uint32_t id = 0;
    // A known name keeps its id and only gets a new list. Ids are indexes and entries are not
    // removed, so ids given out earlier stay valid.
    for (; id < families_.size(); ++id)
        if (families_[id].name == name) break;
    if (id == families_.size()) families_.push_back(Family{name, {}, {}});
    families_[id].font_names = std::move(font_names);
    resolve_locked();
    return FontFamily{id};
}

void FontRegistry::set_family_fonts(FontFamily family, std::vector<std::string> font_names) {
    std::unique_lock lock(mutex_);
    // An unknown id is ignored.
    if (family.id >= families_.size()) return;
    families_[family.id].font_names = std::move(font_names);
    resolve_locked();
}

std::optional<FontFamily> FontRegistry::find_family(std::string_view name) const {
    std::shared_lock lock(mutex_);
    for (uint32_t id = 0; id < families_.size(); ++id)
        if (families_[id].name == name) return FontFamily{id};
    return std::nullopt;
}

std::vector<std::string> FontRegistry::family_font_names(FontFamily family) const {
    std::shared_lock lock(mutex_);
    if (family.id >= families_.size()) return {};
    return families_[family.id].font_names;
}

std::vector<FontFaceRef> FontRegistry::faces(FontFamily family) const {
    std::shared_lock lock(mutex_);
    // The list is copied while the lock is held, because the reference points into data that a
    // writer may rebuild.
    return faces_locked(family);
}

// An unknown id, or a family none of whose names resolved, gets the proportional faces, and that
// list may itself be empty.
const std::vector<FontFaceRef>& FontRegistry::faces_locked(FontFamily family) const {
    if (family.id < families_.size() && !families_[family.id].faces.empty()) return families_[family.id].faces;
    return families_[0].faces;
}

// Needs the exclusive lock. A name without data is skipped but stays in `font_names`, so a family
// may be set before its fonts are added and picks them up on the next rebuild.
void FontRegistry::resolve_locked() {
    for (auto& fam : families_) {
        fam.faces.clear();
        for (const auto& n : fam.font_names) {
            for (const auto& [dn, f] : data_) {
                if (dn == n) {
                    fam.faces.push_back(f);
                    break;
                }
            }
        }
    }
}

void FontRegistry::add_default_fonts() {
    {
        // Held only for the flag: the calls below lock the same mutex themselves and would
        // deadlock if it were still held.
        std::unique_lock lock(mutex_);
        if (defaults_added_) return;
        defaults_added_ = true;
    }
    auto add = [&](const char* family) -> bool {
        auto m = match_font_file(family, false, false);
        // fontconfig may answer with another family, which must not be stored under this name.
        if (!m || !match_has_family(*m, family)) return false;
        auto bytes = read_file_as_bytes(m->path);
        if (!bytes) return false;
        return add_font_data(family, std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)),
                             static_cast<unsigned>(m->index))
            .has_value();
    };
    const bool sans = add("DejaVu Sans");
    const bool mono = add("DejaVu Sans Mono");
    std::vector<std::string> prop, monospace;
    if (sans) prop.push_back("DejaVu Sans");
    if (mono) monospace.push_back("DejaVu Sans Mono");
    // The sans face follows the fixed-width one as a fallback, or leads if that one is absent.
    if (sans) monospace.push_back("DejaVu Sans");
    // Keep whatever was put in front of the defaults before (a UI face, for one).
    auto merge = [&](FontFamily f, std::vector<std::string> add_names) {
        // New names go to the end and duplicates are dropped: "Segoe UI#0" alone becomes "Segoe
        // UI#0", "DejaVu Sans".
        auto names = family_font_names(f);
        for (auto& n : add_names)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
        set_family_fonts(f, std::move(names));
    };
    merge(FontFamily::proportional(), std::move(prop));
    merge(FontFamily::monospace(), std::move(monospace));
}

}  // namespace quorvel
