/*
 * Checks that add_ui_font turns the proportional family of a FontRegistry into one atlas font,
 * with later faces filling in glyphs the first one lacks, and that an empty registry still yields
 * a font that builds.
 */
#include "gui/ui_font.h"

#include <gtest/gtest.h>

#include "gui/font_test_files.h"

namespace quorvel {
namespace {

TEST(UiFontTest, BakesTheProportionalFamilyWithSymbolsBeyondLatin1) {
    // The fonts come from the machine, so a missing one skips the test instead of failing it.
    if (!test::fonts_present({test::kCarlito, test::kDejaVuSans})) GTEST_SKIP() << "test fonts not installed";
    FontRegistry reg;
    ASSERT_TRUE(reg.add_font_data("Carlito", test::read_font(test::kCarlito)));
    ASSERT_TRUE(reg.add_font_data("DejaVu Sans", test::read_font(test::kDejaVuSans)));
    reg.set_family_fonts(FontFamily::proportional(), {"Carlito", "DejaVu Sans"});

    ImFontAtlas atlas;
    ImFont* font = add_ui_font(atlas, 15.0f, reg);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(atlas.Build());
    EXPECT_EQ(atlas.Fonts.Size, 1);  // the fallback face is merged, not a second font
    EXPECT_FLOAT_EQ(font->FontSize, 15.0f);
    // FindGlyphNoFallback returns null for a missing glyph, where FindGlyph would return the
    // fallback glyph and hide the gap.
    for (ImWchar c : {ImWchar('A'), ImWchar(0xE9), ImWchar(0x2014), ImWchar(0x2022), ImWchar(0x2026),
                      ImWchar(0x2714), ImWchar(0x2716), ImWchar(0x2212), ImWchar(0xD7), ImWchar(0xFFFD)})
        EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    // ✔ is not in Carlito: it comes from the merged face.
    ASSERT_FALSE(reg.font_data("Carlito")->covers(0x2714));
}

TEST(UiFontTest, AnEmptyFamilyFallsBackToImGuisOwnFont) {
    FontRegistry reg;
    ImFontAtlas atlas;
    ImFont* font = add_ui_font(atlas, 13.0f, reg);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(atlas.Build());
}

}  // namespace
}  // namespace quorvel
