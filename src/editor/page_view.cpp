/*
 * Finds which pages of a tab lie in the clip rectangle, readies what they show and paints them. A
 * frame takes two steps over the same page range: preparation drops header and footer layouts made
 * for another zoom or page setup, lays out the missing ones and sends undecoded pictures to
 * background threads; painting then uses the results. Painting does not check the zoom of cached
 * layouts itself, so preparation has to come first. Picture state is held twice: once per distinct
 * byte content, which owns the texture, and once per document and object number, which only copies
 * the result.
 */
#include "editor/page_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "editor/picture_decoding.h"
#include "platform/picture.h"

namespace quorvel {

namespace {

TextureCache& texture_cache_of(Doc& doc) {
    if (!doc.texture_cache) doc.texture_cache = std::make_shared<TextureCache>();
    return *doc.texture_cache;
}

HeaderFooterLayoutCache& hf_cache_of(Doc& doc) {
    if (!doc.header_footer_cache) doc.header_footer_cache = std::make_shared<HeaderFooterLayoutCache>();
    return *doc.header_footer_cache;
}

// Replaces U+E000 and U+E001 with the page number and count, digits keeping the field's format.
void fill_page_fields(DocContent& body, uint64_t page, uint64_t page_count) {
    // Pages are counted from 0 in the layout but shown from 1. On page index 11, a U+E000 becomes
    // '1' and '2', and both digits take the format the placeholder had.
    const std::string number = std::to_string(page + 1);
    const std::string count = std::to_string(page_count);
    for (size_t i = 0; i < body.paragraphs.size(); ++i) {
        const Paragraph& src = body.para(i);
        // Paragraphs without a field are skipped before anything asks for a writable one, so they
        // stay as they are.
        if (std::none_of(src.chars.begin(), src.chars.end(), [](char32_t c) { return c == 0xE000 || c == 0xE001; }))
            continue;
        Paragraph& p = paragraph_mut(body, i);
        // Rebuilt side by side, since one placeholder can grow into several digits and chars and
        // formats must keep equal lengths.
        std::vector<char32_t> chars;
        std::vector<CharFormat> formats;
        for (size_t k = 0; k < p.chars.size(); ++k) {
            const char32_t c = p.chars[k];
            if (c == 0xE000 || c == 0xE001) {
                for (char d : c == 0xE000 ? number : count) {
                    chars.push_back(static_cast<char32_t>(d));
                    formats.push_back(p.formats[k]);
                }
            } else {
                chars.push_back(c);
                formats.push_back(p.formats[k]);
            }
        }
        p.chars = std::move(chars);
        p.formats = std::move(formats);
    }
}

// With a header distance of 720 and a scale of 1.5, the header starts 720 / 20 * 1.5 = 54 below
// the sheet's top.
float header_top(const HeaderFooters& hf, float page_top, float scale) {
    return page_top + scale * static_cast<float>(hf.header_distance) / 20.0f;
}

// The footer hangs from the sheet's bottom, so a taller one starts higher. With a sheet 1000 high,
// scale 1, distance 720 and a last line ending at 40, it starts at 1000 - 36 - 40 = 924 below the
// page's top.
float footer_top(const HeaderFooters& hf, const DocLayout& body, float page_top, float page_height, float scale) {
    const float h = body.lines.empty() ? 0.0f : body.lines.back().bottom;
    return page_top + page_height - scale * static_cast<float>(hf.footer_distance) / 20.0f - h;
}

}  // namespace

// Solves for the page index at both clip edges, then trims with the real page positions. With
// pages 1000 high, a gap of 20 and min_y 0, a clip from 2100 to 2900 first gives [1, 3); page 1
// ends at 2040, so the trimming leaves [2, 3).
std::pair<uint64_t, uint64_t> visible_pages(const DocLayout& layout, const PageGeometry& g, const Rect& clip) {
    const float w = layout.page_width, h = layout.page_height;
    if (layout.page_count == 0 || g.page_left + w < clip.x0 || clip.x1 < g.page_left) return {0, 0};
    // Pages are evenly spaced: compute the range instead of walking every page.
    const double stride = static_cast<double>(h) + kPageGap;
    const double base = static_cast<double>(g.min_y) + kPageGap;
    double first = std::floor((clip.y0 - base - h) / stride);
    double last = std::floor((clip.y1 - base) / stride);
    // Written as negated comparisons so that a NaN, for which each comparison is false, also ends
    // up at page 0 here and at an empty range on the next line.
    if (!(first > 0)) first = 0;
    if (!(last >= 0)) return {0, 0};
    const double count = static_cast<double>(layout.page_count);
    // Limited to the page count while still a double: converting a value too large for the integer
    // type would be undefined.
    first = std::min(first, count);
    last = std::min(last + 1, count);
    uint64_t a = static_cast<uint64_t>(first), b = static_cast<uint64_t>(last);
    // Exact test at the edges.
    while (a < b && g.page_top(a) + h < clip.y0) ++a;
    while (b > a && clip.y1 < g.page_top(b - 1)) --b;
    return {a, b};
}

// The first-page slot wins over the even one. The index counts from 0, so index 1, the second
// page, is the first to take the even slot. There is no fallback to slot 0 when the chosen slot
// has no body; such a page simply gets no header or footer.
uint64_t header_footer_slot(const HeaderFooters& hf, uint64_t page) {
    if (page == 0 && hf.title_page) return 1;
    if (hf.even_odd && page % 2 == 1) return 2;
    return 0;
}

const DocContent* header_footer_body(const HeaderFooters& hf, uint8_t kind, uint64_t slot) {
    const auto& slots = kind == 0 ? hf.headers : hf.footers;
    return slot < slots.size() ? slots[slot].get() : nullptr;
}

bool has_page_fields(const DocContent& body) {
    for (const auto& p : body.paragraphs)
        for (char32_t c : p->chars)
            if (c == 0xE000 || c == 0xE001) return true;
    return false;
}

// The keys of the cached layouts hold neither zoom nor page setup, so this has to run before a
// lookup whenever either may have changed.
void check_header_footer_cache(Doc& doc) {
    if (doc.zoom != doc.header_footer_cache_key.zoom || !(doc.content.page_setup == doc.header_footer_cache_key.page_setup)) {
        hf_cache_of(doc).entries.clear();
        doc.header_footer_cache_key.zoom = doc.zoom;
        doc.header_footer_cache_key.page_setup = doc.content.page_setup;
    }
}

std::shared_ptr<const DocLayout> header_footer_layout(Doc& doc, const DocContent& body, uint8_t kind, uint64_t slot,
                                                      uint64_t page, uint64_t page_count) {
    const bool fields = has_page_fields(body);
    // A body without page fields looks the same on all pages of its slot, so they share one entry
    // under kNoPage. With fields, each page and page count gets its own: going from 9 to 10 pages
    // makes the "1 / 9" entry useless.
    const HeaderFooterKey key{kind, slot, fields ? page : kNoPage, fields ? page_count : 0};
    HeaderFooterLayoutCache& cache = hf_cache_of(doc);
    if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
    if (fields) {
        // Entries for another page count are never shown again.
        std::erase_if(cache.entries, [&](const auto& e) {
            return e.first.page != kNoPage && e.first.page_count != page_count;
        });
    }
    // The fields are filled in on a copy, because the document's own text must keep the
    // placeholders for the other pages.
    DocContent copy = clone_doc_content(body);
    const PageSetup& ps = doc.content.page_setup;
    // Painting shows only page 0 of this layout, so the page is made four times as tall to keep a
    // long header or footer from breaking onto a second one. The product is taken in 64 bits and
    // capped to fit the 32-bit field.
    const uint64_t tall = static_cast<uint64_t>(ps.height) * 4;
    copy.page_setup = PageSetup{ps.width, static_cast<uint32_t>(std::min<uint64_t>(tall, UINT32_MAX)), 0, ps.right, 0, ps.left};
    if (fields) fill_page_fields(copy, page, page_count);
    GalleyCache scratch;
    auto result = std::make_shared<const DocLayout>(layout_document(copy, doc.zoom, scratch));
    // The cache and the caller share ownership, so a layout in use survives being erased from the
    // cache.
    cache.entries.emplace(key, result);
    return result;
}

// References without an object, a picture or bytes are passed over, so a queued job has bytes that
// can be dereferenced later.
void queue_picture_texture(std::vector<TextureJob>& jobs, const DocContent& content, uint32_t object,
                           const TextureCache& cache) {
    const EmbeddedObject* o = content.object(object);
    if (!o || !o->picture || !o->picture->bytes) return;
    if (cache.find(content.doc_id, object)) return;
    // The same object can be met several times in a frame, for example in a header shared by
    // several visible pages; it is queued once.
    for (const auto& j : jobs)
        if (j.doc_id == content.doc_id && j.object == object) return;
    jobs.push_back(TextureJob{content.doc_id, object, o->picture->bytes});
}

std::string texture_name(uint64_t doc_id, uint32_t object) {
    return "gambar-" + std::to_string(doc_id) + "-" + std::to_string(object);
}

namespace {

// The picture of a reference: equal bytes (often one shared part, referenced many times) are
// one picture. Hashed once per reference.
size_t picture_slot(TextureCache& cache, const TextureJob& job) {
    const TextureKey key{job.doc_id, job.object};
    if (auto it = cache.picture_of.find(key); it != cache.picture_of.end()) return it->second;
    const size_t hash = std::hash<std::string_view>{}(*job.bytes);
    // The list's size stands for "not found" until a match replaces it, and is also the index a
    // new picture will get. Slots stay valid because pictures are only appended.
    size_t slot = cache.pictures.size();
    const auto [from, to] = cache.pictures_by_hash.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        const SharedPicture& p = cache.pictures[it->second];
        // The pointer test spares comparing the bytes of a shared part. The full comparison is
        // still needed, since different pictures can have the same hash.
        if (p.bytes == job.bytes || *p.bytes == *job.bytes) {
            slot = it->second;
            break;
        }
    }
    if (slot == cache.pictures.size()) {
        SharedPicture picture;
        picture.bytes = job.bytes;
        cache.pictures.push_back(std::move(picture));
        cache.pictures_by_hash.emplace(hash, slot);
    }
    cache.picture_of.emplace(key, slot);
    return slot;
}

// Starts out as failed and is replaced only when the backend returns a texture, so a decoding
// error and a refused texture end the same way.
TextureEntry texture_entry(Result<RgbaImage>& image, TextureBackend& backend) {
    TextureEntry entry;
    entry.failed = true;
    if (!image) return entry;
    if (TextureId id = backend.create_rgba(static_cast<int>(image->width), static_cast<int>(image->height),
                                           image->pixels.data()))
        entry = TextureEntry{id, false, static_cast<int>(image->width), static_cast<int>(image->height)};
    return entry;
}

// Hands the result, failures included, to the references that queued up while the picture was
// being decoded. Setting started as well keeps a picture decoded on this thread from being sent to
// the background later.
void picture_ready(TextureCache& cache, size_t slot, TextureEntry entry) {
    SharedPicture& p = cache.pictures[slot];
    p.ready = true;
    p.started = true;
    p.entry = entry;
    for (const TextureKey& key : p.waiting) cache.entries.insert_or_assign(key, entry);
    p.waiting.clear();
}

}  // namespace

