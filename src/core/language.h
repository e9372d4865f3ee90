#pragma once
// The process-wide interface language and the bilingual text helper.
#include <atomic>
#include <cstdint>
#include <string>

namespace quorvel {

enum class Language : uint8_t { English = 0, Indonesian = 1 };

// 0 English, 1 Indonesian, 2 while start-up has not decided yet.
inline constexpr uint8_t kLanguageUndecided = 2;
extern std::atomic<uint8_t> UiLanguage;

inline Language current_language() {
    return UiLanguage.load(std::memory_order_relaxed) == 0 ? Language::English : Language::Indonesian;
}
inline void set_ui_language(Language lang) { UiLanguage.store(static_cast<uint8_t>(lang), std::memory_order_relaxed); }

// English for 0, Indonesian for any other value.
inline const char* tr(const char* english, const char* indonesian) {
    return UiLanguage.load(std::memory_order_relaxed) == 0 ? english : indonesian;
}

}  // namespace quorvel
