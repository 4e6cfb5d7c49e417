#pragma once
// Decimal texts of numbers with the rounding the game's texts use: one decimal, halves away from
// zero, decided on the number's shortest decimal form (so 2.25f shows 2.3 and 0.15f shows 0.2, as
// a player reading the number expects), and digit grouping.
#include <cstdint>
#include <string>

namespace horde {

// "0.0": always one decimal.
std::string FormatOneDecimal(float value);
std::string FormatOneDecimal(double value);
// Rounds to one decimal, halves away from zero, on the shortest decimal form.
double RoundOneDecimal(double value, bool singlePrecision);
// 1234567 -> "1,234,567"; -1234 -> "-1,234".
std::string GroupThousands(int64_t value);

}  // namespace horde
