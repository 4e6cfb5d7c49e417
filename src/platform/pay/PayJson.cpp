/*
 * Turns loosely typed JSON into typed optionals, so callers handle a missing or wrong-kind value
 * as nullopt or null and not as an exception. ParseObject comes first; TextAt, IntAt and ObjectAt
 * then look up one key in its result, and ParseFloat works on text that has already been taken
 * out.
 */
#include "platform/pay/PayJson.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace horde::platform::pay {

std::optional<JObject> ParseObject(std::string_view text) {
    JObject parsed = JObject::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;  // also the discarded value of malformed text
    return parsed;
}

std::optional<std::string> TextAt(const JObject& o, std::string_view key) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number() || it->is_boolean()) return it->dump();
    return std::nullopt;
}

std::optional<int32_t> IntAt(const JObject& o, std::string_view key) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            // Range-checked as unsigned first: read as int64_t, 18446744073709551615 would turn
            // into -1 and pass the check below.
            auto v = it->get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
            return static_cast<int32_t>(v);
        }
        auto v = it->get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        std::string_view t = s;
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        int32_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The number must use up the whole text: "5.0" stops at the point and is refused, as is
        // "12abc".
        if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

std::optional<float> ParseFloat(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts "inf" and "nan" as floats, hence the finite check.
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

const JObject* ObjectAt(const JObject& o, std::string_view key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    // The pointer leads into `o`, so it is good only while `o` lives unchanged.
    return it != o.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace horde::platform::pay