size_t decode_texture_jobs(std::vector<TextureJob>& jobs, TextureCache& cache, TextureBackend& backend, size_t limit) {
    const size_t n = std::min(limit, jobs.size());
    for (size_t i = 0; i < n; ++i) {
        const TextureJob& job = jobs[i];
        const size_t slot = picture_slot(cache, job);
        if (!cache.pictures[slot].ready) {
            // decode_picture refuses sizes above the pixel cap from the header, before decoding.
            Result<RgbaImage> image = decode_picture_for_display(*job.bytes);
            picture_ready(cache, slot, texture_entry(image, backend));
        }
        cache.entries.insert_or_assign(TextureKey{job.doc_id, job.object}, cache.pictures[slot].entry);
    }
    // Done jobs leave from the front and the rest keep their order: six jobs with a limit of four
    // leave two, and 2 is returned.
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(n));
    return jobs.size();
}

size_t collect_decoded_pictures(TextureCache& cache, TextureBackend& backend) {
    if (!cache.inbox) return 0;
    std::vector<PictureInbox::Decoded> decoded = cache.inbox->take();
    // Textures are created here, on the calling thread; the decoding threads deliver only pixels.
    // The count returned includes pictures that failed.
    for (PictureInbox::Decoded& d : decoded)
        if (d.picture < cache.pictures.size()) picture_ready(cache, d.picture, texture_entry(d.image, backend));
    return decoded.size();
}

