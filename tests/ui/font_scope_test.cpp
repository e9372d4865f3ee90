/*
 * Checks that text drawn inside a FontScope has exactly the size asked for, and that the enclosing
 * size returns when the scope ends. The fixture bakes the interface fonts into a headless
 * context's atlas before each test. Sizes are read inside a frame, where ImGui has a current font
 * to measure.
 */
#include <gtest/gtest.h>

#include "app/ui_fonts.h"
#include "headless_imgui.h"
#include "ui/about_window.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

// A headless context with the program's baked interface fonts. The font table is global, so it
// is pointed at an atlas that outlives every context before this one goes.
class InterfaceFonts : public ::testing::Test {
protected:
    void SetUp() override {
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        install_ui_fonts(atlas);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels makes ImGui build the atlas; the pixels themselves go unused.
        atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
        ASSERT_NE(ui_font(kUiFontSize), nullptr);
    }
    void TearDown() override {
        // Created once and never deleted, so the fonts installed here stay valid between tests.
        static ImFontAtlas* parked = new ImFontAtlas;
        install_ui_fonts(*parked);
    }

    test::HeadlessImGui imgui;
};

TEST_F(InterfaceFonts, TextTakesExactlyTheAskedSize) {
    imgui.frame([] {
        ImGui::Begin("fonts");
        const float base = ImGui::GetFontSize();
        for (float size : {10.0f, 11.0f, 11.5f, 12.0f, 12.5f, 15.0f, 24.0f}) {
            FontScope outer(size);
            EXPECT_FLOAT_EQ(ImGui::GetFontSize(), size);
            {
                FontScope inner(11.0f);
                EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 11.0f);
            }
            EXPECT_FLOAT_EQ(ImGui::GetFontSize(), size) << "after an inner scope";
        }
        EXPECT_FLOAT_EQ(ImGui::GetFontSize(), base);
        ImGui::End();
    });
}

TEST_F(InterfaceFonts, AboutHeaderNameAt24AndSubtitleAtTheDefaultSize) {
    imgui.frame([] {
        ImGui::Begin("about");
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        show_about_header(std::nullopt);
        // The header must measure as one item: the name, one vertical gap, then the subtitle.
        EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 24.0f + spacing + kUiFontSize);
        ImGui::End();
    });
}

}  // namespace
}  // namespace quorvel
