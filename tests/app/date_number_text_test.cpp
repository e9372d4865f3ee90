/*
 * Checks the wording of dates, decimal numbers and large counts in English and Indonesian. The
 * formatting functions take no language argument, so each expectation runs while a ScopedLanguage
 * object is alive, and inner braces end one language before the next begins. Dates come from a
 * fixed clock function or literal values, except in one test that compares with the system's local
 * time.
 */
#include "app/date_number_text.h"

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app_test_helpers.h"

namespace quorvel {
namespace {

using testing::ScopedLanguage;

TEST(TodayText, DayMonthNameYearInBothLanguages) {
    // Passing the clock in as a function fixes the date, so the expected text does not depend on
    // the day of the run.
    auto march_5 = [] { return LocalDate{5, 3, 2026}; };
    {
        ScopedLanguage lang(Language::English);
        EXPECT_EQ(today_text(march_5), "5 March 2026");
        EXPECT_EQ(date_text({31, 12, 1999}), "31 December 1999");
    }
    {
        ScopedLanguage lang(Language::Indonesian);
        EXPECT_EQ(today_text(march_5), "5 Maret 2026");
        EXPECT_EQ(date_text({17, 8, 1945}), "17 Agustus 1945");
        EXPECT_EQ(date_text({1, 5, 2024}), "1 Mei 2024");
    }
}

TEST(TodayText, MonthNumbersOutsideTheYearClampToItsEnds) {
    ScopedLanguage lang(Language::English);
    // Month 0 is raised to 1 and month 13 is lowered to 12, while day and year pass through
    // unchanged.
    EXPECT_EQ(date_text({2, 0, 2026}), "2 January 2026");
    EXPECT_EQ(date_text({2, 13, 2026}), "2 December 2026");
}

TEST(TodayText, ReadsTheLocalClock) {
    ScopedLanguage lang(Language::English);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string text = today_text();
    EXPECT_TRUE(text.starts_with(std::to_string(local.tm_mday) + " ")) << text;
    // tm_year counts from 1900, so 126 stands for 2026.
    EXPECT_TRUE(text.ends_with(" " + std::to_string(local.tm_year + 1900))) << text;
}

TEST(FormatNumber, WholeWithinOneHundredthElseOneDecimal) {
    struct Case {
        float value;
        const char* english;
        const char* indonesian;
    };
    // 10.996 lies 0.004 from 11 and prints whole, while 10.98 lies 0.02 away and keeps its
    // decimal, which rounds to 11.0. Whole values beyond the 32-bit signed range stop at its ends:
    // 3e9 gives 2147483647.
    const Case cases[] = {
        {11.0f, "11", "11"},       {10.5f, "10.5", "10,5"},     {10.996f, "11", "11"},
        {10.98f, "11.0", "11,0"},  {72.0f, "72", "72"},         {8.004f, "8", "8"},
        {-2.5f, "-2.5", "-2,5"},   {0.0f, "0", "0"},            {3e9f, "2147483647", "2147483647"},
        {-3e9f, "-2147483648", "-2147483648"},
    };
    for (const Case& c : cases) {
        {
            ScopedLanguage lang(Language::English);
            EXPECT_EQ(format_number(c.value), c.english) << c.value;
        }
        {
            ScopedLanguage lang(Language::Indonesian);
            EXPECT_EQ(format_number(c.value), c.indonesian) << c.value;
        }
    }
}

TEST(FormatCount, GroupsOfThreeWithTheLanguagesSeparator) {
    struct Case {
        uint64_t n;
        const char* english;
        const char* indonesian;
    };
    // Groups are counted from the right, so 999 gets no separator and 12345 splits into 12 and
    // 345. The largest 64-bit value has 20 digits and needs six separators.
    const Case cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1.000"},
        {12345, "12,345", "12.345"},
        {1234567, "1,234,567", "1.234.567"},
        {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615", "18.446.744.073.709.551.615"},
    };
    for (const Case& c : cases) {
        {
            ScopedLanguage lang(Language::English);
            EXPECT_EQ(format_count(c.n), c.english);
        }
        {
            ScopedLanguage lang(Language::Indonesian);
            EXPECT_EQ(format_count(c.n), c.indonesian);
        }
    }
}

}  // namespace
}  // namespace quorvel
