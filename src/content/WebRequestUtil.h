#pragma once
// Form POST requests built from a script table.
#include <string_view>

#include "content/WebRequestManager.h"
#include "engine/http/HttpText.h"
#include "engine/lua/LuaTypes.h"

namespace horde::content {

class WebRequestUtil {
public:
    // A form-encoded POST to `uri` with every string key and string value of `formData` (other
    // entries are skipped), in key order. Not sent, and `timeOut` is not applied: pass the request
    // to WebRequestManager::Request. Null when `uri` is not an http(s) URL.
    static WebRequestPtr Post(std::string_view uri, const lua::LuaTable& formData, int timeOut = 0);
    // The fields Post would send.
    static engine::http::FormFields FieldsOf(const lua::LuaTable& formData);
};

}  // namespace horde::content
