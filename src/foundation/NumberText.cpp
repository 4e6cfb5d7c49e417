/*
 * Formats numbers by working on their decimal digits as text, so binary rounding error cannot tip
 * a half the wrong way. OneDecimal deals with NaN, infinities and very large values, then hands
 * the shortest form to OneDecimalFromShortest for rounding. RoundOneDecimal parses that same text
 * back, so its result agrees with what is shown.
 */
#include "foundation/NumberText.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace horde {
namespace {

// The shortest decimal text of the value, rounded to one decimal with halves away from zero.
std::string OneDecimalFromShortest(std::string shortest) {
    bool negative = !shortest.empty() && shortest.front() == '-';
    if (negative) shortest.erase(0, 1);
    size_t dot = shortest.find('.');
    std::string intPart = dot == std::string::npos ? shortest : shortest.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : shortest.substr(dot + 1);
    char first = frac.empty() ? '0' : frac[0];
    // The second decimal alone decides: 2.25 goes up and 2.249 does not.
    bool roundUp = frac.size() > 1 && frac[1] >= '5';
    std::string digits = intPart + first;  // the value times ten, as digits
    if (roundUp) {
        size_t i = digits.size();
        // Carries through nines: 9.96 has the digits 99, which become 00 and then 100, so the text
        // is 10.0.
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
                if (i == 0) digits.insert(digits.begin(), '1');
            } else {
                ++digits[i];
                break;
            }
        }
    }
    std::string out = digits.substr(0, digits.size() - 1) + "." + digits.back();
    if (out.front() == '.') out.insert(out.begin(), '0');
    // A value such as -0.04 rounds to zero and loses its sign.
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (negative && !zero ? "-" : "") + out;
}

template <typename F>
std::string OneDecimal(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (std::fabs(value) >= F(1e15)) return fmt::format("{:.1f}", value);
    // fmt's "{:f}" of the shortest form avoids exponent notation for these magnitudes.
    std::string s = fmt::format("{}", value);
    // Small values such as 0.00001 come out with an exponent, which the digit code cannot split.
    if (s.find_first_of("eE") != std::string::npos) s = fmt::format("{:.20f}", value);
    return OneDecimalFromShortest(s);
}

}  // namespace

std::string FormatOneDecimal(float value) { return OneDecimal(value); }
std::string FormatOneDecimal(double value) { return OneDecimal(value); }

double RoundOneDecimal(double value, bool singlePrecision) {
    std::string s = singlePrecision ? FormatOneDecimal(static_cast<float>(value)) : FormatOneDecimal(value);
    return std::strtod(s.c_str(), nullptr);
}

std::string GroupThousands(int64_t value) {
    std::string digits = fmt::format("{}", value);
    bool negative = value < 0;
    // The sign is removed from the text because negating the smallest int64_t would overflow.
    if (negative) digits.erase(0, 1);
    std::string out;
    int count = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        out.insert(out.begin(), digits[i]);
        // The test on `i` prevents a leading comma: 123456 gives "123,456".
        if (++count % 3 == 0 && i > 0) out.insert(out.begin(), ',');
    }
    return negative ? "-" + out : out;
}

}  // namespace horde
