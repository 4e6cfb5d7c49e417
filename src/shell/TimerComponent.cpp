/*
 * Converts between UTC millisecond time stamps counted from 1970-01-01, broken-down dates and
 * text. Formatting takes the stamp through GetDateTime to a DateTime, then walks the pattern one
 * letter run at a time. Parsing goes the other way: it collects number groups, assigns them to
 * date and time fields, checks their ranges and folds them into milliseconds through
 * DaysFromCivil. No method keeps state between calls, and rejected text or an out-of-range stamp
 * ends in an exception.
 */
#include "shell/TimerComponent.h"

#include <fmt/format.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace horde {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years begin in March here, so January and February belong to the year before and a leap day
    // falls at the year's end.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down: year -1
    // gives era -1 and yoe 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // For 1970-01-01 the year is now 1969 and the month offset 10: doy is 306, doe 135080, and
    // with era 4 the function returns 0.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, since dividing doe by 365 alone would reach the next
    // year too early late in the era.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month indexes the table, so callers must have checked that it is 1 to 12.
    return m == 2 && leap ? 29 : days[m - 1];
}

[[noreturn]] void BadDate(std::string_view text) {
    throw std::invalid_argument("String '" + std::string(text) + "' was not recognized as a valid DateTime.");
}

}  // namespace

DateTime TimerComponent::GetDateTime(int64_t timeStamp) const {
    // The date range of the engine's date type: years 1 to 9999.
    constexpr int64_t kMin = -62135596800000LL, kMax = 253402300799999LL;
    if (timeStamp < kMin || timeStamp > kMax) throw std::out_of_range("time stamp out of the date range");
    // Rounds down for negative stamps, which keeps msOfDay at zero or more: -1 gives day -1 and
    // msOfDay 86399999, that is 1969-12-31 23:59:59.999.
    int64_t days = timeStamp >= 0 ? timeStamp / 86400000 : -((-timeStamp + 86399999) / 86400000);
    int64_t msOfDay = timeStamp - days * 86400000;
    DateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    return t;
}

std::string TimerComponent::GetDateTimeZeroStr(int64_t timeStamp, std::string_view format) const {
    DateTime t = GetDateTime(timeStamp);
    std::string out;
    size_t i = 0;
    auto run = [&](char c) {
        size_t n = 0;
        while (i + n < format.size() && format[i + n] == c) ++n;
        return n;
    };
    while (i < format.size()) {
        char c = format[i];
        size_t n = run(c);
        switch (c) {
            case 'y':
                // Four or more letters give the full year; two or three give two digits, and one
                // drops the leading zero, so 2005 becomes "05" or "5".
                out += n >= 4 ? fmt::format("{:04}", t.year)
                              : n == 1 ? fmt::format("{}", t.year % 100) : fmt::format("{:02}", t.year % 100);
                break;
            case 'M': out += n >= 2 ? fmt::format("{:02}", t.month) : fmt::format("{}", t.month); break;
            case 'd': out += n >= 2 ? fmt::format("{:02}", t.day) : fmt::format("{}", t.day); break;
            case 'H': out += n >= 2 ? fmt::format("{:02}", t.hour) : fmt::format("{}", t.hour); break;
            case 'h': {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
                out += n >= 2 ? fmt::format("{:02}", h12) : fmt::format("{}", h12);
                break;
            }
            case 'm': out += n >= 2 ? fmt::format("{:02}", t.minute) : fmt::format("{}", t.minute); break;
            case 's': out += n >= 2 ? fmt::format("{:02}", t.second) : fmt::format("{}", t.second); break;
            case 'f': {
                std::string ms = fmt::format("{:03}", t.millisecond);
                // Digits are cut, not rounded: 7 ms is "007", so "ff" gives "00". Places past the
                // third are filled with zeros.
                for (size_t k = 0; k < n; ++k) out += k < 3 ? ms[k] : '0';
                break;
            }
            case 't': out += n >= 2 ? (t.hour < 12 ? "AM" : "PM") : (t.hour < 12 ? "A" : "P"); break;
            case '\'':
            case '"': {
                size_t end = format.find(c, i + 1);
                if (end == std::string_view::npos) end = format.size();
                out += format.substr(i + 1, end - i - 1);
                // Replaces the run length, so two quotes in a row form an empty literal. An
                // unclosed quote takes the rest of the pattern and has no closing quote to step
                // over.
                n = end - i + (end < format.size() ? 1 : 0);
                break;
            }
            case '\\':
                // A backslash at the very end adds nothing; i then passes the end and the loop
                // stops.
                if (i + 1 < format.size()) out += format[i + 1];
                n = 2;
                break;
            default: out.append(n, c); break;
        }
        i += n;
    }
    return out;
}

int64_t TimerComponent::GetTimeStampByStr(std::string_view timeStr) const {
    std::string_view s = timeStr;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // Split into number groups and the separators between them.
    std::vector<int64_t> nums;
    std::vector<int> widths;
    std::vector<char> seps;
    size_t i = 0;
    bool pm = false, am = false;
    while (i < s.size()) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            int64_t v = 0;
            int w = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                // Accepts up to ten digits per group, which keeps v far from overflowing.
                if (w > 9) BadDate(timeStr);
                v = v * 10 + (s[i] - '0');
                ++w;
                ++i;
            }
            nums.push_back(v);
            widths.push_back(w);
        } else {
            char c = s[i];
            if ((c == 'P' || c == 'p' || c == 'A' || c == 'a') && i + 1 < s.size() && (s[i + 1] == 'M' || s[i + 1] == 'm')) {
                (c == 'P' || c == 'p' ? pm : am) = true;
                i += 2;
                continue;
            }
            if (c != '-' && c != '/' && c != ':' && c != ' ' && c != 'T' && c != '.' && c != 'Z') BadDate(timeStr);
            seps.push_back(c);
            ++i;
        }
    }
    if (nums.size() < 3) BadDate(timeStr);
    int64_t y, mo, d;
    // The digit count, not the value, marks the year: "0024" is a year, "24" is not.
    if (widths[0] == 4) {
        y = nums[0]; mo = nums[1]; d = nums[2];
    } else if (widths[2] == 4) {  // invariant culture: month/day/year
        mo = nums[0]; d = nums[1]; y = nums[2];
    } else {
        BadDate(timeStr);
    }
    int64_t hh = nums.size() > 3 ? nums[3] : 0, mm = nums.size() > 4 ? nums[4] : 0, ss = nums.size() > 5 ? nums[5] : 0;
    int64_t frac = 0;
    if (nums.size() > 6) {
        // Fraction of a second: keep milliseconds, cut the rest off.
        int w = widths[6];
        frac = nums[6];
        // Scales by written width: "25" becomes 250 and "250123" becomes 250.
        while (w > 3) { frac /= 10; --w; }
        while (w < 3) { frac *= 10; ++w; }
    }
    if (nums.size() > 7) BadDate(timeStr);
    // 1 PM becomes 13 and 12 AM becomes 0, while 12 PM stays 12.
    if (pm && hh < 12) hh += 12;
    if (am && hh == 12) hh = 0;
    // The month test must come before DaysInMonth, which would otherwise index outside its table.
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(static_cast<int>(y), static_cast<int>(mo)) ||
        hh > 23 || mm > 59 || ss > 59)
        BadDate(timeStr);
    int64_t days = DaysFromCivil(y, static_cast<int>(mo), static_cast<int>(d));
    return ((days * 24 + hh) * 60 + mm) * 60000 + ss * 1000 + frac;
}

}  // namespace horde
