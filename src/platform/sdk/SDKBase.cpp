#include "platform/sdk/SDKBase.h"

#include <charconv>

namespace horde::platform::sdk {

bool SDKBase::SetPlatformId(std::string_view text) {
    if (text.empty()) {
        platformId = 0;
        return true;
    }
    // An integer with optional surrounding blanks and sign, as the native side may format it.
    size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
    if (b == std::string_view::npos) return false;
    std::string_view t = text.substr(b, e - b + 1);
    if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
    int32_t value = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || p != t.data() + t.size()) return false;
    platformId = value;
    return true;
}

}  // namespace horde::platform::sdk
