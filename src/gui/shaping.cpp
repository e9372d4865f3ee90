#include "gui/shaping.h"

#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <numeric>
#include <new>
#include <string_view>
#include <unordered_map>

#include "core/unicode.h"
#include "core/utf8.h"

namespace quorvel {

namespace {

constexpr float kTabSpaces = 4.0f;
// Metrics used when no face at all is registered, so rows still have a height.
constexpr float kBareAscent = 0.8f;
constexpr float kBareHeight = 1.2f;
constexpr float kBareAdvance = 0.5f;

// HarfBuzz's answers for the Latin blocks, asked once: the shaper asks them of every code point.
constexpr char32_t kQuickProperties = 0x250;

struct QuickProperties {
    std::array<hb_unicode_general_category_t, kQuickProperties> category;
    std::array<hb_script_t, kQuickProperties> script;
};

QuickProperties quick_properties() {
    QuickProperties t{};
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    for (char32_t c = 0; c < kQuickProperties; ++c) {
        t.category[c] = hb_unicode_general_category(funcs, c);
        t.script[c] = hb_unicode_script(funcs, c);
    }
    return t;
}

// Made before main, so no look-up pays for a guard.
const QuickProperties g_quick = quick_properties();

hb_unicode_general_category_t category(char32_t c) {
    if (c < kQuickProperties) return g_quick.category[c];
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
}

hb_script_t script_of(char32_t c) {
    if (c < kQuickProperties) return g_quick.script[c];
    return hb_unicode_script(hb_unicode_funcs_get_default(), c);
}

bool is_mark(char32_t c) {
    const auto gc = category(c);
    return gc == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || gc == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           gc == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// A row may end after this character. No-break spaces and the line feed (a forced break) are not.
bool breaks_after(char32_t c) {
    return c != '\n' && c != 0xA0 && c != 0x2007 && c != 0x202F && is_white_space(c);
}

struct Cp {
    char32_t ch = 0;
    uint32_t sec = 0;
    int face = -1;  // index into Galley::faces
    float adv = 0;
    float ascent = 0;
    float height = 0;
    uint32_t drawn_start = 0;
    uint32_t drawn_count = 0;
    bool cluster_start = true;
};

// A shaped glyph relative to the x of the code point that starts its cluster.
struct Pending {
    uint32_t glyph = 0;
    uint16_t face = 0;
    float dx = 0;
    float dy = 0;
};

struct RowSpan {
    size_t start = 0;
    size_t end = 0;
    bool newline = false;
};

hb_script_t strong_script(char32_t c) {
    const hb_script_t s = script_of(c);
    if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) return HB_SCRIPT_INVALID;
    return s;
}

// Segments of a run shaped separately: words, and each white space character between them.
bool splits_words(char32_t c) { return c == U' ' || c == 0xA0 || c == 0x3000; }

struct WordGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;  // code point index within the word
    int32_t x_advance = 0, x_offset = 0, y_offset = 0;  // font units
};

using WordGlyphs = std::shared_ptr<const std::vector<WordGlyph>>;

struct WordKey {
    uint64_t face;
    hb_script_t script;
    std::u32string text;
    friend bool operator==(const WordKey&, const WordKey&) = default;
};

// A key to look up without copying the word.
struct WordRef {
    uint64_t face;
    hb_script_t script;
    std::u32string_view text;
};

struct WordKeyHash {
    using is_transparent = void;
    size_t operator()(const WordRef& k) const noexcept {
        return std::hash<std::u32string_view>()(k.text) ^ (k.face * 0x9E3779B97F4A7C15ull) ^
               (static_cast<size_t>(k.script) << 1);
    }
    size_t operator()(const WordKey& k) const noexcept { return (*this)(WordRef{k.face, k.script, k.text}); }
};

struct WordKeyEqual {
    using is_transparent = void;
    static WordRef ref(const WordKey& k) { return WordRef{k.face, k.script, k.text}; }
    static const WordRef& ref(const WordRef& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
        const WordRef& x = ref(a);
        const WordRef& y = ref(b);
        return x.face == y.face && x.script == y.script && x.text == y.text;
    }
};

// A thread's own table of the words it has met: open addressing over 64-bit hashes, each word's
// key and glyphs in one block of a few large chunks, so that a hit reads about two places in
// memory and no count shared with other threads changes.
class LocalWords {
public:
    static uint64_t hash(uint64_t face, hb_script_t script, std::u32string_view text) {
        uint64_t h = face * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(script);
        for (char32_t c : text) h = (h ^ c) * 0x100000001B3ull;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h | 1;  // 0 marks a free slot
    }

