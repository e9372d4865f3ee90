#pragma once
// Decoded pictures of a tab, by (document id, object index). References to equal bytes share
// one decode and one texture; decoding runs on background threads (picture_decoding.h).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/texture.h"

namespace quorvel {

struct TextureKey {
    uint64_t doc_id = 0;
    uint32_t object = 0;
    friend bool operator==(const TextureKey&, const TextureKey&) = default;
};

struct TextureKeyHash {
    size_t operator()(const TextureKey& k) const noexcept {
        return static_cast<size_t>(k.doc_id * 0x9E3779B97F4A7C15ull ^ (k.object + 0x632BE59BD9B4E019ull));
    }
};

struct TextureEntry {
    TextureId texture;     // none when the picture could not be decoded
    bool failed = false;   // the could-not-decode mark
    int width = 0, height = 0;
};

// One distinct picture: its bytes, its texture once made, and the references waiting for it.
struct SharedPicture {
    std::shared_ptr<const std::string> bytes;
    bool started = false;  // handed to a decoding thread
    bool ready = false;
    TextureEntry entry;
    std::vector<TextureKey> waiting;
};

class PictureInbox;

struct TextureCache {
    std::unordered_map<TextureKey, TextureEntry, TextureKeyHash> entries;
    // The distinct pictures, found by a hash of their bytes, and each reference's picture.
    std::vector<SharedPicture> pictures;
    std::unordered_multimap<size_t, size_t> pictures_by_hash;
    std::unordered_map<TextureKey, size_t, TextureKeyHash> picture_of;
    // Where the decoding threads leave their pictures; made with the first one started.
    std::shared_ptr<PictureInbox> inbox;

    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    // Decodes still running are dropped when they end.
    ~TextureCache();

    const TextureEntry* find(uint64_t doc_id, uint32_t object) const {
        auto it = entries.find(TextureKey{doc_id, object});
        return it == entries.end() ? nullptr : &it->second;
    }
};

}  // namespace quorvel
