#include "gui/ui_font.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quorvel {

const ImWchar* ui_glyph_ranges() {
    static const ImWchar ranges[] = {
        0x0020, 0x00FF,  // Basic Latin, Latin-1 (× among them)
        0x0100, 0x024F,  // Latin Extended-A and -B
        0x2010, 0x2027,  // dashes, quotes, bullet, ellipsis
        0x2030, 0x203A,
        0x20AC, 0x20AC,  // euro sign
        0x2190, 0x2193,  // arrows
        0x2212, 0x2212,  // minus
        0x2714, 0x2714,  // check mark
        0x2716, 0x2716,  // heavy multiplication x
        0xFFFD, 0xFFFD,  // replacement character
        0,
    };
    return ranges;
}

namespace {

// ImGui reads font bytes until its atlas is destroyed, which may be after the registry has
// replaced the face (fonts registered again for another renderer attempt): keep them for good.
void keep_alive(const FontFaceRef& face) {
    static std::mutex mutex;
    static std::vector<FontFaceRef> kept;
    std::lock_guard lock(mutex);
    if (std::find(kept.begin(), kept.end(), face) == kept.end()) kept.push_back(face);
}

}  // namespace

ImFont* add_ui_font(ImFontAtlas& atlas, float size_px, const FontRegistry& registry) {
    const auto faces = registry.faces(FontFamily::proportional());
    if (faces.empty()) {
        ImFontConfig cfg;
        cfg.SizePixels = size_px;
        return atlas.AddFontDefault(&cfg);
    }
    ImFont* font = nullptr;
    for (size_t i = 0; i < faces.size(); ++i) {
        const FontFace& face = *faces[i];
        keep_alive(faces[i]);
        ImFontConfig cfg;
        // The bytes stay alive for the life of the process; the atlas must not free them.
        cfg.FontDataOwnedByAtlas = false;
        cfg.FontNo = static_cast<int>(face.index());
        cfg.MergeMode = i > 0;
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        auto* data = const_cast<uint8_t*>(face.bytes()->data());
        ImFont* f = atlas.AddFontFromMemoryTTF(data, static_cast<int>(face.bytes()->size()), size_px, &cfg,
                                               ui_glyph_ranges());
        if (i == 0) font = f;
    }
    return font;
}

}  // namespace quorvel
