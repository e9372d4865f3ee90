#pragma once
// Drawing galleys, lines, rectangles and images into an ImDrawList. Glyph quads come from the
// glyph atlas; clip rectangles are (min x, min y, max x, max y) in screen pixels, as ImGui's.
#include <optional>

#include <imgui.h>

#include "gui/glyph_atlas.h"
#include "gui/row_ink.h"
#include "gui/shaping.h"
#include "gui/texture.h"

namespace quorvel {

inline ImU32 to_imgui(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// Horizontal shift per pixel above the baseline of synthetically slanted glyphs (about 12°).
inline constexpr float kSyntheticItalicShear = 0.21f;

class Painter {
public:
    Painter(ImDrawList& list, GlyphAtlas& atlas, TextureBackend& textures)
        : list_(list), atlas_(atlas), textures_(textures) {}

    ImDrawList& draw_list() const { return list_; }
    // The draw list's current clip rectangle.
    ImVec4 clip() const;

    // Section backgrounds behind the glyphs, each as high as its face's own row (ascent above
    // the baseline, the rest of the face's row height below), whatever the row's line height.
    void text_backgrounds(const Galley& galley, ImVec2 origin, const ImVec4& clip, RowRange rows = {});
    // Glyphs, then underlines and strikethroughs. Sections with a transparent colour use `fallback`.
    void text_glyphs(const Galley& galley, ImVec2 origin, Color32 fallback, const ImVec4& clip, RowRange rows = {});
    // Both layers.
    void text(const Galley& galley, ImVec2 origin, Color32 fallback, const ImVec4& clip, RowRange rows = {});
    void text(const Galley& galley, ImVec2 origin, Color32 fallback) { text(galley, origin, fallback, clip()); }

    void line(ImVec2 a, ImVec2 b, float width, Color32 color);
    // Fill first, then a stroke of `stroke_width` when it is above 0.
    void rect(ImVec2 min, ImVec2 max, float radius, std::optional<Color32> fill, float stroke_width = 0,
              Color32 stroke = {});
    void image(TextureId texture, ImVec2 min, ImVec2 max, const ImVec4& clip, ImVec2 uv0 = ImVec2(0, 0),
               ImVec2 uv1 = ImVec2(1, 1), Color32 tint = rgba(255, 255, 255));

private:
    // Rows of the range that meet the clip vertically: [first, last).
    std::pair<size_t, size_t> visible_rows(const Galley& galley, float origin_y, const ImVec4& clip,
                                           RowRange rows) const;
    void decorations(const Galley& galley, ImVec2 origin, Color32 fallback, size_t first, size_t last);

    ImDrawList& list_;
    GlyphAtlas& atlas_;
    TextureBackend& textures_;
};

}  // namespace quorvel
