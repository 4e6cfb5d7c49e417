#pragma once
// Values both sides of the native bridge agree on.
#include <cstdint>
#include <string>

namespace horde::platform::sdk {

// The store platform the native side reports at initialisation.
enum class PlatformID : int32_t { UnKnown = 0, Google = 1, AppStore = 2 };

enum class LoginPlatform : int32_t { Default = 0, GooglePlay = 1, FaceBook = 2, AppStore = 3, GoogleEmail = 4 };

// The bit set passed with every analytics event.
namespace AnalyticsChannel {
inline constexpr int Social = 1;
inline constexpr int Analytics = 2;
inline constexpr int Attribution = 4;
inline constexpr int All = 7;
}  // namespace AnalyticsChannel

// The outcome of one call into the native side. A call the native side refused (or could not
// receive) is a failure with the reason; `value` holds a text result.
struct NativeResult {
    bool ok = true;
    std::string value;
    std::string error;

    explicit operator bool() const { return ok; }
    static NativeResult Ok(std::string value = {}) { return {true, std::move(value), {}}; }
    static NativeResult Fail(std::string error) { return {false, {}, std::move(error)}; }
};

}  // namespace horde::platform::sdk