void destroy_picture_textures(TextureCache& cache, TextureBackend& backend) {
    // Walks the distinct pictures rather than the entries: several entries can hold the same
    // texture id, which would then be destroyed more than once. Clearing the id keeps a repeated
    // call from destroying it again.
    for (SharedPicture& p : cache.pictures) {
        if (p.entry.texture) backend.destroy(p.entry.texture);
        p.entry.texture = TextureId{};
    }
    cache.entries.clear();
}

bool start_texture_jobs(const std::vector<TextureJob>& jobs, TextureCache& cache, const std::function<void()>& wake) {
    for (const TextureJob& job : jobs) {
        const TextureKey key{job.doc_id, job.object};
        const size_t slot = picture_slot(cache, job);
        // Taken only after picture_slot, which may append to the list and so move its elements.
        SharedPicture& p = cache.pictures[slot];
        if (p.ready) {
            cache.entries.insert_or_assign(key, p.entry);
            continue;
        }
        // Noted even when the decode is already running, so that a second reference to the same
        // bytes gets its texture along with the first.
        if (std::find(p.waiting.begin(), p.waiting.end(), key) == p.waiting.end()) p.waiting.push_back(key);
        if (p.started) continue;
        if (!cache.inbox) cache.inbox = std::make_shared<PictureInbox>();
        // Set before the decode is submitted, so that a picture finished at once still wakes the
        // window. An empty wake leaves the one set earlier in place.
        if (wake) cache.inbox->set_wake(wake);
        p.started = true;
        decode_picture_in_background(cache.inbox, slot, p.bytes);
    }
    // A picture counts as outstanding until it is collected from the inbox, not just until its
    // decode ends, so polling goes on until its texture can be made.
    return cache.inbox && cache.inbox->outstanding() > 0;
}

