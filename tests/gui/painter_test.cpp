/*
 * Checks what text and shapes turn into in an ImGui draw list, without a GPU. Text is shaped into
 * a galley, GlyphAtlas rasterises its glyphs into page textures, and Painter adds the quads;
 * NullTextureBackend keeps the textures in memory and counts the calls. All painting goes into one
 * window's list, so a test notes the vertex count first and examines only what was added after it.
 * An atlas changes during painting, and begin_frame is where it drops old textures or starts over.
 */
#include "gui/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "gui/font_test_files.h"
#include "gui/glyph_atlas.h"
#include "gui/texture_null.h"

namespace quorvel {
namespace {

// Holds an open ImGui frame and window for the length of a test, because the window's draw list
// can be painted into only between Begin and End.
class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves ctx null, and TearDown still runs afterwards.
        if (!test::fonts_present({test::kCarlito, test::kDejaVuSans})) GTEST_SKIP() << "test fonts not installed";
        ASSERT_TRUE(reg.add_font_data("Carlito", test::read_font(test::kCarlito)));
        ASSERT_TRUE(reg.add_font_data("DejaVu Sans", test::read_font(test::kDejaVuSans)));
        family = reg.set_family("Carlito#0", {"Carlito", "DejaVu Sans"});

        ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1000, 800);
        io.IniFilename = nullptr;
        // Allows a draw list to start a new vertex range when 16-bit indices run out; the dense
        // page test depends on it.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas, which NewFrame requires.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 800));
        ImGui::Begin("paint", nullptr, ImGuiWindowFlags_NoDecoration);
        list = ImGui::GetWindowDrawList();
    }
    void TearDown() override {
        // The setup was skipped or failed before a context existed, so there is no window to end.
        if (!ctx) return;
        ImGui::End();
        ImGui::Render();
        ImGui::DestroyContext(ctx);
    }

    // Shapes the text as one section covering all its bytes. The infinite default width means that
    // only newlines start new rows. The style's family is replaced by the fixture's.
    GalleyRef galley(const std::string& text, TextStyle st, float wrap = std::numeric_limits<float>::infinity()) {
        ShapeRequest r;
        r.text = text;
        st.family = family;
        r.sections.push_back(TextSection{0, text.size(), st});
        r.wrap_width = wrap;
        return shape(reg, r);
    }
    TextStyle style(float px = 20) const {
        TextStyle s;
        s.family = family;
        s.size_px = px;
        return s;
    }
    // A clip far larger than any test's content, so nothing is culled.
    ImVec4 everywhere() const { return ImVec4(-1e6f, -1e6f, 1e6f, 1e6f); }

    FontRegistry reg;
    FontFamily family;
    ImGuiContext* ctx = nullptr;
    ImDrawList* list = nullptr;
    NullTextureBackend textures;
};

