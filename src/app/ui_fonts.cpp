#include "app/ui_fonts.h"

#include <array>
#include <cmath>
#include <utility>

#include "gui/ui_font.h"

namespace quorvel {
namespace {

constexpr std::array<float, 5> kSizes{kUiFontSize, 12.0f, 16.0f, 18.0f, 28.0f};
std::array<ImFont*, kSizes.size()> g_fonts{};
const ImFontAtlas* g_atlas = nullptr;  // the fonts belong to this atlas

}  // namespace

void install_ui_fonts(ImFontAtlas& atlas, const FontRegistry& registry) {
    g_atlas = &atlas;
    for (size_t i = 0; i < kSizes.size(); ++i) g_fonts[i] = add_ui_font(atlas, kSizes[i], registry);
    // The renderer may have put ImGui's own font first when it attached.
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().Fonts == &atlas) ImGui::GetIO().FontDefault = g_fonts[0];
}

ImFont* ui_font(float size) {
    ImFont* best = nullptr;
    // Another context (a later window attempt, a test) has fonts of its own.
    if (ImGui::GetCurrentContext() == nullptr || ImGui::GetIO().Fonts != g_atlas) return nullptr;
    float best_gap = 0;
    for (size_t i = 0; i < kSizes.size(); ++i) {
        if (g_fonts[i] == nullptr) continue;
        const float gap = std::fabs(kSizes[i] - size);
        if (best == nullptr || gap < best_gap) {
            best = g_fonts[i];
            best_gap = gap;
        }
    }
    return best;
}

}  // namespace quorvel
