/*
 * Checks that date text converts to UTC millisecond stamps and back, and that invalid dates throw.
 */
#include "shell/TimerComponent.h"

#include <gtest/gtest.h>

using namespace horde;

TEST(TimerComponent, StampsAndDatesRoundTripInUtc) {
    auto& t = TimerComponent::Instance();
    struct Case { const char* text; int64_t ms; };
    // Slashed dates with the year last are read month first: 01/02/1970 is 2 January, one day
    // after the epoch, or 86400000 ms. Times before 1970 give negative stamps.
    for (auto [text, ms] : std::initializer_list<Case>{
             {"1970-01-01 00:00:00", 0},
             {"1970/01/01", 0},
             {"01/02/1970 00:00:00", 86400000},
             {"2024-02-29T12:30:15.250Z", 1709209815250},
             {"1969-12-31 23:59:59", -1000}}) {
        EXPECT_EQ(t.GetTimeStampByStr(text), ms) << text;
    }
    EXPECT_EQ(t.GetDateTime(1709209815250), (DateTime{2024, 2, 29, 12, 30, 15, 250}));
    EXPECT_EQ(t.GetDateTimeZeroStr(1709209815250, "yyyy-MM-dd HH:mm:ss.fff"), "2024-02-29 12:30:15.250");
    EXPECT_EQ(t.GetDateTimeZeroStr(0, "d/M/yy 'at' h tt"), "1/1/70 at 12 AM");
    for (const char* bad : {"", "hello", "2024-02-30", "2024-13-01", "12:00"})
        EXPECT_THROW(t.GetTimeStampByStr(bad), std::invalid_argument) << bad;
}