TEST_F(PaintTest, AtlasRasterisesOnceAndUploadsChangedPages) {
    GlyphAtlas atlas(256, 4);
    const FontFace& face = *reg.font_data("Carlito");
    const uint32_t a = face.glyph_for(U'A');
    // This reference is still read after more glyphs have been added, so the atlas has to keep its
    // entries at a fixed address.
    const AtlasGlyph& g1 = atlas.glyph(face, a, 20);
    ASSERT_TRUE(g1.visible);
    // The same address means the cached entry came back. A different subpixel position or size is
    // a separate entry, as the next checks show.
    EXPECT_EQ(&atlas.glyph(face, a, 20), &g1);
    EXPECT_EQ(atlas.glyph_count(), 1u);
    EXPECT_NE(&atlas.glyph(face, a, 20, 2), &g1);  // another subpixel position
    EXPECT_NE(&atlas.glyph(face, a, 21), &g1);
    // A space has an entry but no ink, so it must not produce a quad.
    EXPECT_FALSE(atlas.glyph(face, face.glyph_for(U' '), 20).visible);
    EXPECT_LT(g1.y0, 0.0f);  // above the baseline
    EXPECT_GT(g1.x1 - g1.x0, 5.0f);
    // Coverage sits in alpha inside the glyph's rectangle.
    const auto& px = atlas.page_pixels(g1.page);
    int covered = 0;
    // Texture coordinates are fractions of the 256-pixel page, so multiplying gives pixel bounds.
    // Pixels take four bytes with alpha last: the alpha of x 3, y 2 is at (2 * 256 + 3) * 4 + 3 =
    // 2063.
    for (int y = static_cast<int>(g1.v0 * 256); y < static_cast<int>(g1.v1 * 256); ++y)
        for (int x = static_cast<int>(g1.u0 * 256); x < static_cast<int>(g1.u1 * 256); ++x)
            covered += px[(static_cast<size_t>(y) * 256 + x) * 4 + 3] > 128;
    EXPECT_GT(covered, 20);

    atlas.upload(textures);
    EXPECT_EQ(textures.created, 1u);
    const TextureId id = atlas.texture(0);
    EXPECT_TRUE(id);
    EXPECT_EQ(textures.live.at(id.value).pixels, px);
    // Nothing changed since the last upload, so neither counter may move.
    atlas.upload(textures);
    EXPECT_EQ(textures.created, 1u);
    EXPECT_EQ(textures.updated, 0u);
    // B lands on the page already uploaded, so that texture is updated in place and keeps its id.
    atlas.glyph(face, face.glyph_for(U'B'), 20);
    atlas.upload(textures);
    EXPECT_EQ(textures.updated, 1u);
    EXPECT_EQ(atlas.texture(0), id);
    EXPECT_EQ(textures.live.at(id.value).pixels, atlas.page_pixels(0));

    // A backend that cannot update gets a new texture; the old one lives to the next frame.
    textures.supports_update = false;
    atlas.glyph(face, face.glyph_for(U'C'), 20);
    atlas.upload(textures);
    // Draw commands recorded earlier in the frame may still name the old id, which is why two
    // textures are live until begin_frame.
    EXPECT_NE(atlas.texture(0), id);
    EXPECT_EQ(textures.live.size(), 2u);
    atlas.begin_frame(textures);
    EXPECT_EQ(textures.live.size(), 1u);
    atlas.release(textures);
    EXPECT_TRUE(textures.live.empty());
}

TEST_F(PaintTest, AtlasGrowsByPagesAndStartsOverWithoutReshaping) {
    // At 30 pixels the 52 letters can't fit on two pages of 64 by 64, so the atlas has to go past
    // that count within the frame.
    GlyphAtlas atlas(64, 2);
    auto g = galley("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz", style(30));
    const auto before = g->drawn;
    Painter painter(*list, atlas, textures);
    const int v0 = list->VtxBuffer.Size;
    painter.text(*g, ImVec2(10, 10), rgba(0, 0, 0), everywhere());
    const int painted = list->VtxBuffer.Size - v0;
    EXPECT_GT(atlas.page_count(), 2u);  // this frame still got every glyph
    // The space between the alphabets adds no quad: 52 letters of four vertices make 208.
    EXPECT_EQ(painted, 4 * 52);

    std::set<ImTextureID> used;
    for (const ImDrawCmd& cmd : list->CmdBuffer) used.insert(cmd.TextureId);
    // Every page must be named by some draw command; a missing one would mean that its glyphs were
    // drawn from another page's texture.
    for (size_t p = 0; p < atlas.page_count(); ++p) EXPECT_TRUE(used.count(atlas.texture(p).imgui())) << p;

    // Starting over waits for the frame boundary, since the quads painted before it still point
    // into the old pages.
    atlas.begin_frame(textures);
    EXPECT_EQ(atlas.resets(), 1u);
    EXPECT_EQ(atlas.glyph_count(), 0u);
    EXPECT_EQ(atlas.page_count(), 0u);
    EXPECT_TRUE(textures.live.empty());
    const int v1 = list->VtxBuffer.Size;
    // The same galley paints the same number of vertices from an emptied atlas, so it can't be
    // holding on to atlas positions.
    painter.text(*g, ImVec2(10, 10), rgba(0, 0, 0), everywhere());
    EXPECT_EQ(list->VtxBuffer.Size - v1, painted);
    ASSERT_EQ(g->drawn.size(), before.size());
    // A frame that fits does not start over.
    GlyphAtlas roomy(512, 2);
    Painter p2(*list, roomy, textures);
    p2.text(*g, ImVec2(0, 0), rgba(0, 0, 0), everywhere());
    roomy.begin_frame(textures);
    EXPECT_EQ(roomy.resets(), 0u);
    EXPECT_GT(roomy.glyph_count(), 0u);
}