    size_t size() const { return count_; }

    // The glyphs stay until the table is cleared.
    std::optional<std::span<const WordGlyph>> find(uint64_t h, uint64_t face, hb_script_t script,
                                                   std::u32string_view text) const {
        if (slots_.empty()) return std::nullopt;
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0) return std::nullopt;
            if (slot.hash != h) continue;
            const Entry& e = *slot.entry;
            if (e.face == face && e.script == script && e.length == text.size() &&
                std::equal(text.begin(), text.end(), e.text()))
                return std::span<const WordGlyph>(e.glyphs(), e.count);
        }
    }

    std::span<const WordGlyph> add(uint64_t h, uint64_t face, hb_script_t script, std::u32string_view text,
                                   std::span<const WordGlyph> glyphs) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const size_t bytes = Entry::bytes(text.size(), glyphs.size());
        if (chunks_.empty() || chunk_used_ + bytes > chunk_size_) {
            chunk_size_ = std::max(kChunkBytes, bytes);
            chunks_.push_back(std::make_unique<std::byte[]>(chunk_size_));
            chunk_used_ = 0;
        }
        Entry* e = new (chunks_.back().get() + chunk_used_)
            Entry{face, script, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(glyphs.size())};
        chunk_used_ += bytes;
        std::uninitialized_copy(text.begin(), text.end(), e->text());
        std::uninitialized_copy(glyphs.begin(), glyphs.end(), e->glyphs());
        place(h, e);
        ++count_;
        return std::span<const WordGlyph>(e->glyphs(), e->count);
    }

    void clear() {
        slots_.clear();
        chunks_.clear();
        chunk_used_ = chunk_size_ = 0;
        count_ = 0;
    }

private:
    static constexpr size_t kChunkBytes = 256 * 1024;

    // Followed by the word's code points, then its glyphs.
    struct Entry {
        uint64_t face;
        hb_script_t script;
        uint32_t length;
        uint32_t count;

        static constexpr size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }
        static constexpr size_t text_offset() { return round_up(sizeof(Entry), alignof(char32_t)); }
        static constexpr size_t glyph_offset(size_t length) {
            return round_up(text_offset() + length * sizeof(char32_t), alignof(WordGlyph));
        }
        static constexpr size_t bytes(size_t length, size_t count) {
            return round_up(glyph_offset(length) + count * sizeof(WordGlyph), alignof(Entry));
        }
        std::byte* base() { return reinterpret_cast<std::byte*>(this); }
        const std::byte* base() const { return reinterpret_cast<const std::byte*>(this); }
        char32_t* text() { return reinterpret_cast<char32_t*>(base() + text_offset()); }
        const char32_t* text() const { return reinterpret_cast<const char32_t*>(base() + text_offset()); }
        WordGlyph* glyphs() { return reinterpret_cast<WordGlyph*>(base() + glyph_offset(length)); }
        const WordGlyph* glyphs() const { return reinterpret_cast<const WordGlyph*>(base() + glyph_offset(length)); }
    };
    struct Slot {
        uint64_t hash = 0;
        const Entry* entry = nullptr;
    };

    void place(uint64_t h, const Entry* e) {
        const size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        while (slots_[i].hash != 0) i = (i + 1) & mask;
        slots_[i] = Slot{h, e};
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
        for (const Slot& slot : old)
            if (slot.hash != 0) place(slot.hash, slot.entry);
    }

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    size_t chunk_used_ = 0;
    size_t chunk_size_ = 0;
    size_t count_ = 0;
};

// Shaped words of every face, in font units, shared by all sizes and zooms. Split in shards by
// hash so that paragraphs shaped on several threads seldom wait for one another.
class WordCache {
public:
    static constexpr size_t kLimit = 50000;  // entries; a shard starts over beyond its share
    static constexpr size_t kShards = 32;

