/*
 * Shapes words with HarfBuzz and remembers their glyphs, so that a word met again costs a look-up
 * instead of a shaping run. shaped_word asks the calling thread's own table first, then a locked
 * shard of the shared cache, and shapes only when both miss. A shared hit or a new result is
 * copied into the thread's table, and the returned span points there. A generation number ties the
 * two levels together: clearing raises it, and a thread whose table carries an older number
 * empties that table before using it.
 */
#include "gui/word_cache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/shaping.h"

namespace quorvel {

namespace shaping_detail {

namespace {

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

// Hashes both key forms through WordRef: a look-up by WordRef reaches an entry stored under a
// WordKey only if both give the same value. is_transparent, here and in WordKeyEqual, is what lets
// the map take a WordRef at all.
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
        // Slots are picked by the low bits of the result, so the high bits are folded down into
        // them first.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h | 1;  // 0 marks a free slot
    }

    size_t size() const { return count_; }

    // The glyphs stay until the table is cleared.
    std::optional<std::span<const WordGlyph>> find(uint64_t h, uint64_t face, hb_script_t script,
                                                   std::u32string_view text) const {
        // Before the first add there are no slots, and size() - 1 would wrap to a huge mask.
        if (slots_.empty()) return std::nullopt;
        const size_t mask = slots_.size() - 1;
        // Ends because add keeps at least half of the slots free, so the probe meets an empty one.
        // The mask works because the slot count is a power of two: 1024, doubled by each later
        // grow.
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0) return std::nullopt;
            if (slot.hash != h) continue;
            const Entry& e = *slot.entry;
            // Equal hashes do not prove equal words, so the whole key is compared; on a mismatch
            // the probe goes on.
            if (e.face == face && e.script == script && e.length == text.size() &&
                std::equal(text.begin(), text.end(), e.text()))
                return std::span<const WordGlyph>(e.glyphs(), e.count);
        }
    }

    // The word must not be in the table yet, as nothing here looks for a duplicate. WordCache
    // comes here only after a find has missed it.
    std::span<const WordGlyph> add(uint64_t h, uint64_t face, hb_script_t script, std::u32string_view text,
                                   std::span<const WordGlyph> glyphs) {
        // Grows before the table would be more than half full: with 1024 slots the 512th word
        // still fits, (511 + 1) * 2 = 1024, and the 513th doubles the table to 2048.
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

    // Ends the life of the spans handed out by find and add. The chunks are freed as raw bytes
    // with no destructor run, which holds only while WordGlyph needs none.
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
        // Rounded up to Entry's alignment so that the next entry in the chunk starts aligned;
        // round_up(21, 8), for example, is 28 / 8 * 8 = 24.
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
    // Places the words anew from their stored hashes, since the mask changes with the size. The
    // entries stay where they are in their chunks, so spans already handed out remain valid.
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
            // Shared ownership keeps the glyphs alive after the lock is released, even if another
            // thread empties this shard while they are being copied.
            found = it->second;
        }
        return remember_locally(local, local_hash, key, *found);
    }
    // Likewise.
    std::span<const WordGlyph> insert(WordKey key, uint64_t local_hash, WordGlyphs glyphs) {
        // Comes before the moves below, since it reads both the key and the glyphs.
        const std::span<const WordGlyph> kept =
            remember_locally(local_words(), local_hash, WordRef{key.face, key.script, key.text}, *glyphs);
        Shard& s = shard(WordKeyHash{}(key));
        std::lock_guard lock(s.mutex);
        // A shard's share is 50000 / 32 = 1562 entries; an insert that finds that many empties the
        // shard first. The thread tables hold their own copies and are not affected.
        if (s.map.size() >= kLimit / kShards) s.map.clear();
        s.map.emplace(std::move(key), std::move(glyphs));
        return kept;
    }
    void clear() {
        // The tables of other threads cannot be emptied from here. The new generation makes each
        // thread drop its own at its next find or insert, so spans it still holds stay readable
        // until then.
        generation_.fetch_add(1, std::memory_order_acq_rel);
        for (Shard& s : shards_) {
            std::lock_guard lock(s.mutex);
            s.map.clear();
        }
    }
    // Counts the shared entries only, not the thread tables. The shards are locked one after
    // another, so while other threads insert, the sum may match no single moment.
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
        // Asked again because another thread may have called clear since find looked. A table that
        // has reached kLimit words is emptied too, and either way this thread's earlier spans end.
        const uint64_t generation = generation_.load(std::memory_order_acquire);
        if (local.generation != generation || local.words.size() >= kLimit) {
            local.words.clear();
            local.generation = generation;
        }
        return local.words.add(local_hash, key.face, key.script, key.text, glyphs);
    }
    std::atomic<uint64_t> generation_{1};
    // Takes bits 7 to 11 of the hash: 0x280 >> 7 = 5 gives shard 5.
    Shard& shard(size_t hash) { return shards_[(hash >> 7) % kShards]; }
    std::array<Shard, kShards> shards_;
};

WordCache& word_cache() {
    static WordCache cache;
    return cache;
}

}  // namespace

// Valid until the thread's next call.
std::span<const WordGlyph> shaped_word(hb_buffer_t* buf, const FontFace& face, hb_script_t script,
                                       std::u32string_view text) {
    const uint64_t local_hash = LocalWords::hash(face.serial(), script, text);
    if (auto hit = word_cache().find(WordRef{face.serial(), script, text}, local_hash)) return *hit;
    WordKey key{face.serial(), script, std::u32string(text)};
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(key.text.data()), static_cast<int>(key.text.size()), 0,
                        static_cast<int>(key.text.size()));
    // Direction, and the script where it is known, are set before
    // hb_buffer_guess_segment_properties, which fills in only what is still unset. With
    // HB_SCRIPT_INVALID the script is therefore guessed from the text.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buf, script);
    hb_buffer_set_language(buf, hb_language_get_default());
    // Clusters start as indices into the word; at this level a combining mark keeps its own
    // instead of taking its base's.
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

}  // namespace shaping_detail

void clear_shaping_cache() { shaping_detail::word_cache().clear(); }

size_t shaping_cache_size() { return shaping_detail::word_cache().size(); }

}  // namespace quorvel