TEST_F(PaintTest, BackgroundsThenGlyphsThenUnderlineAndStrike) {
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    TextStyle st = style(20);
    st.color = rgba(10, 20, 30);
    st.background = rgba(255, 238, 184);
    st.underline = true;
    st.strike = true;
    auto g = galley("Hi there", st);
    const int v0 = list->VtxBuffer.Size;
    painter.text(*g, ImVec2(100, 100), rgba(0, 0, 0), everywhere());
    const int v1 = list->VtxBuffer.Size;
    const int quads = 7;  // "Hi there" without the space
    // One background rectangle, seven glyph quads, an underline and a strikethrough.
    ASSERT_EQ(v1 - v0, 4 * (1 + quads + 2));
    // Taken only after painting, because the buffer may move when it grows.
    const ImDrawVert* v = list->VtxBuffer.Data + v0;
    EXPECT_EQ(v[0].col, to_imgui(st.background));
    EXPECT_FLOAT_EQ(v[0].pos.y, 100 + g->rows[0].top);
    for (int i = 4; i < 4 + 4 * quads; ++i) EXPECT_EQ(v[i].col, to_imgui(st.color));
    const float underline_y = v[4 + 4 * quads].pos.y, strike_y = v[8 + 4 * quads].pos.y;
    EXPECT_GT(underline_y, 100 + g->rows[0].baseline - 1);
    EXPECT_LT(strike_y, 100 + g->rows[0].baseline);
    // The underline runs from the first glyph to the last one's end.
    EXPECT_NEAR(v[4 + 4 * quads].pos.x, 100 + g->glyphs[0].x, 1e-3);
    // In a quad, vertex 0 is the top left corner, 1 the top right and 2 the bottom right; the
    // checks on edges rely on this order.
    EXPECT_NEAR(v[4 + 4 * quads + 1].pos.x, 100 + g->rows[0].width, 1e-3);
    // Glyph quads use the atlas page.
    bool found = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer) found |= cmd.TextureId == atlas.texture(0).imgui();
    EXPECT_TRUE(found);

    // A transparent text colour takes the fallback.
    st = style(20);
    st.color = kTransparent;
    g = galley("x", st);
    const int v2 = list->VtxBuffer.Size;
    painter.text(*g, ImVec2(0, 0), rgba(1, 2, 3), everywhere());
    // No background or lines are set now, so the single glyph quad is all that is added.
    ASSERT_EQ(list->VtxBuffer.Size - v2, 4);
    EXPECT_EQ(list->VtxBuffer[v2].col, to_imgui(rgba(1, 2, 3)));
}

TEST_F(PaintTest, HighlightsSpanTheFaceNotTheLineHeight) {
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    // The row height without a line height set, which the highlight should keep at every spacing.
    const float single = row_height(reg, family, 20);
    const FontFace& face = *reg.font_data("Carlito");
    for (float spacing : {1.0f, 1.5f, 2.0f}) {
        TextStyle st = style(20);
        st.background = rgba(255, 255, 0);
        // At spacing 1 the line height stays unset, so the natural height is covered too.
        if (spacing > 1) st.line_height = single * spacing;
        auto g = galley("mark", st);
        const int v0 = list->VtxBuffer.Size;
        painter.text_backgrounds(*g, ImVec2(0, 100), everywhere());
        ASSERT_EQ(list->VtxBuffer.Size - v0, 4) << spacing;
        const ImDrawVert* v = list->VtxBuffer.Data + v0;
        const float top = v[0].pos.y, bottom = v[2].pos.y;
        EXPECT_NEAR(bottom - top, single, 1e-3) << spacing;
        EXPECT_NEAR(100 + g->rows[0].baseline - top, face.ascent(20), 1e-3) << spacing;
        // The extra space of a taller row goes above the highlight. Were single 24 pixels, a
        // spacing of 1.5 would give a 36-pixel row with the highlight in its lower 24.
        EXPECT_NEAR(bottom, 100 + g->rows[0].bottom, 1e-3) << spacing;
        EXPECT_NEAR(g->rows[0].bottom - g->rows[0].top, single * spacing, 1e-3) << spacing;
    }
    // Two sizes in one row: each keeps its own face's height.
    ShapeRequest r;
    r.text = "big small";
    TextStyle big = style(30), small = style(15);
    big.background = small.background = rgba(255, 255, 0);
    // Sections are byte ranges that meet: 0 to 4 takes "big " with its space, and 4 to 9 takes
    // "small".
    r.sections = {TextSection{0, 4, big}, TextSection{4, r.text.size(), small}};
    auto g = shape(reg, r);
    const int v0 = list->VtxBuffer.Size;
    painter.text_backgrounds(*g, ImVec2(0, 0), everywhere());
    ASSERT_EQ(list->VtxBuffer.Size - v0, 8);
    const ImDrawVert* v = list->VtxBuffer.Data + v0;
    // The first highlight is vertices 0 to 3 and the second 4 to 7, so 2 minus 0 and 6 minus 4 are
    // their heights.
    EXPECT_NEAR(v[2].pos.y - v[0].pos.y, row_height(reg, family, 30), 1e-3);
    EXPECT_NEAR(v[6].pos.y - v[4].pos.y, row_height(reg, family, 15), 1e-3);
    EXPECT_FLOAT_EQ(v[4].pos.x, v[1].pos.x);  // no seam between them
}

