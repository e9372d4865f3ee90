#pragma once
// Textures that exist only as records, for tests and headless frames.
#include <map>
#include <vector>

#include "gui/texture.h"

namespace quorvel {

class NullTextureBackend : public TextureBackend {
public:
    struct Texture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
    };

    TextureId create_rgba(int width, int height, const uint8_t* pixels) override;
    void destroy(TextureId id) override;
    bool update_rgba(TextureId id, int x, int y, int w, int h, const uint8_t* pixels) override;

    // When false, update_rgba reports that it cannot update, as a minimal backend would.
    bool supports_update = true;
    std::map<uintptr_t, Texture> live;
    size_t created = 0, destroyed = 0, updated = 0;

private:
    uintptr_t next_ = 1;
};

}  // namespace quorvel