    // Each thread first asks its own copy of the words it has met, so the frequent ones (the
    // space above all) take no lock. The glyphs stay until this thread's next find or insert.
    std::optional<std::span<const WordGlyph>> find(const WordRef& key, uint64_t local_hash) {
        Local& local = local_words();
        const uint64_t generation = generation_.load(std::memory_order_acquire);
        if (local.generation != generation) {
            local.words.clear();
            local.generation = generation;
        }
        if (auto hit = local.words.find(local_hash, key.face, key.script, key.text)) return hit;
        const size_t h = WordKeyHash{}(key);
        Shard& s = shard(h);
        WordGlyphs found;
        {
            std::lock_guard lock(s.mutex);
            auto it = s.map.find(key);
            if (it == s.map.end()) return std::nullopt;
            found = it->second;
        }
        return remember_locally(local, local_hash, key, *found);
    }
    // Likewise.
    std::span<const WordGlyph> insert(WordKey key, uint64_t local_hash, WordGlyphs glyphs) {
        const std::span<const WordGlyph> kept =
            remember_locally(local_words(), local_hash, WordRef{key.face, key.script, key.text}, *glyphs);
        Shard& s = shard(WordKeyHash{}(key));
        std::lock_guard lock(s.mutex);
        if (s.map.size() >= kLimit / kShards) s.map.clear();
        s.map.emplace(std::move(key), std::move(glyphs));
        return kept;
    }
    void clear() {
        generation_.fetch_add(1, std::memory_order_acq_rel);
        for (Shard& s : shards_) {
            std::lock_guard lock(s.mutex);
            s.map.clear();
        }
    }
    size_t size() {
        size_t total = 0;
        for (Shard& s : shards_) {
            std::lock_guard lock(s.mutex);
            total += s.map.size();
        }
        return total;
    }

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<WordKey, WordGlyphs, WordKeyHash, WordKeyEqual> map;
    };
    struct Local {
        uint64_t generation = 0;
        LocalWords words;
    };
    static Local& local_words() {
        thread_local Local local;
        return local;
    }
    std::span<const WordGlyph> remember_locally(Local& local, uint64_t local_hash, const WordRef& key,
                                                std::span<const WordGlyph> glyphs) {
        const uint64_t generation = generation_.load(std::memory_order_acquire);
        if (local.generation != generation || local.words.size() >= kLimit) {
            local.words.clear();
            local.generation = generation;
        }
        return local.words.add(local_hash, key.face, key.script, key.text, glyphs);
    }
    std::atomic<uint64_t> generation_{1};
    Shard& shard(size_t hash) { return shards_[(hash >> 7) % kShards]; }
    std::array<Shard, kShards> shards_;
};

WordCache& word_cache() {
    static WordCache cache;
    return cache;
}

// Valid until the thread's next call.
std::span<const WordGlyph> shaped_word(hb_buffer_t* buf, const FontFace& face, hb_script_t script,
                                       std::u32string_view text) {
    const uint64_t local_hash = LocalWords::hash(face.serial(), script, text);
    if (auto hit = word_cache().find(WordRef{face.serial(), script, text}, local_hash)) return *hit;
    WordKey key{face.serial(), script, std::u32string(text)};
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(key.text.data()), static_cast<int>(key.text.size()), 0,
                        static_cast<int>(key.text.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buf, script);
    hb_buffer_set_language(buf, hb_language_get_default());
    hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.hb_font(), buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    auto out = std::make_shared<std::vector<WordGlyph>>(count);
    for (unsigned k = 0; k < count; ++k)
        (*out)[k] = WordGlyph{info[k].codepoint, info[k].cluster, pos[k].x_advance, pos[k].x_offset, pos[k].y_offset};
    return word_cache().insert(std::move(key), local_hash, std::move(out));
}

class Shaper {
public:
    Shaper(const FontRegistry& reg, const ShapeRequest& req) : reg_(reg), req_(req), g_(std::make_shared<Galley>()) {}