TEST_F(PaintTest, SyntheticItalicShearsAboutTheBaseline) {
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    TextStyle st = style(40);
    auto upright = galley("l", st);
    st.synthetic_italic = true;
    auto slanted = galley("l", st);
    const int a = list->VtxBuffer.Size;
    painter.text(*upright, ImVec2(50, 50), rgba(0, 0, 0), everywhere());
    const int b = list->VtxBuffer.Size;
    painter.text(*slanted, ImVec2(50, 50), rgba(0, 0, 0), everywhere());
    ASSERT_EQ(b - a, 4);
    // Both pointers are taken after the second paint, as that paint could have moved the buffer
    // under an earlier one.
    const ImDrawVert* u = list->VtxBuffer.Data + a;
    const ImDrawVert* s = list->VtxBuffer.Data + b;
    // Rounded because the painter sets the baseline on a whole pixel; the unrounded value would
    // put the expected shear off by a fraction.
    const float baseline = std::round(50 + upright->rows[0].baseline);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(s[i].pos.y, u[i].pos.y);
        // The shift grows with the height above the baseline, is zero on it and turns negative
        // below, so a slanted glyph keeps its foot in place.
        EXPECT_NEAR(s[i].pos.x - u[i].pos.x, (baseline - u[i].pos.y) * kSyntheticItalicShear, 1e-3);
    }
    // Guards against a shear of zero, which would satisfy the comparison above.
    EXPECT_GT(s[0].pos.x - u[0].pos.x, 4.0f);  // the top leans right
}

TEST_F(PaintTest, OnlyRowsInsideTheClipArePainted) {
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    std::string text = "row";
    for (int i = 1; i < 100; ++i) text += "\nrow";
    auto g = galley(text, style(20));
    ASSERT_EQ(g->rows.size(), 100u);
    const float row_h = g->rows[0].bottom - g->rows[0].top;
    const int v0 = list->VtxBuffer.Size;
    // With rows of 24 pixels the clip would run from 241 to 287, touching just row 10 (240 to 264)
    // and row 11 (264 to 288).
    painter.text(*g, ImVec2(0, 0), rgba(0, 0, 0), ImVec4(0, 10 * row_h + 1, 500, 12 * row_h - 1));
    const int rows_painted = (list->VtxBuffer.Size - v0) / (4 * 3);
    // Each row is three glyphs of four vertices. One row beyond the two touched is allowed, since
    // culling may keep a margin for ink that leaves its row.
    EXPECT_GE(rows_painted, 2);
    EXPECT_LE(rows_painted, 3);
    bool clipped = false;
    // Culling works by whole rows, so the clip rectangle must also be set to cut the rows at its
    // edge. Commands without elements draw nothing and don't count.
    for (const ImDrawCmd& cmd : list->CmdBuffer) clipped |= cmd.ElemCount > 0 && cmd.ClipRect.y >= 10 * row_h;
    EXPECT_TRUE(clipped);
    // Nothing at all when the clip is empty.
    const int v1 = list->VtxBuffer.Size;
    painter.text(*g, ImVec2(0, 0), rgba(0, 0, 0), ImVec4(0, 0, 0, 0));
    EXPECT_EQ(list->VtxBuffer.Size, v1);
}

