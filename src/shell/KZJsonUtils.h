#pragma once
// JSON texts of the platform services (native messages, purchase results, server replies) as JSON
// objects. Objects keep the order of their keys, so a text built from one reads as it was written.
#include <nlohmann/json.hpp>

#include <string_view>

namespace horde {

using JObject = nlohmann::ordered_json;

class KZJsonUtils {
public:
    // The text parsed as one JSON object. Malformed text throws the parser's error
    // (nlohmann::json::parse_error); valid JSON that is no object throws its type_error.
    static JObject JStr2JObject(std::string_view text);

    // False for null data or data that is no object; else whether the object has the key.
    static bool ContainsKey(const JObject* data, std::string_view key);
    static bool ContainsKey(const JObject& data, std::string_view key) { return ContainsKey(&data, key); }
};

}  // namespace horde