    // `spent`: the request itself, when the galley may keep it as its source instead of a copy.
    GalleyRef run(ShapeRequest* spent = nullptr) {
        g_->wrap_width = req_.wrap_width;
        collect_code_points();
        {
            std::shared_lock lock(reg_.mutex());
            choose_faces();
            shape_all();
            std::vector<RowSpan> rows = break_rows();
            place_rows(rows);
        }
        if (!req_.keep_drawn) {
            // Off screen a galley is only its rows; drawable() brings back the glyphs.
            std::vector<Glyph>().swap(g_->glyphs);
            auto source = spent ? std::make_shared<ShapeRequest>(std::move(*spent)) : std::make_shared<ShapeRequest>(req_);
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
        cps_.reserve(size);
        if (req_.sections.empty()) {
            g_->styles.push_back(TextStyle{});
            append_text(0, size, 0);
            return;
        }
        std::vector<size_t> order(req_.sections.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return req_.sections[a].byte_start < req_.sections[b].byte_start;
        });
        size_t cursor = 0;
        for (size_t k : order) {
            const TextSection& s = req_.sections[k];
            const auto idx = static_cast<uint32_t>(g_->styles.size());
            g_->styles.push_back(s.style);
            const size_t b = std::clamp(s.byte_start, cursor, size);
            const size_t e = std::clamp(s.byte_end, b, size);
            append_text(cursor, b, idx == 0 ? 0 : idx - 1);
            append_text(b, e, idx);
            cursor = e;
        }
        append_text(cursor, size, static_cast<uint32_t>(g_->styles.size() - 1));
    }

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
            if (list->empty()) {
                cp.ascent = kBareAscent * st->size_px;
                cp.height = kBareHeight * st->size_px;
                continue;
            }
            const FontFaceRef* chosen = &list->front();
            if (!is_control(cp.ch)) {
                if (i > 0 && cps_[i - 1].face >= 0 && is_mark(cp.ch) &&
                    g_->faces[cps_[i - 1].face]->covers(cp.ch)) {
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

    bool special(size_t i) const { return cps_[i].face < 0 || is_control(cps_[i].ch); }

    void shape_all() {
        const size_t n = cps_.size();
        if (n == 0) return;
        hb_buffer_t* buf = hb_buffer_create();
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
        hb_buffer_destroy(buf);
    }

    void shape_special(size_t i) {
        Cp& cp = cps_[i];
        const float px = style(cp.sec).size_px;
        if (cp.face < 0) {
            cp.adv = is_control(cp.ch) ? 0.0f : kBareAdvance * px;
            return;
        }
        if (cp.ch == '\t') {
            const FontFace& f = *g_->faces[cp.face];
            cp.adv = kTabSpaces * f.advance(f.glyph_for(U' '), px);
        }
    }

    // Words and the spaces between them are shaped one by one and kept in the word cache, in
    // font units, so a zoom change or an edit elsewhere in the paragraph reuses them.
    void shape_run(hb_buffer_t* buf, size_t i, size_t j, hb_script_t script) {
        size_t s = i;
        while (s < j) {
            size_t e = s + 1;
            if (!splits_words(cps_[s].ch))
                while (e < j && !splits_words(cps_[e].ch)) ++e;
            while (e < j && is_mark(cps_[e].ch)) ++e;  // a mark stays with its base
            shape_segment(buf, s, e, script);
            s = e;
        }
    }

    void shape_segment(hb_buffer_t* buf, size_t i, size_t j, hb_script_t script) {
        const FontFace& face = *g_->faces[cps_[i].face];
        const float scale = style(cps_[i].sec).size_px / face.units_per_em();
        word_.resize(j - i);
        for (size_t k = i; k < j; ++k) word_[k - i] = cps_[k].ch;
        const std::span<const WordGlyph> glyphs = shaped_word(buf, face, script, word_);
        const size_t count = glyphs.size();
        size_t k = 0;
        while (k < count) {
            const size_t c = i + glyphs[k].cluster;
            size_t m = k;
            while (m < count && i + glyphs[m].cluster == c) ++m;
            size_t next = m < count ? i + glyphs[m].cluster : j;
            if (c >= j) break;  // cannot happen for a left-to-right run
            if (next <= c || next > j) next = c + 1;
            Cp& first = cps_[c];
            first.drawn_start = static_cast<uint32_t>(pending_.size());
            first.drawn_count = static_cast<uint32_t>(m - k);
            float pen = 0;
            for (size_t q = k; q < m; ++q) {
                const WordGlyph& wg = glyphs[q];
                pending_.push_back(Pending{wg.glyph, static_cast<uint16_t>(first.face),
                                           pen + static_cast<float>(wg.x_offset) * scale,
                                           -static_cast<float>(wg.y_offset) * scale});
                pen += static_cast<float>(wg.x_advance) * scale;
            }
            const float share = pen / static_cast<float>(next - c);
            for (size_t t = c; t < next; ++t) {
                cps_[t].adv = share;
                cps_[t].cluster_start = t == c;
            }
            k = m;
        }
    }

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
            if (breaks_after(cp.ch)) {
                x += cp.adv;
                last_break = ++i;
                continue;
            }
            if (bounded && i > start && x + cp.adv > wrap && can_break_before(i)) {
                const size_t brk = last_break > start ? last_break : i;
                rows.push_back({start, brk, false});
                start = last_break = i = brk;
                x = 0;
                continue;
            }
            x += cp.adv;
            ++i;
        }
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
            size_t content_end = span.end - (span.newline ? 1 : 0);
            while (content_end > span.start && breaks_after(cps_[content_end - 1].ch)) --content_end;
            float width = 0;
            for (size_t k = span.start; k < content_end; ++k) width += cps_[k].adv;
            if (req_.justify && bounded && r + 1 < rows.size() && width < req_.wrap_width) {
                size_t spaces = 0;
                for (size_t k = span.start; k < content_end; ++k) spaces += breaks_after(cps_[k].ch) ? 1 : 0;
                if (spaces > 0) {
                    const float extra = (req_.wrap_width - width) / static_cast<float>(spaces);
                    for (size_t k = span.start; k < content_end; ++k)
                        if (breaks_after(cps_[k].ch)) cps_[k].adv += extra;
                    width = req_.wrap_width;
                }
            }
            GalleyRow row;
            row.glyph_start = span.start;
            row.glyph_count = span.end - span.start;
            row.ends_with_newline = span.newline;
            row.width = width;
            row.left = req_.align == TextAlign::Center ? -width / 2
                       : req_.align == TextAlign::Right ? -width
                                                        : 0.0f;

            // Each glyph sits at the bottom of its line height; the row holds the tallest.
            float above = 0, below = 0;
            auto take = [&](float ascent, float height, const TextStyle& st) {
                const float under = height - ascent;
                above = std::max(above, st.line_height.value_or(height) - under);
                below = std::max(below, under);
            };
            if (span.start == span.end) {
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
                gl.first_drawn = drawn_total;
                gl.drawn_count = cp.drawn_count;
                drawn_total += cp.drawn_count;
                if (keep_drawn) {
                    for (uint32_t d = 0; d < cp.drawn_count; ++d) {
                        const Pending& p = pending_[cp.drawn_start + d];
                        g_->drawn.push_back(
                            DrawnGlyph{p.glyph, p.face, cp.sec, x + p.dx, row.baseline + p.dy, style(cp.sec).size_px});
                    }
                }
                g_->glyphs.push_back(gl);
                x += cp.adv;
            }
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
    const ShapeRequest& req_;
    std::shared_ptr<Galley> g_;
    std::vector<Cp> cps_;
    std::vector<Pending> pending_;
    std::u32string word_;
};

}  // namespace

