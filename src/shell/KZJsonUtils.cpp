/*
 * Parses text that must hold a JSON object and looks up keys in data that may be null.
 */
#include "shell/KZJsonUtils.h"

#include <string>

namespace horde {

JObject KZJsonUtils::JStr2JObject(std::string_view text) {
    JObject parsed = JObject::parse(text);
    // Text such as [1,2] parses without error, so the type needs its own check.
    if (!parsed.is_object())
        throw JObject::type_error::create(302, std::string("type must be object, but is ") + parsed.type_name(), &parsed);
    return parsed;
}

bool KZJsonUtils::ContainsKey(const JObject* data, std::string_view key) {
    return data != nullptr && data->is_object() && data->contains(key);
}

}  // namespace horde
