#pragma once
// Switches the interface language for one test and back to English afterwards.
#include "core/language.h"

namespace quorvel::test {

struct LanguageScope {
    explicit LanguageScope(Language l) { set_ui_language(l); }
    ~LanguageScope() { set_ui_language(Language::English); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace quorvel::test