GalleyRef shape(const FontRegistry& registry, const ShapeRequest& request) { return Shaper(registry, request).run(); }

void clear_shaping_cache() { word_cache().clear(); }

size_t shaping_cache_size() { return word_cache().size(); }

GalleyRef shape(const ShapeRequest& request) { return shape(FontRegistry::global(), request); }

GalleyRef shape(ShapeRequest&& request) { return Shaper(FontRegistry::global(), request).run(&request); }

namespace {

// Galleys shaped again with their drawn glyphs, for those laid out without them. The most
// recently painted stay, up to a number of glyphs, so a page on screen is shaped once.
class DrawableCache {
public:
    static constexpr size_t kGlyphLimit = 250000;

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
        GalleyRef full = shape(*galley->source);
        order_.push_front(galley.get());
        map_.emplace(galley.get(), Entry{galley, full, order_.begin()});
        glyphs_ += weight(*full);
        while (glyphs_ > kGlyphLimit && order_.size() > 1) drop(map_.find(order_.back()));
        return full;
    }

private:
    struct Entry {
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
    std::mutex mutex_;
    std::unordered_map<const Galley*, Entry> map_;
    std::list<const Galley*> order_;  // most recent first
    size_t glyphs_ = 0;
};

}  // namespace

GalleyRef drawable(const GalleyRef& galley) {
    if (!galley || !galley->source) return galley;
    static DrawableCache cache;
    return cache.get(galley);
}

