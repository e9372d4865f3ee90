#pragma once
// The visible pages of a tab: picture textures, headers and footers, sheets, selection, body.
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

#include "doc/document.h"
#include "editor/page_painter.h"
#include "editor/paint_page.h"
#include "editor/texture_cache.h"
#include "layout/hit_test.h"
#include "layout/layout.h"

namespace quorvel {

struct TextureJob {
    uint64_t doc_id = 0;
    uint32_t object = 0;
    std::shared_ptr<const std::string> bytes;
};

inline constexpr uint64_t kNoPage = std::numeric_limits<uint64_t>::max();

struct HeaderFooterKey {
    uint8_t kind = 0;  // 0 header, 1 footer
    uint64_t slot = 0;
    uint64_t page = kNoPage;
    uint64_t page_count = 0;
    friend bool operator==(const HeaderFooterKey&, const HeaderFooterKey&) = default;
};

struct HeaderFooterKeyHash {
    size_t operator()(const HeaderFooterKey& k) const noexcept {
        uint64_t h = k.kind;
        for (uint64_t v : {k.slot, k.page, k.page_count}) h = h * 0x100000001B3ull ^ (v + 0x9E3779B97F4A7C15ull);
        return static_cast<size_t>(h);
    }
};

struct HeaderFooterLayoutCache {
    std::unordered_map<HeaderFooterKey, std::shared_ptr<const DocLayout>, HeaderFooterKeyHash> entries;
};

// Pictures decoded per frame at most; the rest wait for the next frame.
inline constexpr size_t kTextureJobsPerFrame = 4;

// Visible page range [first, last) of the layout in the clip rectangle.
std::pair<uint64_t, uint64_t> visible_pages(const DocLayout& layout, const PageGeometry& geometry, const Rect& clip);

// Slot 1 first page, 2 even pages, 0 default; the chosen slot may be empty.
uint64_t header_footer_slot(const HeaderFooters& hf, uint64_t page);
const DocContent* header_footer_body(const HeaderFooters& hf, uint8_t kind, uint64_t slot);
bool has_page_fields(const DocContent& body);
// The body's layout for a page, made once per key (page fields filled in with the page's numbers).
std::shared_ptr<const DocLayout> header_footer_layout(Doc& doc, const DocContent& body, uint8_t kind, uint64_t slot,
                                                      uint64_t page, uint64_t page_count);
// Empties the header and footer layouts when the zoom or page setup changed since they were made.
void check_header_footer_cache(Doc& doc);

void queue_picture_texture(std::vector<TextureJob>& jobs, const DocContent& content, uint32_t object,
                           const TextureCache& cache);
// Decodes up to `limit` jobs into the cache on this thread; returns how many were left for
// later. References to equal bytes share one decode and one texture.
size_t decode_texture_jobs(std::vector<TextureJob>& jobs, TextureCache& cache, TextureBackend& backend,
                           size_t limit = kTextureJobsPerFrame);
// Hands the jobs' pictures to the decoding threads, each distinct picture once; a reference to
// a picture already made gets its texture at once. `wake` is called from a decoding thread as
// each picture is done. True while decodes are outstanding.
bool start_texture_jobs(const std::vector<TextureJob>& jobs, TextureCache& cache, const std::function<void()>& wake);
// Turns the pictures the decoding threads made into textures (GUI thread); returns how many.
size_t collect_decoded_pictures(TextureCache& cache, TextureBackend& backend);
// Destroys every texture the cache made (its tab is gone); the cache then holds none.
void destroy_picture_textures(TextureCache& cache, TextureBackend& backend);
// Name a picture's texture goes under: "gambar-{doc}-{idx}".
std::string texture_name(uint64_t doc_id, uint32_t object);

struct PageViewFrame {
    Rect clip;
    PageGeometry geometry;
    TextureBackend* textures = nullptr;  // none: pictures stay placeholders
    const std::function<void()>* wake = nullptr;  // asks for a frame from another thread
};

// Queues the visible pages' pictures (body, headers and footers), lays out their headers and
// footers, and hands the pictures to the decoding threads (placeholders until they are made).
// Returns true when the caller must poll for pictures still being decoded: without a wake.
bool prepare_visible_pages(Doc& doc, const PageViewFrame& frame);
// Paints every visible page: shadow, sheet, selection highlight, body, header and footer.
void paint_visible_pages(Doc& doc, PagePainter& painter, const PageViewFrame& frame);

inline constexpr Color32 kSelectionColor = rgba(0xC6, 0xDC, 0xF5);
inline constexpr Color32 kSheetOutline = rgba(0xC4, 0xC9, 0xCF);

}  // namespace quorvel
