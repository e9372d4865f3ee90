#pragma once
// The program's own look in a headless ImGui context: its style and its interface fonts, baked
// from a font registry of the test's own so that the process-wide one stays as other tests expect.
#include <imgui.h>

#include "app/app.h"
#include "app/ui_fonts.h"
#include "fonts/system_fonts.h"
#include "gui/font_registry.h"

namespace quorvel::test {

class ProgramLook {
public:
    // Needs the ImGui context current.
    ProgramLook() {
        install_app_style();
        registry_.add_default_fonts();
        register_system_fonts(registry_, fontconfig_font_loader(), fontconfig_ui_face_loader());
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        install_ui_fonts(atlas, registry_);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    // The font table is global: point it at an atlas that outlives every context.
    ~ProgramLook() {
        static ImFontAtlas* parked = new ImFontAtlas;
        install_ui_fonts(*parked, registry_);
    }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

    // The window's texts are in the stand-in face, not in DejaVu Sans.
    bool has_stand_in() const { return registry_.find_family(variant_name(kUiStandInFamily, 0)).has_value(); }

private:
    FontRegistry registry_;
};

}  // namespace quorvel::test