namespace {

std::atomic<unsigned> g_forced_workers{0};

std::mutex g_probe_mutex;
ShapingProbe g_probe;

ShapingProbe current_probe() {
    std::lock_guard lock(g_probe_mutex);
    return g_probe;
}

// Runs job(index, worker) for every index on `workers` threads (the calling one among them).
// A job's exception (an allocation that failed) stops the others from taking more and leaves
// through the calling thread once every worker is back.
void run_on_workers(size_t count, unsigned workers, const std::function<void(size_t, unsigned)>& job) {
    const ShapingProbe probe = current_probe();
    auto one = [&](size_t i, unsigned worker) {
        if (probe) probe(i, worker);
        job(i, worker);
    };
    if (workers < 2) {
        for (size_t i = 0; i < count; ++i) one(i, 0);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex fault_mutex;
    std::exception_ptr fault;
    auto work = [&](unsigned worker) {
        try {
            for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
                 i = next.fetch_add(1, std::memory_order_relaxed))
                one(i, worker);
        } catch (...) {
            next.store(count, std::memory_order_relaxed);
            std::lock_guard lock(fault_mutex);
            if (!fault) fault = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> pool;
        try {
            pool.reserve(workers - 1);
            for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work, w);
        } catch (...) {  // no thread to be had: those that started and this one do the work
        }
        work(0);
    }
    if (fault) std::rethrow_exception(fault);
}

}  // namespace

void force_shaping_workers(unsigned workers) { g_forced_workers.store(workers, std::memory_order_relaxed); }

void set_shaping_probe(ShapingProbe probe) {
    std::lock_guard lock(g_probe_mutex);
    g_probe = std::move(probe);
}

unsigned shaping_workers(size_t requests, size_t text_bytes) {
    if (const unsigned forced = g_forced_workers.load(std::memory_order_relaxed)) return forced;
    // Faces are immutable and shared; each Shaper has its own HarfBuzz buffer and the word cache
    // is locked, so requests shape independently. Small batches are not worth the threads.
    constexpr size_t kMinParallelBytes = 64 * 1024;
    // Every core but one, which the window keeps for its frames; the per-thread word tables keep
    // the threads from waiting on one another, so more of them still pay, up to a point.
    constexpr unsigned kMaxWorkers = 16;
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min(hardware > 1 ? hardware - 1 : 1u, kMaxWorkers);
    if (workers < 2 || requests < 16 || text_bytes < kMinParallelBytes) return 1;
    return workers;
}

std::vector<GalleyRef> shape_many(std::span<const ShapeRequest> requests, unsigned workers) {
    std::vector<GalleyRef> out(requests.size());
    if (workers == 0) {
        size_t bytes = 0;
        for (const ShapeRequest& r : requests) bytes += r.text.size();
        workers = shaping_workers(requests.size(), bytes);
    }
    run_on_workers(requests.size(), workers, [&](size_t i, unsigned) { out[i] = shape(requests[i]); });
    return out;
}

std::vector<GalleyRef> shape_made(size_t count, unsigned workers, const RequestMaker& make) {
    std::vector<GalleyRef> out(count);
    run_on_workers(count, std::max(workers, 1u), [&](size_t i, unsigned worker) { out[i] = shape(make(i, worker)); });
    return out;
}

float row_height(const FontRegistry& registry, FontFamily family, float size_px) {
    std::shared_lock lock(registry.mutex());
    const auto& list = registry.faces_locked(family);
    if (list.empty()) return kBareHeight * size_px;
    const FontFace& f = *list.front();
    // The same sum a shaped row makes, so the two agree to the bit.
    const float height = f.height(size_px);
    const float under = height - f.ascent(size_px);
    return (height - under) + under;
}

float row_height(FontFamily family, float size_px) { return row_height(FontRegistry::global(), family, size_px); }

FontFaceRef face_for(const FontRegistry& registry, FontFamily family, char32_t cp) {
    std::shared_lock lock(registry.mutex());
    const auto& list = registry.faces_locked(family);
    if (list.empty()) return nullptr;
    for (const auto& f : list)
        if (f->covers(cp)) return f;
    return list.front();
}

}  // namespace quorvel
