#include "test_language.h"
#include <gtest/gtest.h>

#include "gui/texture_null.h"
#include "headless_imgui.h"
#include "platform/process.h"
#include "ui/about_window.h"

namespace quorvel {
namespace {

using quorvel::test::LanguageScope;

TEST(AboutWindow, VersionAndInstallationKind) {
    EXPECT_EQ(about_version_text(installation_kind_text(true)), "1.2.0 (installed)");
    EXPECT_EQ(about_version_text(installation_kind_text(false)), "1.2.0 (portable)");
    EXPECT_EQ(about_window_title(), "About Quorvel");
    LanguageScope id(Language::Indonesian);
    EXPECT_EQ(about_version_text(installation_kind_text(true)), "1.2.0 (terpasang)");
    EXPECT_EQ(about_version_text(installation_kind_text(false)), "1.2.0 (portabel)");
    EXPECT_EQ(about_window_title(), "Tentang Quorvel");
}

class AboutWindowFrames : public ::testing::Test {
protected:
    void SetUp() override {
        auto launcher = std::make_unique<FakeProcessLauncher>();
        // The raw pointer has to be taken before the move; afterwards app owns the launcher, and
        // the pointer stays good as long as app keeps it.
        processes = launcher.get();
        app.services.processes = std::move(launcher);
        app.about_open = true;
    }
    auto body() {
        return [this] {
            if (app.about_open) about_window_step(app, textures, installed, load);
        };
    }
    ImGuiWindow* window() const { return ImGui::FindWindowByName(about_window_title().c_str()); }

    test::HeadlessImGui imgui;
    App app;
    NullTextureBackend textures;
    FakeProcessLauncher* processes = nullptr;
    bool installed = true;
    int loads = 0;
    bool icon_fails = false;
    IconLoader load = [this]() -> Result<RgbaImage> {
        ++loads;
        if (icon_fails) return fail("bad icon");
        // Two by two pixels at four bytes each make the 16 bytes.
        return RgbaImage{2, 2, std::vector<uint8_t>(16, 0xFF)};
    };
};

TEST_F(AboutWindowFrames, TheIconIsMadeOnceForTheRun) {
    imgui.frame(body());
    imgui.frame(body());
    ASSERT_TRUE(app.about_icon.has_value());
    const TextureId first = *app.about_icon;
    app.about_open = false;
    imgui.frame(body());
    app.about_open = true;
    imgui.frame(body());
    // Of the four frames three draw the window, one of them after reopening, yet the loader runs
    // once because app.about_icon outlives the closing.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(*app.about_icon, first);
}

TEST_F(AboutWindowFrames, AFailedDecodeIsTriedAgainNextFrame) {
    icon_fails = true;
    imgui.frame(body());
    imgui.frame(body());
    EXPECT_FALSE(app.about_icon.has_value());
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(app.about_open);  // the window shows without the picture
    icon_fails = false;
    imgui.frame(body());
    EXPECT_TRUE(app.about_icon.has_value());
}

TEST_F(AboutWindowFrames, CentredAndClosedByItsTitleBarButton) {
    imgui.frame(body());
    imgui.frame(body());
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    // Pos is the top left corner, so half the size is added to compare centres.
    EXPECT_NEAR(w->Pos.x + w->Size.x * 0.5f, 600.0f, 1.0f);
    EXPECT_NEAR(w->Pos.y + w->Size.y * 0.5f, 400.0f, 1.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float font = ImGui::GetFontSize();
    // Centre of a font-sized square set in from the top right corner by the frame padding. With
    // padding 4 and font size 13 it lies 10.5 points left of the right edge.
    const ImVec2 close(w->Pos.x + w->Size.x - style.FramePadding.x - font * 0.5f, w->Pos.y + style.FramePadding.y + font * 0.5f);
    imgui.click(close, body());
    EXPECT_FALSE(app.about_open);
}

TEST_F(AboutWindowFrames, TheWebsiteLinkOpensTheSite) {
    imgui.frame(body());
    imgui.frame(body());
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    // The link is the only item that shows the hand cursor; walk the window to find it.
    std::optional<ImVec2> link;
    for (float y = w->Pos.y + 20; y < w->Pos.y + w->Size.y && !link; y += 3) {
        // Both loop conditions test link, so the first hit ends the whole walk.
        for (float x = w->Pos.x + 4; x < w->Pos.x + w->Size.x && !link; x += 6) {
            imgui.hover(ImVec2(x, y), body(), 1);
            if (ImGui::GetMouseCursor() == ImGuiMouseCursor_Hand) link = ImVec2(x, y);
        }
    }
    ASSERT_TRUE(link.has_value());
    imgui.click(*link, body());
    EXPECT_EQ(processes->urls, (std::vector<std::string>{std::string(kWebsiteUrl)}));
    EXPECT_TRUE(app.about_open);
}

}  // namespace
}  // namespace quorvel
