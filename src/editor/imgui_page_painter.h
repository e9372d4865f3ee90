/*
 * Lets page drawing code written against PagePainter reach a borrowed Painter, so that code needs
 * no ImGui types of its own.
 */
#pragma once
// The page painter over the GUI painter, drawing into an ImDrawList.
#include "editor/page_painter.h"
#include "gui/painter.h"

namespace quorvel {

class ImGuiPagePainter : public PagePainter {
public:
    explicit ImGuiPagePainter(Painter& painter) : painter_(painter) {}

    Rect clip() const override;
    void text(const GalleyRef& galley, float x, float y, Color32 fallback, const Rect& clip, TextLayer layer,
              RowRange rows) override;
    void line(float x0, float y0, float x1, float y1, const Stroke& stroke) override;
    void rect(const Rect& r, float radius, std::optional<Color32> fill, std::optional<Stroke> stroke) override;
    void image(TextureId texture, const Rect& r, const Rect& clip) override;

private:
    // Held by reference and not owned: the Painter must outlive this object.
    Painter& painter_;
};

}  // namespace quorvel
