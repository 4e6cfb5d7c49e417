#pragma once
// Reading the payment JSON the native side, the scripts and the server send: tolerant of the
// shapes they use (numbers as numbers or numeric text), never throwing on a missing key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/KZJsonUtils.h"

namespace horde::platform::pay {

// The text as one JSON object; nullopt for malformed text or any other JSON value.
std::optional<JObject> ParseObject(std::string_view text);
// A string as it is, a number or bool in its JSON spelling; nullopt when absent or of another kind.
std::optional<std::string> TextAt(const JObject& o, std::string_view key);
// A 32-bit integer given as an integral number or as its decimal text; nullopt otherwise
// (absent, fractional, out of range, or text that is not a number).
std::optional<int32_t> IntAt(const JObject& o, std::string_view key);
// A decimal text (or number) as a float; nullopt when it is not a finite number.
std::optional<float> ParseFloat(std::string_view text);
// The object under `key`, or null when absent or not an object.
const JObject* ObjectAt(const JObject& o, std::string_view key);

}  // namespace horde::platform::pay
