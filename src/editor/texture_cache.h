#pragma once
// Decoded pictures of a tab, by (document id, object index).
#include <cstdint>
#include <unordered_map>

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

struct TextureCache {
    std::unordered_map<TextureKey, TextureEntry, TextureKeyHash> entries;

    const TextureEntry* find(uint64_t doc_id, uint32_t object) const {
        auto it = entries.find(TextureKey{doc_id, object});
        return it == entries.end() ? nullptr : &it->second;
    }
};

}  // namespace quorvel