TEST_F(PaintTest, ARowJustBelowTheClipStillShowsTheAccentsReachingIntoIt) {
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    auto g = galley("x\n\xC3\x89", style(40));
    ASSERT_EQ(g->rows.size(), 2u);
    const int v0 = list->VtxBuffer.Size;
    // The clip ends one pixel above the second row, so a test on the row's box alone would drop it
    // and cut off the accent's top.
    painter.text_glyphs(*g, ImVec2(0, 0), rgba(0, 0, 0), ImVec4(0, 0, 500, g->rows[1].top - 1));
    EXPECT_EQ(list->VtxBuffer.Size - v0, 8);  // "x" and the accented capital
    const int v1 = list->VtxBuffer.Size;
    // The range is half open: from row 0 up to, but not including, row 1.
    painter.text_glyphs(*g, ImVec2(0, 0), rgba(0, 0, 0), ImVec4(0, 0, 500, g->rows[1].top - 1), RowRange{0, 1});
    EXPECT_EQ(list->VtxBuffer.Size - v1, 4);  // the range leaves the second row out
}

TEST_F(PaintTest, DensePagesStartNewVertexRangesInsteadOfOverflowingIndices) {
    static_assert(sizeof(ImDrawIdx) == 2, "the test is about 16-bit indices");
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    std::string text(25000, 'x');
    // 25000 glyphs need 100000 vertices, while a 16-bit index reaches only 65535. The wrap just
    // spreads them over many rows.
    auto g = galley(text, style(6), 900.0f);
    painter.text(*g, ImVec2(0, 0), rgba(0, 0, 0), everywhere());
    ASSERT_GT(list->VtxBuffer.Size, 100000);
    bool offset_used = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        // A command's indices count from its own vertex offset, so the vertex used is the sum of
        // both. Without a new range the index would wrap round and point at earlier glyphs.
        offset_used |= cmd.VtxOffset > 0;
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i)
            ASSERT_LT(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(i)], static_cast<unsigned>(list->VtxBuffer.Size));
    }
    EXPECT_TRUE(offset_used);
}

TEST_F(PaintTest, RulesAlongTheGridFillWholePixels) {
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    // The middle of the stroke's vertices, across it, and the extent along it.
    auto stroke = [&](ImVec2 a, ImVec2 b, float width) {
        const int v0 = list->VtxBuffer.Size;
        painter.line(a, b, width, rgba(0, 0, 0));
        float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
        for (int i = v0; i < list->VtxBuffer.Size; ++i) {
            min_x = std::min(min_x, list->VtxBuffer[i].pos.x);
            max_x = std::max(max_x, list->VtxBuffer[i].pos.x);
            min_y = std::min(min_y, list->VtxBuffer[i].pos.y);
            max_y = std::max(max_y, list->VtxBuffer[i].pos.y);
        }
        return std::array<float, 4>{min_x, max_x, min_y, max_y};
    };
    for (float at : {10.0f, 10.3f, 10.5f, 10.7f, 11.2f}) {
        // One pixel wide: centred on a pixel's middle, the pixel the toolkit's own line at that
        // coordinate mostly falls on (a line at x covers x to x + 1).
        const auto v = stroke(ImVec2(at, 3.3f), ImVec2(at, 20.6f), 1.0f);
        const float middle = (v[0] + v[1]) / 2;
        // At 10.5 the coordinate rounds to 11 and the middle is 11.5, half a pixel from the
        // unsnapped 11.0; at 10.3 it is 10.5 against 10.8.
        EXPECT_FLOAT_EQ(middle - 0.5f, std::round(at)) << at;
        EXPECT_LE(std::fabs(middle - (at + 0.5f)), 0.5f) << at;  // moved by half a pixel at most
        EXPECT_FLOAT_EQ(v[2], 3.0f) << at;   // from the pixel row of y 3.3
        EXPECT_FLOAT_EQ(v[3], 21.0f) << at;  // up to the row a rule at 20.6 fills, which closes it
        // Drawn from right to left on purpose, since the ends must come out the same in either
        // direction. Unlike a vertical, a horizontal also fills the column of the rule closing it:
        // 40.4 rounds to 40 and the stroke runs on to 41.
        const auto h = stroke(ImVec2(40.4f, at), ImVec2(2.2f, at), 1.0f);
        EXPECT_FLOAT_EQ((h[2] + h[3]) / 2 - 0.5f, std::round(at)) << at;
        EXPECT_FLOAT_EQ(h[0], 2.0f) << at;
        EXPECT_FLOAT_EQ(h[1], 41.0f) << at;
    }
    // Wider strokes start on a pixel edge too; slanted ones are left alone.
    const auto w = stroke(ImVec2(7.2f, 0), ImVec2(7.2f, 10), 1.5f);
    // The left edge snaps, not the middle: 7.2 becomes 7, and the stroke covers 7 to 8.5 around
    // 7.75.
    EXPECT_FLOAT_EQ((w[0] + w[1]) / 2 - 0.75f, 7.0f);
    const auto d = stroke(ImVec2(0.3f, 0.3f), ImVec2(10.3f, 10.3f), 1.0f);
    EXPECT_GT(d[1] - d[0], 10.0f);
    // At a width of part pixels, the pieces of a border down a merged cell meet without
    // overlapping, and the rules across them still cover the corners.
    const auto upper = stroke(ImVec2(7.2f, 3.3f), ImVec2(7.2f, 20.6f), 1.5f);
    const auto lower = stroke(ImVec2(7.2f, 20.6f), ImVec2(7.2f, 40.1f), 1.5f);
    EXPECT_FLOAT_EQ(upper[3], lower[2]);
    // This rule fills 40 to 41.5 and begins at x 7, so it covers the corner where the vertical
    // stops at 40.
    const auto across = stroke(ImVec2(7.2f, 40.1f), ImVec2(30.8f, 40.1f), 1.5f);
    EXPECT_FLOAT_EQ(across[0], (lower[0] + lower[1]) / 2 - 0.75f);  // from the vertical's left edge
    EXPECT_FLOAT_EQ((across[2] + across[3]) / 2 - 0.75f, lower[3]);  // just below where it stops
}

