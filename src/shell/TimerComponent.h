#pragma once
// Conversions between millisecond time stamps and dates, all in UTC.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/Singleton.h"

namespace horde {

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const DateTime&) const = default;
};

class TimerComponent final : public Singleton<TimerComponent> {
public:
    static constexpr DateTime orignTime{};

    DateTime GetDateTime(int64_t timeStamp) const;
    // Custom format patterns: yyyy yy MM M dd d HH H hh h mm m ss s fff ff f tt, and quoted or
    // backslash-escaped literals.
    std::string GetDateTimeZeroStr(int64_t timeStamp, std::string_view format) const;
    // Parses an invariant-culture date ("2024-03-01 12:00:00", "2024/03/01", "03/01/2024 12:00:00",
    // ISO "2024-03-01T12:00:00.250Z"), taken as UTC; whole milliseconds since the epoch.
    // Throws std::invalid_argument on text that is no date.
    int64_t GetTimeStampByStr(std::string_view timeStr) const;

private:
    friend class Singleton<TimerComponent>;
    TimerComponent() = default;
};

}  // namespace horde