bool prepare_visible_pages(Doc& doc, const PageViewFrame& frame) {
    if (!doc.layout) return false;
    const DocLayout& layout = *doc.layout;
    const auto [first, last] = visible_pages(layout, frame.geometry, frame.clip);
    check_header_footer_cache(doc);
    TextureCache& textures = texture_cache_of(doc);
    std::vector<TextureJob> jobs;
    for (const PictureBox& b : layout.pictures)
        if (b.page >= first && b.page < last) queue_picture_texture(jobs, doc.content, b.object, textures);
    if (const HeaderFooters* hf = doc.content.header_footers.get()) {
        for (uint64_t i = first; i < last; ++i) {
            const uint64_t slot = header_footer_slot(*hf, i);
            for (uint8_t kind = 0; kind < 2; ++kind) {
                const DocContent* body = header_footer_body(*hf, kind, slot);
                if (!body) continue;
                auto bl = header_footer_layout(doc, *body, kind, slot, i, layout.page_count);
                for (const PictureBox& b : bl->pictures) queue_picture_texture(jobs, *body, b.object, textures);
            }
        }
    }
    // Without a backend the header and footer layouts are still made, but the queued pictures are
    // dropped and nothing is left to poll for.
    if (!frame.textures) return false;
    // Collected before the jobs are started: a picture that has just arrived is then found ready
    // instead of being waited for.
    collect_decoded_pictures(textures, *frame.textures);
    // An lvalue of the same type as the caller's wake, so that the choice below binds a reference
    // and copies no function.
    static const std::function<void()> no_wake;
    const bool wakes = frame.wake != nullptr && *frame.wake;
    const bool waiting = start_texture_jobs(jobs, textures, wakes ? *frame.wake : no_wake);
    // With a wake the decoding threads ask for the frame that shows their pictures.
    return waiting && !wakes;
}

