#pragma once
// Textures made from straight RGBA pixels: linear filtering, edges clamped.
#include <cstdint>

#include <imgui.h>

namespace quorvel {

// 0 is no texture. The value is what the renderer hands to ImGui as ImTextureID.
struct TextureId {
    uintptr_t value = 0;
    explicit operator bool() const { return value != 0; }
    ImTextureID imgui() const { return reinterpret_cast<ImTextureID>(value); }
    friend bool operator==(TextureId, TextureId) = default;
};

class TextureBackend {
public:
    virtual ~TextureBackend() = default;
    // pixels: width * height * 4 bytes, rows top to bottom. Gives no texture when it cannot make one.
    virtual TextureId create_rgba(int width, int height, const uint8_t* pixels) = 0;
    virtual void destroy(TextureId id) = 0;
    // Replaces a w * h block at (x, y) of a texture made by create_rgba. Backends that cannot
    // return false; callers then make a new texture instead.
    virtual bool update_rgba(TextureId /*id*/, int /*x*/, int /*y*/, int /*w*/, int /*h*/, const uint8_t* /*pixels*/) {
        return false;
    }

    // Textures made or written so far. What they show changes without any change of the draw
    // lists (a name the renderer hands out again, pixels written in place), so the window is
    // drawn again after one.
    uint64_t content_changes() const { return content_changes_; }

protected:
    void content_changed() { ++content_changes_; }

private:
    uint64_t content_changes_ = 0;
};

}  // namespace quorvel
