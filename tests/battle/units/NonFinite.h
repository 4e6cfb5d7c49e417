#pragma once
// The non-finite values the unit tests feed in where the tables or the scripts could.
#include <limits>

namespace horde::battle::test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace horde::battle::test
