/*
 * Turns dates and numbers into text in the interface language: month names, the decimal sign and
 * the thousands separator follow it. The functions keep no state and ask for the language at each
 * call, so text made before a language switch stays as it was.
 */
#include "app/date_number_text.h"

#include <cmath>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "core/language.h"

namespace quorvel {

namespace {

struct MonthName {
    const char* english;
    const char* indonesian;
};

constexpr MonthName kMonths[12] = {
    {"January", "Januari"}, {"February", "Februari"}, {"March", "Maret"},     {"April", "April"},
    {"May", "Mei"},         {"June", "Juni"},         {"July", "Juli"},       {"August", "Agustus"},
    {"September", "September"}, {"October", "Oktober"}, {"November", "November"}, {"December", "Desember"},
};

// Saturating like a checked float-to-int conversion; NaN gives 0.
int32_t saturating_int32(float r) {
    if (std::isnan(r)) return 0;
    // As a float this literal is 2147483648, the first value that no longer fits; the largest
    // float below it, 2147483520, still converts exactly.
    if (r >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

}  // namespace

LocalDate local_date_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

std::string date_text(const LocalDate& date) {
    // Keeps the index in 0 to 11 for any month: 0 gives January, 13 gives December.
    const int index = date.month <= 1 ? 0 : (date.month >= 12 ? 11 : date.month - 1);
    const MonthName& name = kMonths[index];
    return fmt::format("{} {} {}", date.day, tr(name.english, name.indonesian), date.year);
}

std::string today_text() { return date_text(local_date_now()); }

std::string format_number(float value) {
    const float r = std::round(value);  // halves away from zero
    std::string text;
    // Near-whole values lose their decimals: 12.004 gives "12", 12.5 keeps one. NaN fails this
    // comparison and takes the other branch.
    if (std::fabs(value - r) < 0.01f) {
        text = fmt::format("{}", saturating_int32(r));
    } else {
        text = fmt::format("{:.1f}", value);
    }
    if (current_language() == Language::Indonesian) {
        for (char& c : text)
            if (c == '.') c = ',';
    }
    return text;
}

std::string format_count(uint64_t count) {
    const std::string digits = fmt::format("{}", count);
    const char separator = current_language() == Language::Indonesian ? '.' : ',';
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        const size_t after = digits.size() - i;
        // For 1234567 a separator goes in at i = 1 and i = 4, with 6 and 3 digits left, giving
        // 1,234,567; i != 0 keeps 123456 from starting with one.
        if (i != 0 && after % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

}  // namespace quorvel
