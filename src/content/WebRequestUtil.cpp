/*
 * Collects the string pairs of a script table into sorted form fields and builds a POST request
 * from them.
 */
#include "content/WebRequestUtil.h"

#include <algorithm>

#include "engine/lua/LuaStack.h"

namespace horde::content {

engine::http::FormFields WebRequestUtil::FieldsOf(const lua::LuaTable& formData) {
    engine::http::FormFields fields;
    // A nil table counts as an empty form, so Post still builds a request.
    if (formData.IsNil()) return fields;
    formData.ForEach([&](const lua::LuaValue& key, const lua::LuaValue& value) {
        const std::string* k = key.TryGet<std::string>();
        const std::string* v = value.TryGet<std::string>();
        // Both must be strings: a pair such as 1 = "a" is dropped.
        if (k && v) fields.emplace_back(*k, *v);
    });
    // The table's own order is arbitrary; a fixed order keeps bodies reproducible.
    std::sort(fields.begin(), fields.end());
    return fields;
}

WebRequestPtr WebRequestUtil::Post(std::string_view uri, const lua::LuaTable& formData, int /*timeOut*/) {
    return engine::http::HttpRequest::Post(uri, FieldsOf(formData));
}

}  // namespace horde::content