namespace {

void paint_selection(PagePainter& painter, const Doc& doc, const DocLayout& layout, uint64_t page, float left,
                     float top) {
    if (!doc.has_selection()) return;
    const Position start = clamp_position(doc.content, doc.selection_start());
    const Position end = clamp_position(doc.content, doc.selection_end());
    const auto [a, b] = lines_of_page(layout, page);
    for (size_t i = a; i < b; ++i) {
        const LineBox& l = layout.lines[i];
        const uint64_t p = l.paragraph;
        if (p < start.paragraph || p > end.paragraph) continue;
        const uint64_t from = p == start.paragraph && start.offset >= l.char_start ? start.offset : l.char_start;
        uint64_t to = l.char_start + l.char_count;
        if (p == end.paragraph) to = std::min(to, end.offset);
        // para_first_line is read one past the paragraph, so it needs a closing entry after the
        // last one.
        const bool last_line = i + 1 == layout.para_first_line[p + 1];
        const bool extra = last_line && (p != end.paragraph || doc.content.para(p).chars.size() < end.offset);
        if (to < from || (to == from && !extra)) continue;
        const float x0 = x_of_offset(layout, i, from);
        float x1 = x_of_offset(layout, i, to);
        if (extra) x1 += 0.3f * (l.bottom - l.top);
        painter.rect(Rect{left + x0, top + l.top, left + x1, top + l.bottom}, 0.0f, kSelectionColor, std::nullopt);
    }
}

}  // namespace

void paint_visible_pages(Doc& doc, PagePainter& painter, const PageViewFrame& frame) {
    if (!doc.layout) return;
    const DocLayout& layout = *doc.layout;
    const auto [first, last] = visible_pages(layout, frame.geometry, frame.clip);
    const float scale = layout.zoom * kPointScale;
    const float left = frame.geometry.page_left;
    const float w = layout.page_width, h = layout.page_height;
    const TextureCache& textures = texture_cache_of(doc);
    const SelectionContext selection = selection_context(doc);
    const HeaderFooters* hf = doc.content.header_footers.get();
    for (uint64_t i = first; i < last; ++i) {
        const float top = frame.geometry.page_top(i);
        // The shadow is the sheet's rectangle moved by 1.5 and 2.5; the white sheet painted next
        // covers all but its right and bottom edges.
        painter.rect(Rect{left + 1.5f, top + 2.5f, left + 1.5f + w, top + 2.5f + h}, 0.0f, rgba(0, 0, 0, 0x24), std::nullopt);
        painter.rect(Rect{left, top, left + w, top + h}, 0.0f, rgba(255, 255, 255), Stroke{1.0f, kSheetOutline});
        PaintPageArgs args;
        args.visible = frame.clip;
        args.layout = &layout;
        args.content = &doc.content;
        args.textures = &textures;
        args.page = i;
        args.origin_x = left;
        args.origin_y = top;
        args.page_left = left;
        args.page_right = left + w;
        args.page_top = top;
        args.page_bottom = top + h;
        args.scale = scale;
        args.selection = selection;
        args.selected = position_in_selection;
        // Captures most things by reference, which holds because paint_page is called within the
        // same turn of the loop.
        args.under_text = [&, i, top] { paint_selection(painter, doc, layout, i, left, top); };
        paint_page(painter, args);

        if (!hf) continue;
        const uint64_t slot = header_footer_slot(*hf, i);
        for (uint8_t kind = 0; kind < 2; ++kind) {
            const DocContent* body = header_footer_body(*hf, kind, slot);
            if (!body) continue;
            auto bl = header_footer_layout(doc, *body, kind, slot, i, layout.page_count);
            // Copied from the body's arguments so that the sheet's edges, the clip and the scale
            // stay the same; only the content, its origin and the selection differ.
            PaintPageArgs ha = args;
            // A plain pointer: `bl` has to live until paint_page returns.
            ha.layout = bl.get();
            ha.content = body;
            ha.page = 0;
            ha.origin_y = kind == 0 ? header_top(*hf, top, scale) : footer_top(*hf, *bl, top, h, scale);
            // Selection positions are paragraph numbers of the body. Kept here, they would mark
            // header or footer paragraphs that happen to have the same numbers.
            ha.selection = SelectionContext{};
            ha.selected = never_selected;
            ha.under_text = nullptr;
            paint_page(painter, ha);
        }
    }
}

}  // namespace quorvel