TEST_F(PaintTest, LinesRectanglesAndImages) {
    GlyphAtlas atlas;
    Painter painter(*list, atlas, textures);
    const int v0 = list->VtxBuffer.Size;
    painter.line(ImVec2(0, 0), ImVec2(10, 0), 1.5f, rgba(0, 0, 0));
    EXPECT_GT(list->VtxBuffer.Size, v0);
    const int v1 = list->VtxBuffer.Size;
    painter.rect(ImVec2(0, 0), ImVec2(20, 20), 2, rgba(244, 246, 249), 1, rgba(184, 194, 206));
    const int v2 = list->VtxBuffer.Size;
    // Two plain quads would be 8 vertices; the rounded corners need more.
    EXPECT_GT(v2 - v1, 8);  // rounded fill and outline
    // Anti-aliased fringes share the colour with alpha 0.
    const ImU32 rgb = ~IM_COL32_A_MASK;
    // The first vertex has the fill's colour and the last the outline's, so the outline is drawn
    // over the fill.
    EXPECT_EQ(list->VtxBuffer[v1].col & rgb, to_imgui(rgba(244, 246, 249)) & rgb);
    EXPECT_EQ(list->VtxBuffer[v2 - 1].col & rgb, to_imgui(rgba(184, 194, 206)) & rgb);
    // Without a fill colour only the outline is drawn.
    painter.rect(ImVec2(0, 0), ImVec2(20, 20), 0, std::nullopt, 1.5f, rgba(27, 110, 194));
    EXPECT_EQ(list->VtxBuffer[list->VtxBuffer.Size - 1].col & rgb, to_imgui(rgba(27, 110, 194)) & rgb);

    const uint8_t white[4] = {255, 255, 255, 255};
    const TextureId tex = textures.create_rgba(1, 1, white);
    const int v3 = list->VtxBuffer.Size;
    // A null texture id must add nothing, so an image without a texture leaves no blank quad.
    painter.image(TextureId{}, ImVec2(0, 0), ImVec2(5, 5), everywhere());
    EXPECT_EQ(list->VtxBuffer.Size, v3);
    // The clip is narrower than the image. The quad keeps its four vertices, and the command's
    // clip rectangle, whose z is the right edge, does the cutting at 40.
    painter.image(tex, ImVec2(10, 10), ImVec2(50, 50), ImVec4(10, 10, 40, 40));
    EXPECT_EQ(list->VtxBuffer.Size, v3 + 4);
    bool found = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.TextureId == tex.imgui()) {
            found = true;
            EXPECT_FLOAT_EQ(cmd.ClipRect.z, 40);
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace quorvel
