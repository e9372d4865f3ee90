/*
 * Keeps textures as pixel copies in a map, with counters beside them, so that drawing code can run
 * without a renderer. Ids count up from 1, which leaves 0 as no texture.
 */
#include "gui/texture_null.h"

#include <cstring>

namespace quorvel {

TextureId NullTextureBackend::create_rgba(int width, int height, const uint8_t* pixels) {
    content_changed();
    if (width <= 0 || height <= 0 || !pixels) return {};
    Texture t{width, height, std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(width) * height * 4)};
    const uintptr_t id = next_++;
    live.emplace(id, std::move(t));
    ++created;
    return TextureId{id};
}

void NullTextureBackend::destroy(TextureId id) {
    if (live.erase(id.value)) ++destroyed;
}

bool NullTextureBackend::update_rgba(TextureId id, int x, int y, int w, int h, const uint8_t* pixels) {
    content_changed();
    if (!supports_update) return false;
    auto it = live.find(id.value);
    if (it == live.end() || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > it->second.width ||
        y + h > it->second.height || !pixels)
        return false;
    // The block's rows are packed, the texture's are not: at x = 2, y = 3 in a texture 10 wide,
    // the first row lands at byte (3 * 10 + 2) * 4 = 128.
    for (int row = 0; row < h; ++row)
        std::memcpy(it->second.pixels.data() + (static_cast<size_t>(y + row) * it->second.width + x) * 4,
                    pixels + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
    ++updated;
    return true;
}

}  // namespace quorvel
