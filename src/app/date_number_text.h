#pragma once
// Dates and numbers worded for the user in the interface language of the moment.
#include <cstdint>
#include <string>

namespace quorvel {

struct LocalDate {
    int day = 1;
    int month = 1;  // 1 to 12; 0 reads as January, above 12 as December
    int year = 1970;
};

// Today's date from the local clock (local time, not UTC).
LocalDate local_date_now();

// "5 March 2026" / "5 Maret 2026".
std::string date_text(const LocalDate& date);
std::string today_text();
template <class Clock>
std::string today_text(Clock&& clock) {
    return date_text(clock());
}

// A font size label: a whole number when within 0.01 of one, else one decimal
// ("10.5" / "10,5").
std::string format_number(float value);
// Digits grouped by three: "1,234,567" / "1.234.567".
std::string format_count(uint64_t count);

}  // namespace quorvel
